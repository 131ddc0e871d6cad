/**
 * Board columns whose cards did not change keep the item list they had: a column handed the same
 * list is not drawn again, so a card moved between two columns redraws those two alone.
 */
export interface BoardGroup<T> {
  key: string;
  items: readonly T[];
}

const sameItems = <T>(left: readonly T[], right: readonly T[]) =>
  left.length === right.length && left.every((item, index) => item === right[index]);

/** Keeps each column's last list while it holds the same items in the same order. */
export function createStableColumns<T>(): (groups: readonly BoardGroup<T>[]) => BoardGroup<T>[] {
  let last = new Map<string, readonly T[]>();
  return (groups) => {
    const kept = new Map<string, readonly T[]>();
    const next = groups.map((group) => {
      const before = last.get(group.key);
      const items = before && sameItems(before, group.items) ? before : group.items;
      kept.set(group.key, items);
      return items === group.items ? group : { key: group.key, items };
    });
    last = kept;
    return next;
  };
}
