/**
 * A navigation whose lazily loaded screen failed to load, after the page-level reload rule let the
 * error go on: a full page load of the target, when the target is elsewhere and the tab's reload
 * stamp allows one more forced load.
 */
import type { RouteLocationNormalized, Router } from 'vue-router';
import { CHUNK_RELOAD_INTERVAL_MS, CHUNK_RELOAD_KEY } from './chunkReloadStamp';

const MODULE_LOAD_FRAGMENTS = [
  'dynamically imported module',
  'importing a module script failed',
  'failed to fetch',
  'error loading dynamically',
  'module script failed',
];

export function isModuleLoadError(error: unknown): boolean {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  const lower = message.toLowerCase();
  return MODULE_LOAD_FRAGMENTS.some((fragment) => lower.includes(fragment));
}

export interface ChunkFailureScope {
  /** The page's own location, path plus query, as the address bar shows it. */
  currentLocation(): string;
  sessionStorage(): Pick<Storage, 'getItem' | 'setItem'> | null | undefined;
  now(): number;
  fullLoad(path: string): void;
}

/** Handles one failed navigation; true when it started a full load of the target. */
export function handleChunkFailure(
  error: unknown,
  targetFullPath: string,
  scope: ChunkFailureScope,
): boolean {
  if (!isModuleLoadError(error) || !targetFullPath) return false;
  const target = targetFullPath.split('#')[0] ?? targetFullPath;
  if (target === scope.currentLocation()) return false;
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
  scope.fullLoad(targetFullPath);
  return true;
}

const pageScope: ChunkFailureScope = {
  currentLocation: () => window.location.pathname + window.location.search,
  sessionStorage: () => window.sessionStorage,
  now: () => Date.now(),
  fullLoad: (path) => window.location.assign(path),
};

export function installChunkFailureHandler(router: Router, scope: ChunkFailureScope = pageScope): void {
  router.onError((error: unknown, to: RouteLocationNormalized) => {
    handleChunkFailure(error, to.fullPath, scope);
  });
}
