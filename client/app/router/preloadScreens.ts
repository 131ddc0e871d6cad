/**
 * Loads the item page's screen once the start has drawn its first screen and the window is idle,
 * so the first Enter on a row mounts the page at once instead of fetching its code first, while
 * the start itself does not wait for that code. Its editor stays a chunk of its own, fetched when a
 * page first shows it. A failed load is left to the navigation that needs the screen, which
 * reports it.
 */
import { loadRouteLocation, type Router } from 'vue-router';
import { afterFirstFrame, type Schedule } from '../root/afterFirstFrame';

export function preloadItemPage(router: Router, schedule: Schedule = afterFirstFrame): void {
  void router.isReady().then(() =>
    schedule(() => {
      loadRouteLocation(router.resolve({ name: 'item', params: { id: 'preload' } })).catch(() => {});
    }),
  );
}
