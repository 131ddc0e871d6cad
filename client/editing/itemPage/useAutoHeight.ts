/**
 * A text area as tall as its text: measured again on every call of `resize`, when its width
 * changes and whenever fonts finish loading.
 *
 * A new field is measured by its resize observer's first report, which comes after the page's
 * layout and before its paint, so mounting the field forces no extra layout; without a resize
 * observer it is measured at once.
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
    if (!element) return;
    lastWidth = -1;
    if (observer) observer.observe(element);
    else resize();
  });
  // A font that arrives later changes the text's metrics. The event, unlike `document.fonts.ready`,
  // asks the page for no style update when the field mounts.
  const fonts = typeof document === 'undefined' ? undefined : document.fonts;
  onMounted(() => fonts?.addEventListener('loadingdone', resize));
  onBeforeUnmount(() => {
    observer?.disconnect();
    fonts?.removeEventListener('loadingdone', resize);
  });

  return { field, resize };
}
