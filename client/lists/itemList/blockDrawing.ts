/**
 * Which row blocks of a list are drawn yet. A list that gets many rows at once (its set-up, a new
 * grouping) draws the rows the window can show in the same frame and the rest in slices of a few
 * milliseconds, top to bottom, from the task after that frame, so its first screen shows at once
 * and the window keeps answering while thousands of rows are laid. A block waiting for its slice
 * holds the place of its rows at their estimated height.
 *
 * A waiting block scrolled into view is drawn next. Whatever needs every row in the document draws
 * the rest at once first: the focus reaching a row or a key pressed outside a field (the keyboard
 * walks rows in document order, and a key's command may pick the first or the last row), a press
 * on one (drags and the touch reorder measure their neighbours), or a highlighted row waiting for
 * its block.
 */
import { onScopeDispose, reactive, watch, type WatchSource } from 'vue';

/** The height of the lowest row a list draws: one line, no notes, no chips. */
export const SMALLEST_ROW_PX = 36;
/** A row's height before it has been drawn; a little over a one-line row, so the list never ends early. */
export const ROW_ESTIMATE_PX = 44;
/** Rows drawn with the list beyond those the window holds, for the first scroll. */
export const MARGIN_ROWS = 4;

/** The rows drawn with the list itself: as many as fit the view's height at the smallest row height, and a margin. */
export function firstDrawnRows(viewHeight: number): number {
  return Math.ceil(Math.max(0, viewHeight) / SMALLEST_ROW_PX) + MARGIN_ROWS;
}

/** Whether a key pressed goes to a field, which types into it and walks no rows. */
function typesIntoField(event: KeyboardEvent): boolean {
  const target = event.target;
  return (
    target instanceof HTMLElement && (target.isContentEditable || target.matches('input, textarea, select'))
  );
}

/** Whether the event needs every row in the document: the focus reaching a row, or a press on one. */
export function needsEveryRow(event: Event): boolean {
  return event.target instanceof Element && event.target.closest('[data-rid]') !== null;
}

/** The most one slice spends drawing before it lets the window paint and take input. */
export const SLICE_MS = 8;

export interface DrawnBlock {
  readonly key: string;
  readonly rows: readonly { readonly id: string }[];
}

export interface BlockDrawing {
  /** Whether the block still waits for its slice; a render that reads it follows only its own key. */
  waiting(key: string): boolean;
  /** Draws every waiting block in the next update. */
  drawAll(): void;
  /** Whether blocks are still being drawn in slices (or all at once, in the update under way). */
  slicing(): boolean;
  /** Watches a waiting block's element: once it comes into view, its block is drawn next. */
  watchWaiting(element: Element, key: string): () => void;
}

export interface BlockDrawingOptions {
  /** The list's blocks in document order. */
  blocks: WatchSource<readonly DrawnBlock[]>;
  /** The height the list is seen through; the window's by default, which holds every scroll root. */
  viewHeight?: () => number;
  /** A row that must be drawn at once (the highlighted one), or null. */
  urgentRow?: () => string | null;
  /** Hands a slice to the next task; by default a message to the page itself, which is not clamped like timers. */
  nextTask?: (run: () => void) => void;
  /** Hands the first slice of a batch to a task after the frame that shows the rows drawn with the list. */
  afterFrame?: (run: () => void) => void;
  /** Resolves once the updates of the last change have been drawn. */
  afterUpdate: () => Promise<void>;
  now?: () => number;
}

function postedTask(run: () => void): void {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    run();
  };
  channel.port2.postMessage(null);
}

/** How long the first slice waits for the frame that shows the list, on a page that draws none. */
const FRAME_WAIT_MS = 100;

function afterNextFrame(run: () => void): void {
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    clearTimeout(limit);
    postedTask(run);
  };
  const limit = setTimeout(start, FRAME_WAIT_MS);
  requestAnimationFrame(start);
}

