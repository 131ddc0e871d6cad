/**
 * Mounts only the rows of a long list that are in view (plus a margin and the rows it must keep),
 * following the scrolling of the list's scroll container. Row heights are measured as rows render
 * and taken as the least a row needs for the rest.
 */
import { computed, onBeforeUnmount, shallowRef, triggerRef, type Ref } from 'vue';
import { lineOffset, lineWindow, type LineWindowEntry } from './lineWindow';

/** The height of a row that was never rendered: the least a row takes. */
export const ESTIMATED_ROW_HEIGHT = 36;
/** How far beyond the visible band rows are kept mounted, at the least. */
const MIN_MARGIN_PX = 300;

interface Band {
  top: number;
  height: number;
}

export interface LineWindowOptions {
  list: Ref<HTMLElement | null>;
  ids: () => readonly string[];
  /** Line ids rendered wherever they are (the focused line, a line with an open picker). */
  keep: () => readonly (string | null)[];
  /** The list's gap between two children, in pixels. */
  gap: number;
}

function scrollParentOf(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

export function useLineWindow(options: LineWindowOptions) {
  const heights = shallowRef(new Map<string, number>());
  const band = shallowRef<Band>({ top: 0, height: typeof window === 'undefined' ? 800 : window.innerHeight });
  let scroller: HTMLElement | null = null;
  let pendingTop: number | null = null;
  const rowIds = new WeakMap<Element, string>();

  // A row never rendered counts as one line high. A guess that followed the measured rows would
  // resize the spaces above the view with every measurement, and the window would never settle.
  function heightOf(ids: readonly string[]): (index: number) => number {
    const known = heights.value;
    return (index) => known.get(ids[index] ?? '') ?? ESTIMATED_ROW_HEIGHT;
  }

  const entries = computed<LineWindowEntry[]>(() => {
    const ids = options.ids();
    const { top, height } = band.value;
    const margin = Math.max(MIN_MARGIN_PX, height / 2);
    const keep = new Set(options.keep());
    return lineWindow({
      count: ids.length,
      height: heightOf(ids),
      gap: options.gap,
      top: top - margin,
      bottom: top + height + margin,
      keep: ids.flatMap((id, index) => (keep.has(id) ? [index] : [])),
    });
  });

  /**
   * Where the list starts inside the scroll container's content. The boxes on screen are scaled
   * while the dialog zooms in, so their distance is taken back to layout pixels.
   */
  function listTop(): number {
    const list = options.list.value;
    if (!list || !scroller) return 0;
    const frame = scroller.getBoundingClientRect();
    const scale = scroller.offsetHeight > 0 ? frame.height / scroller.offsetHeight : 1;
    const distance = (list.getBoundingClientRect().top - frame.top) / (scale || 1);
    return distance - scroller.clientTop + scroller.scrollTop;
  }

  function follow(): void {
    if (!scroller) return;
    const top = scroller.scrollTop - listTop();
    const height = scroller.clientHeight;
    // The scroll that settles a reveal lands where the window already is.
    if (band.value.top === top && band.value.height === height) return;
    band.value = { top, height };
  }

  // New heights re-render the window in the next frame: rows mounted in answer to a measurement
  // would otherwise be measured again inside the same frame's observer loop.
  let heightsFrame = 0;
  function heightsChanged(): void {
    if (heightsFrame !== 0) return;
    heightsFrame = requestAnimationFrame(() => {
      heightsFrame = 0;
      triggerRef(heights);
    });
  }
  const rowObserver =
    typeof ResizeObserver === 'undefined'
      ? null
      : new ResizeObserver((observed) => {
          for (const entry of observed) {
            const id = rowIds.get(entry.target);
            const size = entry.borderBoxSize[0]?.blockSize ?? entry.contentRect.height;
            if (id === undefined || size === 0 || heights.value.get(id) === size) continue;
            heights.value.set(id, size);
            heightsChanged();
          }
        });
  const scrollerObserver = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(follow);

  /** Starts following the list's scroll container; call once the list is in the document. */
  function attach(): void {
    const list = options.list.value;
    if (!list || scroller) return;
    scroller = scrollParentOf(list);
    if (!scroller) return;
    scroller.addEventListener('scroll', follow, { passive: true });
    scrollerObserver?.observe(scroller);
    follow();
  }

  function detach(): void {
    scroller?.removeEventListener('scroll', follow);
    scrollerObserver?.disconnect();
    scroller = null;
  }

  /** Measures a rendered row from now on, or stops measuring it. */
  function measure(id: string, element: Element | null, previous: Element | null): void {
    if (previous && previous !== element) {
      rowObserver?.unobserve(previous);
      rowIds.delete(previous);
    }
    if (element && element !== previous) {
      rowIds.set(element, id);
      rowObserver?.observe(element);
    }
  }

  /** Forgets the heights of lines that are gone. */
  function prune(): void {
    const ids = new Set(options.ids());
    const known = heights.value;
    let changed = false;
    for (const id of known.keys()) {
      if (ids.has(id)) continue;
      known.delete(id);
      changed = true;
    }
    if (changed) triggerRef(heights);
  }

  /**
   * Moves the window so a line is rendered inside the visible band at the next render; `settle`
   * then scrolls the container there.
   */
  function reveal(index: number): void {
    prune();
    const ids = options.ids();
    const height = heightOf(ids);
    const { top, height: visible } = band.value;
    const offset = lineOffset(index, height, options.gap);
    const bottom = offset + height(index);
    let next = top;
    if (offset < top) next = offset;
    else if (bottom > top + visible) next = bottom - visible;
    if (next === top) return;
    pendingTop = next;
    band.value = { top: next, height: visible };
  }

  /** Scrolls the container to where `reveal` put the window, once the rows are rendered. */
  function settle(): void {
    if (pendingTop === null) return;
    if (scroller) scroller.scrollTop = pendingTop + listTop();
    pendingTop = null;
  }

  onBeforeUnmount(() => {
    detach();
    rowObserver?.disconnect();
    cancelAnimationFrame(heightsFrame);
  });

  return { entries, attach, detach, measure, reveal, settle };
}
