/**
 * The day sections of Upcoming: the seven days from tomorrow (or the filtered day alone), then every
 * later day that holds one of the first page-limit lines. Labels are taken at local noon, so a change
 * of daylight saving time cannot move a day.
 */
import { addDaysToKey, dateKeyToLocalDate, localDateKey } from '@core';
import type { UpcomingEntry } from './upcomingEntries';

export const UPCOMING_PAGE = 100;
export const FIXED_DAYS = 7;

export interface UpcomingDay {
  day: string;
  entries: UpcomingEntry[];
  /** The long spoken date: weekday, day, month, and the year when it is not the current one. */
  label: string;
  number: number;
  /** "Tomorrow" for tomorrow, else the weekday. */
  name: string;
  /** The month (with another year's year) on the first section and on the 1st; else empty. */
  month: string;
}

export interface UpcomingDayOptions {
  now: Date;
  /** The chosen day, or null for the week ahead and later days. */
  filterDay: string | null;
  limit: number;
  locale: string;
  tomorrowLabel: string;
}

export interface UpcomingDays {
  days: UpcomingDay[];
  /** More lines in view than the page limit shows. */
  hasMore: boolean;
}

const formatters = new Map<string, Intl.DateTimeFormat>();
function formatter(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale}|${JSON.stringify(options)}`;
  let made = formatters.get(key);
  if (!made) {
    made = new Intl.DateTimeFormat(locale === 'ru' ? 'ru-RU' : 'en-US', options);
    formatters.set(key, made);
  }
  return made;
}

function noonOf(day: string): Date {
  const date = dateKeyToLocalDate(day);
  date.setHours(12, 0, 0, 0);
  return date;
}

function describe(day: string, index: number, options: UpcomingDayOptions): Omit<UpcomingDay, 'entries'> {
  const { locale, now } = options;
  const date = noonOf(day);
  const otherYear = date.getFullYear() !== now.getFullYear();
  const year = otherYear ? { year: 'numeric' as const } : {};
  const tomorrow = addDaysToKey(localDateKey(now), 1);
  return {
    day,
    label: formatter(locale, { weekday: 'long', day: 'numeric', month: 'long', ...year }).format(date),
    number: date.getDate(),
    name: day === tomorrow ? options.tomorrowLabel : formatter(locale, { weekday: 'long' }).format(date),
    month:
      index === 0 || date.getDate() === 1 ? formatter(locale, { month: 'long', ...year }).format(date) : '',
  };
}

export function upcomingDays(entries: readonly UpcomingEntry[], options: UpcomingDayOptions): UpcomingDays {
  const { filterDay, limit } = options;
  const inView = filterDay === null ? entries : entries.filter((entry) => entry.day === filterDay);
  const today = localDateKey(options.now);
  const fixed =
    filterDay === null
      ? Array.from({ length: FIXED_DAYS }, (_, offset) => addDaysToKey(today, offset + 1))
      : [filterDay];
  const sections = new Map<string, UpcomingEntry[]>(fixed.map((day) => [day, []]));
  for (const entry of inView.slice(0, limit)) {
    let list = sections.get(entry.day);
    if (!list) {
      list = [];
      sections.set(entry.day, list);
    }
    list.push(entry);
  }
  const days = [...sections].map(([day, dayEntries], index) => ({
    ...describe(day, index, options),
    entries: dayEntries,
  }));
  return { days, hasMore: inView.length > limit };
}

/** The selection order: every shown line's item id, section by section. */
export function upcomingSelectionOrder(days: readonly UpcomingDay[]): string[] {
  return days.flatMap((day) => day.entries.map((entry) => entry.item.id));
}