export function useBlockDrawing(options: BlockDrawingOptions): BlockDrawing {
  const nextTask = options.nextTask ?? postedTask;
  const afterFrame = options.afterFrame ?? afterNextFrame;
  const now = options.now ?? (() => performance.now());
  const viewHeight = options.viewHeight ?? (() => globalThis.innerHeight);
  const waitingKeys = reactive(new Set<string>());
  let known = new Set<string>();
  let order: readonly DrawnBlock[] = [];
  let running = false;
  let disposed = false;
  const inView = new Set<string>();
  const elementKeys = new WeakMap<Element, string>();
  const observer =
    typeof IntersectionObserver === 'function'
      ? new IntersectionObserver((entries) => {
          for (const entry of entries) {
            const key = elementKeys.get(entry.target);
            if (key === undefined) continue;
            if (entry.isIntersecting) inView.add(key);
            else inView.delete(key);
          }
          if (inView.size > 0) schedule();
        })
      : null;

  function take(blocks: readonly DrawnBlock[]) {
    order = blocks;
    const next = new Set<string>();
    const fresh: DrawnBlock[] = [];
    let freshRows = 0;
    for (const block of blocks) {
      next.add(block.key);
      if (known.has(block.key)) continue;
      fresh.push(block);
      freshRows += block.rows.length;
    }
    for (const key of waitingKeys) if (!next.has(key)) waitingKeys.delete(key);
    known = next;
    const first = firstDrawnRows(viewHeight());
    if (freshRows <= first) return;
    const urgent = options.urgentRow?.() ?? null;
    let drawn = 0;
    for (const block of fresh) {
      const holdsUrgent = urgent !== null && block.rows.some((row) => row.id === urgent);
      if (drawn >= first && !holdsUrgent) waitingKeys.add(block.key);
      else drawn += block.rows.length;
    }
    schedule();
  }

  /** The block to draw next: one in view first, else the first waiting one from the top. */
  function nextWaiting(): string | undefined {
    for (const key of inView) {
      inView.delete(key);
      if (waitingKeys.has(key)) return key;
    }
    return order.find((block) => waitingKeys.has(block.key))?.key;
  }

  async function slice() {
    if (disposed) return;
    const started = now();
    for (;;) {
      const key = nextWaiting();
      if (key === undefined) {
        running = false;
        return;
      }
      waitingKeys.delete(key);
      await options.afterUpdate();
      if (disposed) return;
      if (now() - started >= SLICE_MS) break;
    }
    if (waitingKeys.size === 0) running = false;
    else nextTask(() => void slice());
  }

  /** Starts the slices once the frame showing what is drawn now has been drawn, so none delays it. */
  function schedule() {
    if (running || disposed || waitingKeys.size === 0) return;
    running = true;
    afterFrame(() => void slice());
  }

  watch(options.blocks, take, { immediate: true, flush: 'pre' });
  // Ahead of the page's own key handlers: the rows are drawn in the microtasks before they run.
  const onKeydown = (event: KeyboardEvent) => {
    if (waitingKeys.size > 0 && !typesIntoField(event)) waitingKeys.clear();
  };
  globalThis.addEventListener?.('keydown', onKeydown, { capture: true });
  if (options.urgentRow) {
    const urgentRow = options.urgentRow;
    watch(urgentRow, (id) => {
      if (
        id !== null &&
        order.some((block) => waitingKeys.has(block.key) && block.rows.some((row) => row.id === id))
      )
        waitingKeys.clear();
    });
  }
  onScopeDispose(() => {
    disposed = true;
    observer?.disconnect();
    globalThis.removeEventListener?.('keydown', onKeydown, { capture: true });
  });

  return {
    waiting: (key) => waitingKeys.has(key),
    drawAll() {
      if (waitingKeys.size > 0) waitingKeys.clear();
    },
    slicing: () => running,
    watchWaiting(element, key) {
      if (!observer) return () => {};
      elementKeys.set(element, key);
      observer.observe(element);
      return () => {
        observer.unobserve(element);
        inView.delete(key);
      };
    },
  };
}
