/**
 * A lazily loaded module that fails to preload (typically after an update replaced the files)
 * reloads the page, at most once a minute per tab; within the minute the error goes on to the
 * router's error handler.
 */

import { CHUNK_RELOAD_INTERVAL_MS, CHUNK_RELOAD_KEY } from '../router/chunkReloadStamp';

export { CHUNK_RELOAD_INTERVAL_MS, CHUNK_RELOAD_KEY };
export const PRELOAD_ERROR_EVENT = 'vite:preloadError';

export interface ChunkReloadScope {
  sessionStorage(): Pick<Storage, 'getItem' | 'setItem'> | null | undefined;
  now(): number;
  reload(): void;
}

/** Handles one preload failure; true when it cancelled the event and reloaded. */
export function handlePreloadError(event: Pick<Event, 'preventDefault'>, scope: ChunkReloadScope): boolean {
  try {
    const storage = scope.sessionStorage();
    if (!storage) return false;
    const last = Number(storage.getItem(CHUNK_RELOAD_KEY) ?? 0);
    const now = scope.now();
    if (Number.isFinite(last) && now - last < CHUNK_RELOAD_INTERVAL_MS) return false;
    storage.setItem(CHUNK_RELOAD_KEY, String(now));
  } catch {
    return false;
  }
  event.preventDefault();
  scope.reload();
  return true;
}

export function installChunkReload(
  target: Pick<Window, 'addEventListener'> = window,
  scope: ChunkReloadScope = {
    sessionStorage: () => window.sessionStorage,
    now: () => Date.now(),
    reload: () => window.location.reload(),
  },
): void {
  target.addEventListener(PRELOAD_ERROR_EVENT, (event) => handlePreloadError(event, scope));
}
