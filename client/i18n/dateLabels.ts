/**
 * The short date and time words of rows, chips, pickers, menus and logs, formatted with the
 * locale's language tag. Pure functions of (locale, text function, value, now); no Vue.
 */
import { addDaysToKey, dateKeyToLocalDate, isDateKey, localDateKey, toDateKey } from '@core';
import type { DateKey } from '@core';
import type { LocaleInfo, TextFunction } from './types';

const FORMATS = {
  time: { hour: '2-digit', minute: '2-digit' },
  dayMonth: { day: 'numeric', month: 'long' },
  dayMonthYear: { day: 'numeric', month: 'long', year: 'numeric' },
  weekday: { weekday: 'long' },
  weekdayDayMonth: { weekday: 'short', day: 'numeric', month: 'long' },
  weekdayDayMonthYear: { weekday: 'short', day: 'numeric', month: 'long', year: 'numeric' },
  shortDate: {},
  monthYear: { month: 'long', year: 'numeric' },
  weekdayShort: { weekday: 'short' },
  fullDate: { dateStyle: 'full' },
} as const satisfies Record<string, Intl.DateTimeFormatOptions>;

type FormatName = keyof typeof FORMATS;

const formatters = new Map<string, Intl.DateTimeFormat>();

let zoneProbes: { year: number; january: Date; july: Date } | undefined;

/**
 * The device zone's offsets in January and July of this year. A formatter keeps the zone it was
 * made in, so one made before a zone change (travel, or a test switching TZ) is never reused.
 */
function zoneSignature(): string {
  const year = new Date().getUTCFullYear();
  if (zoneProbes?.year !== year) {
    zoneProbes = { year, january: new Date(Date.UTC(year, 0, 1)), july: new Date(Date.UTC(year, 6, 1)) };
  }
  return `${zoneProbes.january.getTimezoneOffset()}/${zoneProbes.july.getTimezoneOffset()}`;
}

function formatterFor(info: LocaleInfo, name: FormatName, zone: string): Intl.DateTimeFormat {
  const cacheKey = `${info.intl}|${name}|${zone}`;
  let formatter = formatters.get(cacheKey);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(info.intl, FORMATS[name]);
    formatters.set(cacheKey, formatter);
  }
  return formatter;
}

function format(info: LocaleInfo, name: FormatName, date: Date): string {
  return formatterFor(info, name, zoneSignature()).format(date);
}

const DAY_LABEL_LIMIT = 2048;
const dayLabels = new Map<string, string>();

/**
 * A whole day in a date format. A list shows the same few days on many rows, so each label is kept;
 * the zone is part of the key, as for the formatters.
 */
function formatDay(info: LocaleInfo, name: FormatName, key: DateKey): string {
  const zone = zoneSignature();
  const cacheKey = `${info.intl}|${name}|${zone}|${key}`;
  let label = dayLabels.get(cacheKey);
  if (label === undefined) {
    label = formatterFor(info, name, zone).format(dateKeyToLocalDate(key));
    if (dayLabels.size >= DAY_LABEL_LIMIT) dayLabels.clear();
    dayLabels.set(cacheKey, label);
  }
  return label;
}

/** The first character upper-cased by the locale's rules, the rest unchanged. */
function capitalise(info: LocaleInfo, text: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const head = String.fromCodePoint(first);
  return head.toLocaleUpperCase(info.intl) + text.slice(head.length);
}

/**
 * The instant of a value: a date key as its local midnight, an ISO 8601 date-time (local time when
 * it has no offset), a time value in milliseconds or a Date; null when it cannot be read.
 */
function readInstant(value: unknown): Date | null {
  let date: Date;
  if (value instanceof Date) date = value;
  else if (typeof value === 'number') date = new Date(value);
  else if (isDateKey(value)) date = dateKeyToLocalDate(value);
  else if (typeof value === 'string' && toDateKey(value) !== null) date = new Date(value);
  else return null;
  return Number.isNaN(date.getTime()) ? null : date;
}

function nowDate(now: Date | number | undefined): Date {
  return now === undefined ? new Date() : new Date(now);
}

interface DayWindow {
  readonly today: string;
  readonly yesterday: string;
  readonly tomorrow: string;
  readonly weekAhead: string;
}

let lastWindow: DayWindow | undefined;

/** Today's key and its neighbours; a list labels every row against the same day, so it is kept. */
function dayWindow(now: Date): DayWindow {
  const today = localDateKey(now);
  if (lastWindow?.today !== today) {
    lastWindow = {
      today,
      yesterday: addDaysToKey(today, -1),
      tomorrow: addDaysToKey(today, 1),
      weekAhead: addDaysToKey(today, 6),
    };
  }
  return lastWindow;
}

