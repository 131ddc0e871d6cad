/**
 * What a finger drag asks of each row cell (how far it slides, whether it is the lifted one), kept
 * per row: a cell reads only its own entry, so a lift or a new target redraws the rows whose entry
 * changed and leaves every other row of a long list alone.
 */
import { shallowReactive, watch, type Ref } from 'vue';

export interface RowTouchMarks {
  /** How far the drag moves this row, in px; undefined for a row it never moved. */
  shiftOf(id: string): number | undefined;
  isLifted(id: string): boolean;
}

export interface RowTouchSource {
  draggingId: Readonly<Ref<string | null>>;
  shifts: Readonly<Ref<ReadonlyMap<string, number>>>;
}

export function rowTouchMarks(touch: RowTouchSource): RowTouchMarks {
  const shifts = shallowReactive(new Map<string, number>());
  const lifted = shallowReactive(new Set<string>());
  watch(
    touch.shifts,
    (next) => {
      for (const id of [...shifts.keys()]) if (!next.has(id)) shifts.delete(id);
      for (const [id, shift] of next) shifts.set(id, shift);
    },
    { flush: 'sync' },
  );
  watch(
    touch.draggingId,
    (id, previous) => {
      if (previous !== null) lifted.delete(previous);
      if (id !== null) lifted.add(id);
    },
    { flush: 'sync' },
  );
  return { shiftOf: (id) => shifts.get(id), isLifted: (id) => lifted.has(id) };
}
