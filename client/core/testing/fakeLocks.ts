import type { NamedLockManager } from '../util/locks';

export interface LockEvent {
  name: string;
  event: 'request' | 'acquire' | 'release';
}

/**
 * An exclusive lock manager in the shape of Web Locks that records, per
 * name, when each request was made, granted and released.
 */
export interface FakeLockManager extends NamedLockManager {
  readonly events: LockEvent[];
  /** The names requested, in request order. */
  requestedNames(): string[];
  /** How many holders each name has right now (0 or 1). */
  held(name: string): number;
}

export function createFakeLocks(): FakeLockManager {
  const events: LockEvent[] = [];
  const tails = new Map<string, Promise<void>>();
  const holders = new Map<string, number>();

  async function request<T>(name: string, callback: () => Promise<T> | T): Promise<T> {
    events.push({ name, event: 'request' });
    const previous = tails.get(name) ?? Promise.resolve();
    let release!: () => void;
    tails.set(
      name,
      new Promise<void>((resolve) => {
        release = resolve;
      }),
    );
    await previous;
    holders.set(name, (holders.get(name) ?? 0) + 1);
    events.push({ name, event: 'acquire' });
    try {
      return await callback();
    } finally {
      holders.set(name, (holders.get(name) ?? 1) - 1);
      events.push({ name, event: 'release' });
      release();
    }
  }

  return {
    events,
    request,
    requestedNames: () => events.filter((e) => e.event === 'request').map((e) => e.name),
    held: (name) => holders.get(name) ?? 0,
  };
}
