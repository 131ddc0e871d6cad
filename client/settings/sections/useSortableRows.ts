/**
 * Reordering rows by a drag handle or by the arrow keys on it. Rows carry `data-sort-id`; while a
 * drag runs the dragged row follows the pointer and the rows it passes make room; the move is
 * reported once, on release.
 */
import { nextTick, onBeforeUnmount, ref, type CSSProperties, type Ref } from 'vue';
import { neighbourOffsets, shiftStep, targetIndex, type RowBox } from './sortTarget';

export interface SortableRowsOptions {
  container: Ref<HTMLElement | null>;
  onMove: (id: string, index: number) => void;
}

interface Drag {
  id: string;
  pointerId: number;
  handle: HTMLElement;
  startY: number;
  start: number;
  target: number;
  rows: RowBox[];
  step: number;
}

export function useSortableRows({ container, onMove }: SortableRowsOptions) {
  const draggingId = ref<string | null>(null);
  const offsets = ref<Record<string, number>>({});
  let drag: Drag | null = null;

  function measure(): RowBox[] {
    const rows = container.value?.querySelectorAll<HTMLElement>('[data-sort-id]') ?? [];
    return [...rows].map((row) => {
      const box = row.getBoundingClientRect();
      return { id: row.dataset.sortId ?? '', top: box.top, height: box.height };
    });
  }

  function finish(commit: boolean) {
    const ended = drag;
    if (!ended) return;
    drag = null;
    ended.handle.removeEventListener('pointermove', onPointerMove);
    ended.handle.removeEventListener('pointerup', onPointerUp);
    ended.handle.removeEventListener('pointercancel', onPointerCancel);
    if (ended.handle.hasPointerCapture?.(ended.pointerId))
      ended.handle.releasePointerCapture(ended.pointerId);
    draggingId.value = null;
    offsets.value = {};
    if (commit && ended.target !== ended.start) onMove(ended.id, ended.target);
  }

  function onPointerMove(event: PointerEvent) {
    if (!drag || event.pointerId !== drag.pointerId) return;
    event.preventDefault();
    const offset = event.clientY - drag.startY;
    drag.target = targetIndex(drag.rows, drag.start, offset);
    offsets.value = { ...neighbourOffsets(drag.rows, drag.start, drag.target, drag.step), [drag.id]: offset };
  }

  function onPointerUp(event: PointerEvent) {
    if (drag && event.pointerId === drag.pointerId) finish(true);
  }

  function onPointerCancel(event: PointerEvent) {
    if (!drag || event.pointerId !== drag.pointerId) return;
    drag.target = drag.start;
    finish(true);
  }

  function onHandlePointerDown(event: PointerEvent, id: string) {
    if (event.button !== 0 || drag) return;
    const rows = measure();
    const start = rows.findIndex((row) => row.id === id);
    if (start < 0) return;
    event.preventDefault();
    const handle = event.currentTarget as HTMLElement;
    drag = {
      id,
      pointerId: event.pointerId,
      handle,
      startY: event.clientY,
      start,
      target: start,
      rows,
      step: shiftStep(rows, start),
    };
    try {
      handle.setPointerCapture(event.pointerId);
    } catch {
      // A pointer the browser no longer tracks: the handle's own events still carry the drag.
    }
    handle.addEventListener('pointermove', onPointerMove);
    handle.addEventListener('pointerup', onPointerUp);
    handle.addEventListener('pointercancel', onPointerCancel);
    draggingId.value = id;
    offsets.value = { [id]: 0 };
  }

  function onHandleKeydown(event: KeyboardEvent, id: string, index: number, count: number) {
    const delta = event.key === 'ArrowUp' ? -1 : event.key === 'ArrowDown' ? 1 : 0;
    if (delta === 0) return;
    event.preventDefault();
    const next = index + delta;
    if (next < 0 || next >= count) return;
    onMove(id, next);
    void nextTick(() => {
      const row = container.value?.querySelector<HTMLElement>(`[data-sort-id="${CSS.escape(id)}"]`);
      row?.querySelector<HTMLElement>('[data-sort-handle]')?.focus({ preventScroll: true });
    });
  }

  function rowStyle(id: string): CSSProperties | undefined {
    if (draggingId.value === null) return undefined;
    return { transform: `translateY(${offsets.value[id] ?? 0}px)` };
  }

  onBeforeUnmount(() => {
    if (drag) drag.target = drag.start;
    finish(true);
  });

  return { draggingId, offsets, rowStyle, onHandlePointerDown, onHandleKeydown };
}
