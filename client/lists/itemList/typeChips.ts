/** The type chips above a list: all items, then each type present (and the filtered one) with its count. */
import type { ListItem } from '../listView/types';

export interface TypeChips {
  total: number;
  types: { id: string; count: number }[];
}

/**
 * Null when the chips are not shown: the items hold a single type and no type filter is active.
 * Types follow the registry order given; types outside it come after, in order of appearance.
 */
export function typeChipsOf(
  items: readonly Pick<ListItem, 'type'>[],
  filterType: string | null,
  registryOrder: readonly string[],
): TypeChips | null {
  const counts = new Map<string, number>();
  for (const item of items) counts.set(item.type, (counts.get(item.type) ?? 0) + 1);
  if (counts.size <= 1 && !filterType) return null;
  if (filterType && !counts.has(filterType)) counts.set(filterType, 0);
  const rank = (id: string) => {
    const index = registryOrder.indexOf(id);
    return index < 0 ? registryOrder.length : index;
  };
  const types = [...counts.entries()]
    .map(([id, count]) => ({ id, count }))
    .sort((a, b) => rank(a.id) - rank(b.id));
  return { total: items.length, types };
}
