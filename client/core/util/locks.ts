/**
 * Exclusive named locks: the platform's Web Locks where it has them, else
 * an in-process mutex per name, which serialises the jobs of one page.
 */

/** The part of the Web Locks manager that the named lock uses. */
export interface NamedLockManager {
  request<T>(name: string, callback: () => Promise<T> | T): Promise<T>;
}

function platformLocks(): NamedLockManager | undefined {
  const nav = (globalThis as { navigator?: { locks?: NamedLockManager } }).navigator;
  return nav?.locks;
}

const localTails = new Map<string, Promise<void>>();

async function withLocalMutex<T>(name: string, job: () => Promise<T> | T): Promise<T> {
  const previous = localTails.get(name) ?? Promise.resolve();
  let release!: () => void;
  const tail = new Promise<void>((resolve) => {
    release = resolve;
  });
  localTails.set(name, tail);
  await previous;
  try {
    return await job();
  } finally {
    release();
    if (localTails.get(name) === tail) localTails.delete(name);
  }
}

/**
 * Runs `job` while holding the exclusive lock `name` and returns its result
 * or raises its error. `locks` replaces the platform's lock manager; null
 * forces the in-process mutex.
 */
export function withNamedLock<T>(
  name: string,
  job: () => Promise<T> | T,
  locks: NamedLockManager | null | undefined = platformLocks(),
): Promise<T> {
  if (locks) return locks.request(name, job);
  return withLocalMutex(name, job);
}
