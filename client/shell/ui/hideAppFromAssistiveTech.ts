/**
 * Hides the application from assistive technology while a body-level layer (an action sheet, the
 * floating add menu) is open. It goes through the same counter as the modal dialogs, so a sheet and
 * a dialog opened over each other in any order leave the application exposed exactly when none is
 * open; every other body-level sibling of the layer is hidden with it.
 */
import { hideOthers } from 'aria-hidden';
import { onBeforeUnmount, watch, type Ref } from 'vue';

export const APP_ELEMENT_ID = 'app';

export function hideAppFromAssistiveTech(
  flag: Ref<boolean>,
  layer: Ref<HTMLElement | null | undefined>,
): void {
  let undo: (() => void) | null = null;

  const release = () => {
    undo?.();
    undo = null;
  };

  watch(
    [flag, layer],
    ([hidden, element]) => {
      if (!hidden) return release();
      if (undo || !element || !document.getElementById(APP_ELEMENT_ID)) return;
      undo = hideOthers(element);
    },
    { immediate: true, flush: 'post' },
  );
  onBeforeUnmount(release);
}
