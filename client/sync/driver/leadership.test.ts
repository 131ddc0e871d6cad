import { describe, expect, it, vi } from 'vitest';
import { requestLeadership, SYNC_LEADER_LOCK, type LeaderLocks } from './leadership';

/** Exclusive locks granted in request order; an aborted request is skipped when its turn comes. */
function fakeLocks() {
  let tail: Promise<void> = Promise.resolve();
  const state = { held: 0, names: [] as string[] };
  const locks: LeaderLocks = {
    request(name, options, callback) {
      state.names.push(name);
      const previous = tail;
      let done!: () => void;
      tail = new Promise((resolve) => (done = resolve));
      return (async () => {
        await previous;
        if (options.signal.aborted) {
          done();
          throw new DOMException('The request was aborted.', 'AbortError');
        }
        state.held += 1;
        try {
          await callback();
        } finally {
          state.held -= 1;
          done();
        }
      })();
    },
  };
  return { locks, state };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('requestLeadership', () => {
  it('leads at once without Web Locks', () => {
    const callback = vi.fn();
    const release = requestLeadership(callback, SYNC_LEADER_LOCK, null);
    expect(callback).toHaveBeenCalledTimes(1);
    expect(() => release()).not.toThrow();
  });

  it('holds the lock until released and hands it to the next window', async () => {
    const { locks, state } = fakeLocks();
    const first = vi.fn();
    const second = vi.fn();
    const releaseFirst = requestLeadership(first, 'corvane-upload-leader', locks);
    requestLeadership(second, 'corvane-upload-leader', locks);
    await vi.waitFor(() => expect(first).toHaveBeenCalledTimes(1));
    await tick();
    expect(second).not.toHaveBeenCalled();
    expect(state.held).toBe(1);
    releaseFirst();
    await vi.waitFor(() => expect(second).toHaveBeenCalledTimes(1));
    expect(state.names).toEqual(['corvane-upload-leader', 'corvane-upload-leader']);
  });

  it('a release before the grant drops the request without leading', async () => {
    const { locks, state } = fakeLocks();
    const releaseHolder = requestLeadership(() => undefined, SYNC_LEADER_LOCK, locks);
    const waiting = vi.fn();
    const releaseWaiting = requestLeadership(waiting, SYNC_LEADER_LOCK, locks);
    releaseWaiting();
    releaseHolder();
    await tick();
    await tick();
    expect(waiting).not.toHaveBeenCalled();
    expect(state.held).toBe(0);
  });

  it('a grant that comes after the release gives the lock straight back', async () => {
    let grant!: () => Promise<void>;
    const locks: LeaderLocks = {
      request: (_name, _options, callback) =>
        new Promise((resolve) => {
          grant = () => callback().then(resolve);
        }),
    };
    const callback = vi.fn();
    requestLeadership(callback, SYNC_LEADER_LOCK, locks)();
    await grant();
    expect(callback).not.toHaveBeenCalled();
  });
});
