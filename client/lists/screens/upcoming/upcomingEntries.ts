/**
 * The lines of Upcoming: every open, live, not-someday item on the day it starts and on the day of
 * its deadline, strictly after today. A start and a deadline on the same day make one deadline line.
 */
import { isDateKey, localDateKey, type Item } from '@core';
import { compareSortTexts, sortText, type SortText } from './localeOrder';

export interface UpcomingEntry {
  item: Item;
  day: string;
  /** The value the day was taken from: the start, or the deadline. */
  at: string;
  deadline: boolean;
}

function dayOf(value: string): string | null {
  if (isDateKey(value)) return value;
  const instant = new Date(value);
  return Number.isNaN(instant.getTime()) ? null : localDateKey(instant);
}

// Same-day lines follow the runtime's default locale-aware comparison, not code points.
interface SortedLine {
  entry: UpcomingEntry;
  at: SortText;
  order: SortText;
}
function compareSameDay(a: SortedLine, b: SortedLine): number {
  return compareSortTexts(a.at, b.at) || compareSortTexts(a.order, b.order);
}

/**
 * Sorted by day, then value, then order key. Days are "YYYY-MM-DD" keys, whose collation order is
 * their plain order, so lines are bucketed by day and only same-day lines are compared as texts.
 */
function sortEntries(entries: Iterable<UpcomingEntry>): UpcomingEntry[] {
  const byDay = new Map<string, SortedLine[]>();
  for (const entry of entries) {
    const line = { entry, at: sortText(entry.at), order: sortText(entry.item.order) };
    const bucket = byDay.get(entry.day);
    if (bucket) bucket.push(line);
    else byDay.set(entry.day, [line]);
  }
  const days = [...byDay.keys()].sort();
  return days.flatMap((day) =>
    byDay
      .get(day)!
      .sort(compareSameDay)
      .map((line) => line.entry),
  );
}

export function upcomingEntries(items: readonly Item[], now: Date): UpcomingEntry[] {
  const today = localDateKey(now);
  const lines: UpcomingEntry[] = [];
  const upcomingDay = (value: string | null | undefined): string | null => {
    if (!value) return null;
    const day = dayOf(value);
    return day !== null && day > today ? day : null;
  };
  for (const item of items) {
    if (item.completedAt || item.deletedAt || item.someday) continue;
    const start = item.scheduledFor || item.startAt;
    const startDay = upcomingDay(start);
    const dueDay = upcomingDay(item.dueAt);
    // A start and a deadline on the same day make one deadline line, at the deadline's value.
    if (startDay !== null && startDay !== dueDay)
      lines.push({ item, day: startDay, at: start!, deadline: false });
    if (dueDay !== null) lines.push({ item, day: dueDay, at: item.dueAt!, deadline: true });
  }
  return sortEntries(lines);
}
