/**
 * Sorted lists of rows kept up to date by patches: a changed row is taken
 * out at its old place and put in at its new one by binary search, so a
 * patch of a few rows costs a few searches and one copy of the list, a patch
 * of many rows one merge over it, and a list whose rows did not move stays
 * the same object.
 */

export type RowOrder<T> = (a: T, b: T) => number;

interface Identified {
  id: string;
}

function compareText(x: string, y: string): number {
  return x < y ? -1 : x > y ? 1 : 0;
}

function orderText(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Primary-key order: the order of a table's rows as read. */
export function byIdOrder(a: Identified, b: Identified): number {
  return compareText(a.id, b.id);
}

/** Ascending by the `order` text; equal keys in primary-key order. */
export function byOrderKey(a: Identified & { order?: unknown }, b: Identified & { order?: unknown }): number {
  return compareText(orderText(a.order), orderText(b.order)) || byIdOrder(a, b);
}

/** The first index whose row does not come before `row`. */
export function lowerBound<T>(list: readonly T[], row: T, order: RowOrder<T>): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (order(list[middle] as T, row) < 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

function sameMembers<T>(a: readonly T[], b: readonly T[]): boolean {
  if (a.length !== b.length) return false;
  const members = new Set(a);
  return b.every((row) => members.has(row));
}

/**
 * The list without the rows of `removed` that it holds and with the rows of
 * `added` in their places. `removed` holds the rows as they were when they
 * were put in; the list itself when the patch moves nothing.
 */
export function patchSorted<T extends Identified>(
  list: readonly T[],
  removed: readonly T[],
  added: readonly T[],
  order: RowOrder<T>,
): readonly T[] {
  const present = removed.filter((row) => list[lowerBound(list, row, order)] === row);
  if (sameMembers(present, added)) return list;
  if (present.length + added.length > SPLICED_ROWS) return merged(list, present, added, order);
  // Copied with Array.from, not slice: the stores freeze the rows they show, and the engine slices
  // a frozen array on a slow path (about 1.7 ms for 50,000 rows in Chromium, against 0.02).
  const next = Array.from(list);
  for (const row of present) next.splice(lowerBound(next, row, order), 1);
  for (const row of added) next.splice(lowerBound(next, row, order), 0, row);
  return next;
}

/** Up to this many rows a patch splices them in and out; a larger one merges in one pass. */
const SPLICED_ROWS = 64;

/**
 * The list without `removed` and with `added` merged in, in one pass over the list: each added row
 * goes before the rows equal to it, as a splice at its lower bound puts it.
 */
function merged<T>(list: readonly T[], removed: readonly T[], added: readonly T[], order: RowOrder<T>): T[] {
  const gone = new Set(removed);
  const incoming = [...added].sort(order);
  const next: T[] = [];
  let index = 0;
  for (const row of list) {
    if (gone.has(row)) continue;
    while (index < incoming.length && order(incoming[index] as T, row) <= 0)
      next.push(incoming[index++] as T);
    next.push(row);
  }
  while (index < incoming.length) next.push(incoming[index++] as T);
  return next;
}

/** The rows grouped by a key, in list order; rows whose key is undefined are left out. */
export function groupRows<T, K>(rows: readonly T[], keyOf: (row: T) => K | undefined): Map<K, T[]> {
  const groups = new Map<K, T[]>();
  for (const row of rows) {
    const key = keyOf(row);
    if (key === undefined) continue;
    const group = groups.get(key);
    if (group === undefined) groups.set(key, [row]);
    else group.push(row);
  }
  return groups;
}

/**
 * A read-only view of a map its owner changes in place: copying a map of thousands of entries for
 * one edit would cost a frame, so a change hands out a new view instead, and what depends on the
 * view sees the change. Every view shows the map as it is now.
 */
export class MapView<K, V> implements ReadonlyMap<K, V> {
  constructor(private readonly map: ReadonlyMap<K, V>) {}

  get size(): number {
    return this.map.size;
  }

  get(key: K): V | undefined {
    return this.map.get(key);
  }

  has(key: K): boolean {
    return this.map.has(key);
  }

  forEach(each: (value: V, key: K, map: ReadonlyMap<K, V>) => void): void {
    this.map.forEach((value, key) => each(value, key, this));
  }

  entries(): MapIterator<[K, V]> {
    return this.map.entries();
  }

  keys(): MapIterator<K> {
    return this.map.keys();
  }

  values(): MapIterator<V> {
    return this.map.values();
  }

  [Symbol.iterator](): MapIterator<[K, V]> {
    return this.map.entries();
  }
}

/**
 * Applies the patch to each group it touches, in place (empty groups dropped): only the touched
 * groups are patched, however many the map holds. Whether a group changed.
 */
export function patchGroups<T extends Identified, K>(
  groups: Map<K, readonly T[]>,
  removed: readonly T[],
  added: readonly T[],
  keyOf: (row: T) => K | undefined,
  order: RowOrder<T>,
): boolean {
  const touched = new Map<K, { removed: T[]; added: T[] }>();
  const entry = (key: K) => {
    let found = touched.get(key);
    if (found === undefined) {
      found = { removed: [], added: [] };
      touched.set(key, found);
    }
    return found;
  };
  for (const row of removed) {
    const key = keyOf(row);
    if (key !== undefined) entry(key).removed.push(row);
  }
  for (const row of added) {
    const key = keyOf(row);
    if (key !== undefined) entry(key).added.push(row);
  }
  let changed = false;
  for (const [key, patch] of touched) {
    const group = groups.get(key) ?? [];
    const patched = patchSorted(group, patch.removed, patch.added, order);
    if (patched === group) continue;
    changed = true;
    if (patched.length === 0) groups.delete(key);
    else groups.set(key, patched);
  }
  return changed;
}
