import { describe, expect, it, vi } from 'vitest';
import { createMemoryStorage } from '@core/testing';
import { handleChunkFailure, type ChunkFailureScope } from './chunkFailure';
import { CHUNK_RELOAD_KEY } from './chunkReloadStamp';

const NOW = 1_000_000_000;

function scope(stampAge: number | null, location = '/inbox') {
  const storage = createMemoryStorage();
  if (stampAge !== null) storage.setItem(CHUNK_RELOAD_KEY, String(NOW - stampAge));
  const fullLoad = vi.fn();
  const value: ChunkFailureScope = {
    currentLocation: () => location,
    sessionStorage: () => storage,
    now: () => NOW,
    fullLoad,
  };
  return { value, fullLoad, storage };
}

describe('a navigation whose screen module failed', () => {
  it.each([
    ['Failed to fetch dynamically imported module: /a.js', null, '/upcoming', true],
    ['Importing a module script failed.', 61_000, '/upcoming', true],
    ['FAILED TO FETCH', 60_000, '/upcoming?x=1#f', true],
    ['error loading dynamically imported module', null, '/upcoming', true],
    ['Expected a JavaScript module script but the server responded; module script failed', null, '/a', true],
    ['Failed to fetch dynamically imported module', 30_000, '/upcoming', false],
    ['Failed to fetch dynamically imported module', null, '/inbox', false],
    ['Failed to fetch dynamically imported module', null, '/inbox#part', false],
    ['Cannot read properties of undefined', null, '/upcoming', false],
  ])('"%s", stamp age %s, target %s → full load %s', (message, age, target, loads) => {
    const { value, fullLoad, storage } = scope(age);
    expect(handleChunkFailure(new Error(message), target, value)).toBe(loads);
    expect(fullLoad).toHaveBeenCalledTimes(loads ? 1 : 0);
    if (loads) {
      expect(fullLoad).toHaveBeenCalledWith(target);
      expect(storage.getItem(CHUNK_RELOAD_KEY)).toBe(String(NOW));
    }
  });

  it('never loads the page it is on: a failing first screen does not loop', () => {
    const { value, fullLoad } = scope(null, '/upcoming?x=1');
    expect(
      handleChunkFailure(new Error('Failed to fetch dynamically imported module'), '/upcoming?x=1', value),
    ).toBe(false);
    expect(fullLoad).not.toHaveBeenCalled();
  });

  it('does nothing when session storage cannot be used', () => {
    const { value, fullLoad } = scope(null);
    value.sessionStorage = () => {
      throw new Error('denied');
    };
    expect(handleChunkFailure(new Error('Failed to fetch'), '/upcoming', value)).toBe(false);
    expect(fullLoad).not.toHaveBeenCalled();
  });
});
