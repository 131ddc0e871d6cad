/**
 * Loads the item page's screen once the window is idle after its first navigation, so the first
 * Enter on a row mounts the page at once instead of fetching its code first. Its editor stays a
 * chunk of its own, fetched when a page first shows it. A failed load is left to the navigation
 * that needs the screen, which reports it.
 */
import { loadRouteLocation, type Router } from 'vue-router';

/** The longest the load waits for an idle moment. */
const IDLE_TIMEOUT_MS = 2_000;

function whenIdle(run: () => void): void {
  const idle = globalThis.requestIdleCallback;
  if (typeof idle === 'function') idle(run, { timeout: IDLE_TIMEOUT_MS });
  else setTimeout(run, 0);
}

export function preloadItemPage(router: Router): void {
  void router.isReady().then(() =>
    whenIdle(() => {
      loadRouteLocation(router.resolve({ name: 'item', params: { id: 'preload' } })).catch(() => {});
    }),
  );
}
