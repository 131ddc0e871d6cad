import { describe, expect, it, vi } from 'vitest';
import { requestPersistentStorage, type StorageManagerLike } from './persistentStorage';

function fakeConsole() {
  return { info: vi.fn(), warn: vi.fn() };
}

describe('requestPersistentStorage', () => {
  it('does nothing without a storage manager', async () => {
    const console = fakeConsole();
    await requestPersistentStorage(undefined, console);
    expect(console.info).not.toHaveBeenCalled();
    expect(console.warn).not.toHaveBeenCalled();
  });

  it.each([
    [
      'a full manager',
      {
        estimate: async () => ({ usage: 10, quota: 100 }),
        persisted: async () => false,
        persist: async () => true,
      },
      { usage: 10, quota: 100, persisted: false },
      true,
    ],
    [
      'no persisted query',
      { estimate: async () => ({ usage: 1, quota: 2 }), persist: async () => false },
      { usage: 1, quota: 2, persisted: 'unsupported' },
      false,
    ],
    [
      'no persist request',
      { estimate: async () => ({ usage: 3, quota: 4 }), persisted: async () => true },
      { usage: 3, quota: 4, persisted: true },
      undefined,
    ],
  ] as [string, StorageManagerLike, object, boolean | undefined][])(
    'with %s logs the estimate and the answer',
    async (_name, storage, estimate, answer) => {
      const console = fakeConsole();
      await requestPersistentStorage(storage, console);
      expect(console.info.mock.calls).toEqual([
        ['[storage] estimate', estimate],
        ['[storage] persist request result', answer],
      ]);
      expect(console.warn).not.toHaveBeenCalled();
    },
  );

  it('only warns when the estimate fails, and never rejects', async () => {
    const console = fakeConsole();
    const failure = new Error('estimate failed');
    const persist = vi.fn(async () => true);
    await expect(
      requestPersistentStorage({ estimate: () => Promise.reject(failure), persist }, console),
    ).resolves.toBeUndefined();
    expect(console.warn.mock.calls).toEqual([['[storage] persist request failed', failure]]);
    expect(console.info).not.toHaveBeenCalled();
    expect(persist).not.toHaveBeenCalled();
  });
});
