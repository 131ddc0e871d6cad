/** Leadership among the windows of one origin: an exclusive named lock held until released. */

export const SYNC_LEADER_LOCK = 'corvane-sync-leader';

/** The part of the Web Locks manager that leadership uses. */
export interface LeaderLocks {
  request(
    name: string,
    options: { mode: 'exclusive'; signal: AbortSignal },
    callback: () => Promise<void>,
  ): Promise<unknown>;
}

export type RequestLeadership = (callback: () => void, name?: string) => () => void;

function platformLocks(): LeaderLocks | null {
  const locks = (globalThis as { navigator?: { locks?: LeaderLocks } }).navigator?.locks;
  return locks !== undefined && typeof locks.request === 'function' ? locks : null;
}

/**
 * Calls `callback` once this window holds the lock `name` and keeps the lock until the answered
 * release is called. Without Web Locks every window leads at once. A release before the grant drops
 * the request, and a grant that arrives after the release gives the lock straight back.
 */
export function requestLeadership(
  callback: () => void,
  name: string = SYNC_LEADER_LOCK,
  locks: LeaderLocks | null = platformLocks(),
): () => void {
  if (locks === null) {
    callback();
    return () => undefined;
  }
  const pending = new AbortController();
  let released = false;
  let letGo!: () => void;
  const held = new Promise<void>((resolve) => {
    letGo = resolve;
  });
  locks
    .request(name, { mode: 'exclusive', signal: pending.signal }, async () => {
      if (released) return;
      try {
        callback();
      } catch (failure) {
        console.error('[sync] leadership callback failed', failure);
      }
      await held;
    })
    .catch(() => undefined);
  return () => {
    if (released) return;
    released = true;
    pending.abort();
    letGo();
  };
}
