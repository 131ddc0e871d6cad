/**
 * The rows of one group cut into blocks of a few dozen: the unit the list lets the browser skip
 * while it is off screen, so that a scrolled frame checks a few dozen blocks instead of every row.
 *
 * A block keeps its key and its rows across updates. A row that leaves or arrives changes its own
 * block only, and a moved row joins the block it lands in, so the rows of every other block stay
 * mounted where they are. A block that grows past twice the size is cut again, and one that shrinks
 * under half joins its neighbour.
 */

export const BLOCK_ROWS = 32;

export interface RowBlock<T> {
  readonly key: string;
  readonly rows: readonly T[];
}

interface Run<T> {
  /** The block the run's rows were in before; undefined for rows new to the group. */
  key: string | undefined;
  rows: T[];
  /** The longest run of its block: the one that carries the block on. */
  home: boolean;
}

interface Segment<T> {
  key: string;
  rows: T[];
}

function runsOf<T extends { id: string }>(
  rows: readonly T[],
  blockOf: ReadonlyMap<string, string>,
): Run<T>[] {
  const runs: Run<T>[] = [];
  for (const row of rows) {
    const key = blockOf.get(row.id);
    const last = runs.at(-1);
    if (last && last.key === key) last.rows.push(row);
    else runs.push({ key, rows: [row], home: false });
  }
  const longest = new Map<string, Run<T>>();
  for (const run of runs) {
    if (run.key === undefined) continue;
    const best = longest.get(run.key);
    if (!best || run.rows.length > best.rows.length) longest.set(run.key, run);
  }
  for (const run of longest.values()) run.home = true;
  return runs;
}

/**
 * Each home run starts its block again; the runs between two home runs (new rows, moved rows, the
 * cut-off rest of a block) join the block after them from the first one that belongs to it, and
 * the block before them otherwise.
 */
function segmentsOf<T>(runs: readonly Run<T>[], newKey: () => string): Segment<T>[] {
  const segments: Segment<T>[] = [];
  let strays: Run<T>[] = [];
  const settle = (next: Segment<T> | undefined) => {
    const own = next ? strays.findIndex((run) => run.key === next.key) : -1;
    const split = own < 0 ? strays.length : own;
    const before = strays.slice(0, split).flatMap((run) => run.rows);
    const after = strays.slice(split).flatMap((run) => run.rows);
    const previous = segments.at(-1);
    if (previous) previous.rows.push(...before);
    else if (next) after.unshift(...before);
    else if (before.length > 0) segments.push({ key: newKey(), rows: before });
    if (next) {
      next.rows.unshift(...after);
      segments.push(next);
    }
    strays = [];
  };
  for (const run of runs) {
    if (run.home && run.key !== undefined) settle({ key: run.key, rows: [...run.rows] });
    else strays.push(run);
  }
  settle(undefined);
  return segments;
}

/** Blocks under half the size join the smaller of their neighbours, under the larger one's key. */
function merged<T>(segments: Segment<T>[], size: number): Segment<T>[] {
  const result = [...segments];
  const min = Math.ceil(size / 2);
  for (let index = 0; index < result.length && result.length > 1;) {
    const segment = result[index]!;
    if (segment.rows.length >= min) {
      index += 1;
      continue;
    }
    const before = result[index - 1];
    const after = result[index + 1];
    const intoBefore =
      before !== undefined && (after === undefined || before.rows.length <= after.rows.length);
    const other = intoBefore ? before : after!;
    const rows = intoBefore ? [...other.rows, ...segment.rows] : [...segment.rows, ...other.rows];
    const key = other.rows.length >= segment.rows.length ? other.key : segment.key;
    const at = intoBefore ? index - 1 : index;
    result.splice(at, 2, { key, rows });
    index = at;
  }
  return result;
}

/** Blocks over twice the size are cut into even parts; the part holding most of its rows keeps the key. */
function cut<T extends { id: string }>(
  segments: readonly Segment<T>[],
  size: number,
  blockOf: ReadonlyMap<string, string>,
  newKey: () => string,
): Segment<T>[] {
  return segments.flatMap((segment) => {
    if (segment.rows.length <= size * 2) return [segment];
    const total = segment.rows.length;
    const parts = Math.ceil(total / size);
    const pieces = Array.from({ length: parts }, (_, part) =>
      segment.rows.slice(Math.round((part * total) / parts), Math.round(((part + 1) * total) / parts)),
    );
    const kept = (rows: readonly T[]) => rows.filter((row) => blockOf.get(row.id) === segment.key).length;
    let keeper = 0;
    pieces.forEach((rows, index) => {
      if (kept(rows) > kept(pieces[keeper]!)) keeper = index;
    });
    return pieces.map((rows, index) => ({ key: index === keeper ? segment.key : newKey(), rows }));
  });
}

const sameRows = <T>(a: readonly T[], b: readonly T[]) =>
  a.length === b.length && a.every((row, index) => row === b[index]);

/**
 * The blocks of `rows` given the group's blocks before. A block whose rows are the same objects in
 * the same order as before is returned as the same object, so whoever draws it can skip it.
 */
export function rowBlocks<T extends { id: string }>(
  rows: readonly T[],
  previous: readonly RowBlock<T>[],
  newKey: () => string,
  size = BLOCK_ROWS,
): RowBlock<T>[] {
  const blockOf = new Map<string, string>();
  const before = new Map<string, RowBlock<T>>();
  for (const block of previous) {
    before.set(block.key, block);
    for (const row of block.rows) blockOf.set(row.id, block.key);
  }
  const segments = cut(merged(segmentsOf(runsOf(rows, blockOf), newKey), size), size, blockOf, newKey);
  return segments.map((segment) => {
    const old = before.get(segment.key);
    return old && sameRows(old.rows, segment.rows) ? old : { key: segment.key, rows: segment.rows };
  });
}
