/**
 * The lines of Upcoming: every open, live, not-someday item on the day it starts and on the day of
 * its deadline, strictly after today. A start and a deadline on the same day make one deadline line.
 */
import { isDateKey, localDateKey, type Item } from '@core';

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

// The runtime's default locale-aware comparison, made once: same-day lines follow it, not code points.
const collator = new Intl.Collator();

function compareEntries(a: UpcomingEntry, b: UpcomingEntry): number {
  return (
    collator.compare(a.day, b.day) ||
    collator.compare(a.at, b.at) ||
    collator.compare(a.item.order, b.item.order)
  );
}

export function upcomingEntries(items: readonly Item[], now: Date): UpcomingEntry[] {
  const today = localDateKey(now);
  const byKey = new Map<string, UpcomingEntry>();
  for (const item of items) {
    if (item.completedAt || item.deletedAt || item.someday) continue;
    const start = item.scheduledFor || item.startAt;
    const values: [value: string | null | undefined, deadline: boolean][] = [
      [start, false],
      [item.dueAt, true],
    ];
    for (const [value, deadline] of values) {
      if (!value) continue;
      const day = dayOf(value);
      if (day === null || day <= today) continue;
      const key = `${item.id}:${day}`;
      const existing = byKey.get(key);
      if (!existing) byKey.set(key, { item, day, at: value, deadline });
      else if (deadline) {
        existing.deadline = true;
        existing.at = value;
      }
    }
  }
  return [...byKey.values()].sort(compareEntries);
}
