/** The one row (or heading) of the app that flashes now, and the timer that ends the flash. */
import { shallowRef, type Ref } from 'vue';

export const HIGHLIGHT_MS = 2_000;

const highlightedId = shallowRef<string | null>(null);
let timer: ReturnType<typeof setTimeout> | undefined;

function flash(id: string, ms: number = HIGHLIGHT_MS): void {
  highlightedId.value = id;
  clearTimeout(timer);
  timer = setTimeout(() => {
    if (highlightedId.value === id) highlightedId.value = null;
  }, ms);
}

export function useRowHighlight(): { highlightedId: Readonly<Ref<string | null>>; flash: typeof flash } {
  return { highlightedId, flash };
}
