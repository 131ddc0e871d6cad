import { localDateKey, toDateKey } from '@core';
import type { ListGroup, ListGroupBy, ListItem, ListViewState } from './types';

const PRIORITY_RANK = new Map<string, number>([
  ['urgent', 0],
  ['high', 1],
  ['normal', 2],
  ['low', 3],
]);
const NO_PRIORITY_RANK = 99;

const collators = new Map<string, Intl.Collator>();

function collatorFor(locale: string): Intl.Collator {
  let collator = collators.get(locale);
  if (!collator) {
    collator = new Intl.Collator(locale);
    collators.set(locale, collator);
  }
  return collator;
}

/** The group an item falls into under a grouping; "" stands for none. */
export function listGroupKey(item: ListItem, groupBy: ListGroupBy): string {
  switch (groupBy) {
    case 'none':
      return '';
    case 'type':
      return item.type ?? '';
    case 'project':
      return item.projectId ?? '';
    case 'area':
      return item.areaId ?? '';
    case 'place':
      if (item.projectId) return `p:${item.projectId}`;
      if (item.areaId) return `a:${item.areaId}`;
      return '';
    case 'priority':
      return item.priority ?? '';
    case 'status':
      return item.state ?? '';
    case 'day':
      return item.completedAt ? safeLocalDateKey(item.completedAt) : '';
    case 'heading':
      return item.headingId ?? '';
    default:
      return '';
  }
}

function safeLocalDateKey(instant: string): string {
  try {
    return localDateKey(instant);
  } catch {
    return '';
  }
}

function byOrder(a: ListItem, b: ListItem): number {
  const left = a.order ?? '';
  const right = b.order ?? '';
  return left < right ? -1 : left > right ? 1 : 0;
}

function descendingText(a: string, b: string): number {
  return a < b ? 1 : a > b ? -1 : 0;
}

function priorityRank(item: ListItem): number {
  return (item.priority === undefined ? undefined : PRIORITY_RANK.get(item.priority)) ?? NO_PRIORITY_RANK;
}

/** Manual order, for the sorts that fall back on it. */
function compareOrders(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function comparatorFor(sort: string, locale: string): (a: ListItem, b: ListItem) => number {
  switch (sort) {
    case 'title': {
      const compare = collatorFor(locale).compare;
      return (a, b) => compare(a.title ?? '', b.title ?? '');
    }
    case 'created':
      return (a, b) => descendingText(a.createdAt ?? '', b.createdAt ?? '');
    case 'completed':
      return (a, b) => descendingText(a.completedAt ?? '', b.completedAt ?? '');
    case 'due':
      return (a, b) => compareDays(dueKey(a), dueKey(b)) || compareOrders(a.order ?? '', b.order ?? '');
    case 'priority':
      return (a, b) => priorityRank(a) - priorityRank(b) || compareOrders(a.order ?? '', b.order ?? '');
    default:
      return byOrder;
  }
}

/**
 * Sorts in place by a key, then by manual order. Each item's key and order are read once into a
 * record the comparison reads directly, not once per comparison.
 */
function sortByKeyThenOrder<T extends ListItem, K>(
  items: T[],
  keyOf: (item: T) => K,
  compareKeys: (a: K, b: K) => number,
): void {
  const keyed = items.map((item) => ({ item, key: keyOf(item), order: item.order ?? '' }));
  keyed.sort((a, b) => compareKeys(a.key, b.key) || compareOrders(a.order, b.order));
  keyed.forEach((entry, index) => (items[index] = entry.item));
}

/** Planned days first, earliest first, then the undated ("" here). */
function compareDays(a: string, b: string): number {
  if (a === b) return 0;
  if (!a) return 1;
  if (!b) return -1;
  return a < b ? -1 : 1;
}

const dueKey = (item: ListItem): string => toDateKey(item.scheduledFor) ?? '';

function sortItems<T extends ListItem>(items: T[], sort: string, locale: string): void {
  if (sort === 'due') sortByKeyThenOrder(items, dueKey, compareDays);
  else if (sort === 'priority') sortByKeyThenOrder(items, priorityRank, (a, b) => a - b);
  else items.sort(comparatorFor(sort, locale));
}

/**
 * Filters, sorts (stably) and groups a screen's items by its view options. With `groupKeys`, those
 * groups come first in that order, empty ones included; without, groups follow their first item and
 * the "" group goes last.
 */
export function applyListView<T extends ListItem>(
  items: readonly T[],
  state: Pick<ListViewState, 'filterType' | 'filterPriority' | 'sort' | 'groupBy'>,
  groupKeys: readonly string[] | undefined,
  locale: string,
): ListGroup<T>[] {
  const kept = items.filter(
    (item) =>
      (state.filterType === null || state.filterType === undefined || item.type === state.filterType) &&
      (state.filterPriority === null ||
        state.filterPriority === undefined ||
        item.priority === state.filterPriority),
  );
  if (state.groupBy === 'none') {
    sortItems(kept, state.sort, locale);
    return [{ key: '', items: kept }];
  }

  // Grouped first and each group sorted on its own: a stable sort of one group keeps the order the
  // group's items would have in one sort of the whole list, with fewer comparisons.
  const groups = new Map<string, T[]>();
  for (const key of groupKeys ?? []) groups.set(key, []);
  const listed = groups.size;
  for (const item of kept) {
    const key = listGroupKey(item, state.groupBy);
    const group = groups.get(key);
    if (group) group.push(item);
    else groups.set(key, [item]);
  }
  for (const group of groups.values()) sortItems(group, state.sort, locale);
  const result = [...groups].map(([key, groupItems]) => ({ key, items: groupItems }));
  // Groups past the listed ones follow their first item in that one sort: the lower first item, or
  // on a tie the one that came earlier.
  const compare = comparatorFor(state.sort, locale);
  const found = result
    .slice(listed)
    .sort(
      (a, b) => compare(a.items[0]!, b.items[0]!) || kept.indexOf(a.items[0]!) - kept.indexOf(b.items[0]!),
    );
  if (!groupKeys) {
    const noneIndex = found.findIndex((group) => group.key === '');
    if (noneIndex >= 0) found.push(...found.splice(noneIndex, 1));
  }
  return [...result.slice(0, listed), ...found];
}
