/**
 * Remembers the scroll offsets of a location's scroll roots when it is left and restores them when
 * it is shown again, retrying while late content grows the page, until a deadline or the user's own
 * scrolling input stops it.
 */
import { nextTick } from 'vue';
import { isNavigationFailure, NavigationFailureType, START_LOCATION, type Router } from 'vue-router';

export const SCROLL_ROOT_SELECTOR = '[data-scroll-root]';
export const RESTORE_WINDOW_MS = 600;
const STOP_EVENTS = ['wheel', 'touchstart', 'keydown'] as const;

function scrollRoots(): HTMLElement[] {
  return Array.from(document.querySelectorAll<HTMLElement>(SCROLL_ROOT_SELECTOR));
}

export function useScrollMemory(router: Router): void {
  const offsets = new Map<string, number[]>();
  let stopRestore: (() => void) | null = null;

  const stop = () => {
    stopRestore?.();
    stopRestore = null;
  };

  function restore(targets: readonly number[]) {
    const deadline = performance.now() + RESTORE_WINDOW_MS;
    let frame = 0;
    let running = true;
    const end = () => {
      if (!running) return;
      running = false;
      cancelAnimationFrame(frame);
      for (const type of STOP_EVENTS) window.removeEventListener(type, end);
    };
    stopRestore = end;
    const step = () => {
      if (!running) return;
      let finished = true;
      scrollRoots().forEach((root, index) => {
        const target = targets[index] ?? 0;
        if (root.scrollTop === target) return;
        root.scrollTop = target;
        if (Math.abs(root.scrollTop - target) >= 1) finished = false;
      });
      if (finished || performance.now() >= deadline) end();
      else frame = requestAnimationFrame(step);
    };
    void nextTick(() => {
      if (!running) return;
      for (const type of STOP_EVENTS) window.addEventListener(type, end, { passive: true });
      step();
    });
  }

  router.beforeEach((_to, from) => {
    stop();
    if (from.matched.length > 0)
      offsets.set(
        from.fullPath,
        scrollRoots().map((root) => root.scrollTop),
      );
    return true;
  });

  router.afterEach((to, from, failure) => {
    if (failure && !isNavigationFailure(failure, NavigationFailureType.duplicated)) return;
    stop();
    // The first screen has nothing to restore, and asking its offsets would lay it out early.
    if (from === START_LOCATION) return;
    restore(offsets.get(to.fullPath) ?? []);
  });
}
