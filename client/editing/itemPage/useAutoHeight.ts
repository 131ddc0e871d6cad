/**
 * A text area as tall as its text: measured again on every call of `resize`, when its width
 * changes and once the fonts have loaded.
 */
import { onBeforeUnmount, onMounted, ref, watch } from 'vue';

export function useAutoHeight() {
  const field = ref<HTMLTextAreaElement | null>(null);

  function resize(): void {
    const element = field.value;
    if (!element) return;
    element.style.height = 'auto';
    element.style.height = `${element.scrollHeight}px`;
  }

  let lastWidth = -1;
  const observer =
    typeof ResizeObserver === 'undefined'
      ? null
      : new ResizeObserver((entries) => {
          const width = entries[0]?.contentRect.width ?? lastWidth;
          if (width === lastWidth) return;
          lastWidth = width;
          resize();
        });
  watch(field, (element, previous) => {
    if (previous) observer?.unobserve(previous);
    if (element) {
      observer?.observe(element);
      resize();
    }
  });
  onMounted(() => {
    void document.fonts?.ready.then(resize);
  });
  onBeforeUnmount(() => observer?.disconnect());

  return { field, resize };
}