/** The label of a planned day: the time or "today", "yesterday", "tomorrow", else day and month. */
export function scheduleLabel(
  info: LocaleInfo,
  t: TextFunction,
  value: unknown,
  now?: Date | number,
): string {
  const d = readInstant(value);
  if (!d) return '';
  const timed = !isDateKey(value) && (d.getHours() !== 0 || d.getMinutes() !== 0);
  const key = localDateKey(d);
  const days = dayWindow(nowDate(now));
  if (key === days.today) return timed ? format(info, 'time', d) : t('datetime.today');
  if (key === days.yesterday) return t('datetime.yesterday');
  if (key === days.tomorrow) return t('datetime.tomorrow');
  return format(info, 'dayMonth', d);
}

/** The label of a date chip: as `scheduleLabel` near today, the weekday within the week ahead. */
export function scheduleChipLabel(
  info: LocaleInfo,
  t: TextFunction,
  value: unknown,
  now?: Date | number,
): string {
  let key: string | null;
  if (isDateKey(value)) key = value;
  else {
    const instant = readInstant(value);
    key = instant ? localDateKey(instant) : null;
  }
  const current = nowDate(now);
  const days = dayWindow(current);
  if (key === null || (key >= days.yesterday && key <= days.tomorrow)) {
    return scheduleLabel(info, t, value, current);
  }
  if (key > days.today && key <= days.weekAhead) return capitalise(info, formatDay(info, 'weekday', key));
  const sameYear = key.slice(0, 4) === days.today.slice(0, 4);
  return formatDay(info, sameYear ? 'dayMonth' : 'dayMonthYear', key);
}

const WEEKDAY_SPAN_MS = 6 * 24 * 60 * 60 * 1000;

/** Day and time of a moment ("Tomorrow, 09:00 AM"); the empty text when it cannot be read. */
export function momentLabel(info: LocaleInfo, t: TextFunction, value: unknown, now?: Date | number): string {
  const d = readInstant(value);
  if (!d) return '';
  const current = nowDate(now);
  const key = localDateKey(d);
  const days = dayWindow(current);
  let day: string;
  if (key === days.today) day = t('datetime.today');
  else if (key === days.tomorrow) day = t('datetime.tomorrow');
  else if (key === days.yesterday) day = t('datetime.yesterday');
  else {
    const withWeekday = Math.abs(d.getTime() - current.getTime()) < WEEKDAY_SPAN_MS;
    const withYear = d.getFullYear() !== current.getFullYear();
    const name: FormatName = withWeekday
      ? withYear
        ? 'weekdayDayMonthYear'
        : 'weekdayDayMonth'
      : withYear
        ? 'dayMonthYear'
        : 'dayMonth';
    day = capitalise(info, format(info, name, d));
  }
  return `${day}, ${format(info, 'time', d)}`;
}

/** The locale's default numeric date; the empty text when the value cannot be read. */
export function shortDate(info: LocaleInfo, value: unknown): string {
  const d = readInstant(value);
  return d ? format(info, 'shortDate', d) : '';
}

/** The age of a past moment in its largest whole unit; a future or unreadable moment is "just now". */
export function timeAgo(t: TextFunction, value: unknown, now?: Date | number): string {
  const d = readInstant(value);
  if (!d) return t('datetime.justNow');
  const elapsed = Math.max(0, nowDate(now).getTime() - d.getTime());
  const seconds = Math.floor(elapsed / 1000);
  const minutes = Math.floor(seconds / 60);
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  const months = Math.floor(days / 30);
  const years = Math.floor(days / 365);
  if (years > 0) return t('datetime.yearsAgo', { n: years });
  if (months > 0) return t('datetime.monthsAgo', { n: months });
  if (days > 0) return t('datetime.daysAgo', { n: days });
  if (hours > 0) return t('datetime.hoursAgo', { n: hours });
  if (minutes > 0) return t('datetime.minAgo', { n: minutes });
  return t('datetime.justNow');
}

/** A calendar month's heading ("December 2026"). */
export function monthTitle(info: LocaleInfo, year: number, month: number): string {
  return capitalise(
    info,
    formatDay(info, 'monthYear', `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-01`),
  );
}

const weekdayHeadsByLocale = new Map<string, readonly string[]>();

/** The short weekday names from Monday to Sunday, upper-cased, as a calendar's column heads. */
export function weekdayHeads(info: LocaleInfo): readonly string[] {
  let heads = weekdayHeadsByLocale.get(info.intl);
  if (!heads) {
    // 1 January 2024 was a Monday.
    heads = Object.freeze(
      Array.from({ length: 7 }, (_, index) =>
        format(info, 'weekdayShort', new Date(2024, 0, index + 1)).toLocaleUpperCase(info.intl),
      ),
    );
    weekdayHeadsByLocale.set(info.intl, heads);
  }
  return heads;
}

/** A day written out in full ("Wednesday, December 16, 2026"), as a calendar cell's name. */
export function fullDayName(info: LocaleInfo, key: DateKey): string {
  return formatDay(info, 'fullDate', key);
}
