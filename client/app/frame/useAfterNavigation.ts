/**
 * After every completed navigation: every scroll root back to the top (the scroll memory puts a
 * remembered place back afterwards) and the entering mark for 300 ms, restarted by each further
 * navigation. The hook and the timer end with the frame.
 */
import { onBeforeUnmount, shallowRef, type Ref } from 'vue';
import type { Router } from 'vue-router';
import { SCROLL_ROOT_SELECTOR } from '../router/scrollMemory';

export const ENTERING_MS = 300;

export function useAfterNavigation(router: Router): { entering: Readonly<Ref<boolean>> } {
  const entering = shallowRef(false);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = router.afterEach((_to, _from, failure) => {
    if (failure) return;
    for (const root of document.querySelectorAll<HTMLElement>(SCROLL_ROOT_SELECTOR)) root.scrollTop = 0;
    entering.value = true;
    clearTimeout(timer);
    timer = setTimeout(() => (entering.value = false), ENTERING_MS);
  });
  onBeforeUnmount(() => {
    stop();
    clearTimeout(timer);
  });
  return { entering };
}
