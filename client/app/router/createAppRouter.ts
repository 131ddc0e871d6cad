/**
 * The client's router: path-based history over the route table (in-memory history for tests).
 * Only with path history inside a page does it full-load a target whose screen failed to load, and
 * load the item page's screen ahead of its first use.
 */
import { createMemoryHistory, createRouter, createWebHistory, type Router } from 'vue-router';
import { installChunkFailureHandler } from './chunkFailure';
import { preloadItemPage } from './preloadScreens';
import { buildRoutes, type RouteHooks, type ScreenTable } from './routes';
import { APP_SCREENS } from './screens';
import { useOverlays } from '@shell';

export interface AppRouterOptions {
  memoryHistory?: boolean;
  /** The screen of each row; tests pass their own. */
  screens?: ScreenTable;
  hooks?: RouteHooks;
}

const pageHooks: RouteHooks = { openQuickAdd: () => useOverlays().openQuickAdd({}) };

export function createAppRouter(options: AppRouterOptions = {}): Router {
  const { memoryHistory = false, screens = APP_SCREENS, hooks = pageHooks } = options;
  const router = createRouter({
    history: memoryHistory ? createMemoryHistory() : createWebHistory(),
    routes: buildRoutes(screens, hooks),
  });
  if (!memoryHistory && typeof window !== 'undefined') {
    installChunkFailureHandler(router);
    preloadItemPage(router);
  }
  return router;
}
