/**
 * Where a dragged row lands and how its neighbours shift, from the rows' measured boxes: the
 * dragged row's centre passes the middle of the next or the previous row to move one place.
 */
export interface RowBox {
  id: string;
  top: number;
  height: number;
}

export function targetIndex(rows: readonly RowBox[], start: number, offset: number): number {
  const dragged = rows[start];
  if (!dragged) return start;
  const centre = dragged.top + offset + dragged.height / 2;
  let target = start;
  const middle = (row: RowBox) => row.top + row.height / 2;
  while (target + 1 < rows.length && centre > middle(rows[target + 1]!)) target += 1;
  while (target - 1 >= 0 && centre < middle(rows[target - 1]!)) target -= 1;
  return target;
}

/** The distance one row moves when another passes it: its height plus the gap to its neighbour. */
export function shiftStep(rows: readonly RowBox[], index: number): number {
  const row = rows[index];
  if (!row) return 0;
  const next = rows[index + 1];
  if (next) return next.top - row.top;
  const previous = rows[index - 1];
  return previous ? row.top - previous.top : 0;
}

export function neighbourOffsets(
  rows: readonly RowBox[],
  start: number,
  target: number,
  step: number,
): Record<string, number> {
  const offsets: Record<string, number> = {};
  rows.forEach((row, index) => {
    if (index === start) return;
    if (target > start && index > start && index <= target) offsets[row.id] = -step;
    else if (target < start && index >= target && index < start) offsets[row.id] = step;
    else offsets[row.id] = 0;
  });
  return offsets;
}
