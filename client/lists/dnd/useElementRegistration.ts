/**
 * Keeps a registration (a drop target, a drag source) on whichever element a ref holds: made once
 * the element exists, moved when it is replaced, and undone when it goes or the owner is torn down.
 * An element that renders after its owner mounted (inside a lazily loaded part) is covered too.
 */
import { watch, type Ref } from 'vue';

export function useElementRegistration(
  element: Readonly<Ref<HTMLElement | null | undefined>>,
  register: (element: HTMLElement) => () => void,
): void {
  watch(
    element,
    (current, _previous, onCleanup) => {
      if (current) onCleanup(register(current));
    },
    { immediate: true, flush: 'post' },
  );
}
