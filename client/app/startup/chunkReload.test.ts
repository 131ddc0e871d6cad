import { describe, expect, it, vi } from 'vitest';
import { createMemoryStorage } from '@core/testing';
import { CHUNK_RELOAD_KEY, handlePreloadError, installChunkReload, PRELOAD_ERROR_EVENT } from './chunkReload';

const NOW = 1_800_000_000_000;

function scopeWith(stamp: string | null, storage: Storage | null = createMemoryStorage()) {
  if (stamp !== null) storage?.setItem(CHUNK_RELOAD_KEY, stamp);
  const reload = vi.fn();
  return { scope: { sessionStorage: () => storage, now: () => NOW, reload }, reload, storage };
}

describe('a failed module preload', () => {
  it.each([
    ['no stamp', null, true],
    ['a reload 30 s ago', String(NOW - 30_000), false],
    ['a reload 61 s ago', String(NOW - 61_000), true],
    ['an unreadable stamp', 'soon', true],
  ])('with %s reloads: %s', (_name, stamp, reloads) => {
    const { scope, reload, storage } = scopeWith(stamp);
    const event = { preventDefault: vi.fn() };
    expect(handlePreloadError(event, scope)).toBe(reloads);
    expect(reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
    expect(event.preventDefault).toHaveBeenCalledTimes(reloads ? 1 : 0);
    expect(storage!.getItem(CHUNK_RELOAD_KEY)).toBe(reloads ? String(NOW) : stamp);
  });

  it.each([
    ['refuses reads', createMemoryStorage({ refuseReads: true })],
    ['refuses writes', createMemoryStorage({ refuseWrites: true })],
    ['is missing', null],
  ])('does nothing when session storage %s', (_name, storage) => {
    const { scope, reload } = scopeWith(null, storage);
    const event = { preventDefault: vi.fn() };
    expect(handlePreloadError(event, scope)).toBe(false);
    expect(reload).not.toHaveBeenCalled();
    expect(event.preventDefault).not.toHaveBeenCalled();
  });

  it('listens to the preload-failure event, and two failures 30 s apart reload once', () => {
    const target = new EventTarget();
    const storage = createMemoryStorage();
    let now = NOW;
    const reload = vi.fn();
    installChunkReload(target as Window, { sessionStorage: () => storage, now: () => now, reload });
    const first = new Event(PRELOAD_ERROR_EVENT, { cancelable: true });
    target.dispatchEvent(first);
    now += 30_000;
    const second = new Event(PRELOAD_ERROR_EVENT, { cancelable: true });
    target.dispatchEvent(second);
    expect(reload).toHaveBeenCalledTimes(1);
    expect([first.defaultPrevented, second.defaultPrevented]).toEqual([true, false]);
  });
});
