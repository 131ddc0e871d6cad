/**
 * Today's sections as one pure function of the items store's day lists: every open item stands in
 * exactly one of Overdue, Today and This Evening (evening wins over overdue, overdue over the plain
 * day), and Done today holds the completions of the current local day.
 */
import { isActionableType, type Item } from '@core';

export interface TodayLists {
  overdue: readonly Item[];
  today: readonly Item[];
  evening: readonly Item[];
  /** The completions of the current local day, newest first. */
  doneToday: readonly Item[];
}

export interface TodaySections {
  overdue: Item[];
  daytime: Item[];
  evening: Item[];
  doneToday: Item[];
  /** The Today section shows its heading only beside Overdue or This Evening. */
  daytimeHeading: boolean;
  /** The open actionable items of the first three sections, in their shown order. */
  focusQueue: Item[];
}

export const TODAY_ROW_GROUPS = {
  overdue: 'today-overdue',
  daytime: 'today-daytime',
  evening: 'today-evening',
  doneToday: 'today-completed',
} as const;

const idsOf = (items: readonly Item[]): Set<string> => new Set(items.map((item) => item.id));

export function todaySections(lists: TodayLists): TodaySections {
  const eveningIds = idsOf(lists.evening);
  const overdueIds = idsOf(lists.overdue);
  const overdue = lists.overdue.filter((item) => !eveningIds.has(item.id));
  const daytime = lists.today.filter((item) => !overdueIds.has(item.id) && !eveningIds.has(item.id));
  const evening = [...lists.evening];
  const doneToday = [...lists.doneToday];
  const focusQueue = [...overdue, ...daytime, ...evening].filter(
    (item) => !item.completedAt && isActionableType(item.type),
  );
  return {
    overdue,
    daytime,
    evening,
    doneToday,
    daytimeHeading: overdue.length > 0 || evening.length > 0,
    focusQueue,
  };
}

/** Whether two row lists hold the same item objects in the same order. */
export function sameRows(a: readonly Item[], b: readonly Item[]): boolean {
  return a.length === b.length && a.every((item, index) => item === b[index]);
}

/** The row ids selection walks: the three open sections, then Done today while it is expanded. */
export function selectableOrder(sections: TodaySections, doneExpanded: boolean): string[] {
  const rows = [...sections.overdue, ...sections.daytime, ...sections.evening];
  if (doneExpanded) rows.push(...sections.doneToday);
  return rows.map((item) => item.id);
}
