/**
 * The local storage of a browser test file. The files run side by side in frames of one origin,
 * which share its local storage: what one file stores would be read by the next, and the storage
 * event of each write would reach every file running beside it (a language chosen in one would
 * switch the others mid-test). So each file works on a storage of its own, and hears only the
 * storage events of the storage it works on.
 */
import { createMemoryStorage } from './memoryStorage';

let originStorage: Storage | null = null;

function useStorage(storage: Storage): void {
  Object.defineProperty(window, 'localStorage', { configurable: true, enumerable: true, value: storage });
}

/** Gives the file a storage of its own; the test set-up does this before any module reads it. */
export function isolateLocalStorage(): void {
  originStorage ??= window.localStorage;
  useStorage(createMemoryStorage());
  // Taken before the page's own listeners, which are added later.
  window.addEventListener(
    'storage',
    (event) => {
      if (event.storageArea !== window.localStorage) event.stopImmediatePropagation();
    },
    true,
  );
}

/**
 * Puts the file back on the origin's storage, for the tests of views that share it (a same-origin
 * frame the test opens). Nothing else in the run writes there.
 */
export function useOriginLocalStorage(): void {
  if (originStorage) useStorage(originStorage);
}
