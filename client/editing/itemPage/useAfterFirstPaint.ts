/**
 * A flag that turns true once the component's first frame has been painted: a part that is costly
 * to build (the body's editor) waits for it, so the frame with the rest of the page comes first.
 * A hidden page paints no frames, so there it turns true at once.
 */
import { onBeforeUnmount, onMounted, readonly, ref, type Ref } from 'vue';

export function useAfterFirstPaint(): Readonly<Ref<boolean>> {
  const painted = ref(false);
  let frame: number | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  onMounted(() => {
    if (document.visibilityState === 'hidden') {
      painted.value = true;
      return;
    }
    // A frame's callbacks run before its paint; a task queued from one runs after it.
    frame = requestAnimationFrame(() => {
      frame = null;
      timer = setTimeout(() => {
        timer = null;
        painted.value = true;
      }, 0);
    });
  });
  onBeforeUnmount(() => {
    if (frame !== null) cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
  });
  return readonly(painted);
}
