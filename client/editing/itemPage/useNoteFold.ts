/**
 * The phone's fold of a long item body: a body taller than the threshold shows its top part until
 * the user unfolds it. While the fold applies (`active`), the body is measured after each render, on
 * size changes and for each item; elsewhere it is never measured, which would force a layout.
 */
import { nextTick, onBeforeUnmount, onUpdated, ref, watch, type Ref } from 'vue';

/** Bodies taller than this fold on the phone. */
export const NOTE_FOLD_THRESHOLD = 280;
/** How much of a folded body shows. */
export const NOTE_FOLDED_HEIGHT = 196;

const CONTENT_SELECTOR = '[contenteditable]';

export function useNoteFold(container: Ref<HTMLElement | null>, itemId: () => string, active: () => boolean) {
  const tall = ref(false);
  const expanded = ref(false);

  function measure(): void {
    if (!active()) {
      tall.value = false;
      return;
    }
    const content = container.value?.querySelector<HTMLElement>(CONTENT_SELECTOR);
    tall.value = content ? content.scrollHeight > NOTE_FOLD_THRESHOLD : false;
  }

  const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
  let observed: Element | null = null;
  function observeContent(): void {
    const content = container.value?.querySelector(CONTENT_SELECTOR) ?? container.value ?? null;
    if (content === observed) return;
    if (observed) observer?.unobserve(observed);
    observed = content;
    if (content) observer?.observe(content);
  }

  // The editor loads on demand: its content element appears after a later render.
  const mutations =
    typeof MutationObserver === 'undefined'
      ? null
      : new MutationObserver(() => {
          observeContent();
          measure();
        });
  watch(
    container,
    (element) => {
      mutations?.disconnect();
      if (element) mutations?.observe(element, { childList: true, subtree: true });
      observeContent();
      measure();
    },
    { flush: 'post' },
  );
  onUpdated(() => {
    observeContent();
    measure();
  });
  watch(active, () => void nextTick(measure));
  watch(itemId, () => {
    expanded.value = false;
    void nextTick(measure);
  });
  onBeforeUnmount(() => {
    observer?.disconnect();
    mutations?.disconnect();
  });

  return {
    tall,
    expanded,
    toggle: () => {
      expanded.value = !expanded.value;
    },
    expand: () => {
      expanded.value = true;
    },
  };
}
