/**
 * Day arithmetic on the device's local calendar for the capture menus and the
 * quick-date parser: today, tomorrow, the coming weekend, next week, next
 * month, in an hour. Days are date keys "YYYY-MM-DD".
 */

import { addDaysToKey, localDateKey, toDateKey } from '../kernel/dateKeys';
import type { DateKey } from '../model/records';

/** An instant as the callers pass it: a Date or milliseconds since the epoch. */
export type Instant = Date | number;

const WEEKDAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const MS_PER_HOUR = 3_600_000;

function pad(n: number, width: number): string {
  return String(n).padStart(width, '0');
}

/** The key of a calendar day given by its numbers (no check). */
export function formatDateKey(year: number, month: number, day: number): DateKey {
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

/** Days in a month (1-12) of the Gregorian calendar. */
export function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

/** Whether year, month and day name a real day of a four-digit year. */
export function isRealDay(year: number, month: number, day: number): boolean {
  return (
    Number.isInteger(year) &&
    year >= 0 &&
    year <= 9999 &&
    month >= 1 &&
    month <= 12 &&
    day >= 1 &&
    day <= daysInMonth(year, month)
  );
}

function keyNumbers(key: DateKey): [number, number, number] {
  return [Number(key.slice(0, 4)), Number(key.slice(5, 7)), Number(key.slice(8, 10))];
}

/** Local weekday of an instant, Sunday 0 to Saturday 6. */
export function localWeekday(now: Instant): number {
  return new Date(now).getDay();
}

/**
 * The same day number `months` months later; a day the target month lacks
 * runs on into the month after (31 January plus one month is 3 March, or 2
 * March in a leap year).
 */
export function addMonthsToKey(key: DateKey, months: number): DateKey {
  const [year, month, day] = keyNumbers(key);
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1 + months, day);
  return formatDateKey(date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate());
}

/** The last day of the month of that key. */
export function endOfMonthKey(key: DateKey): DateKey {
  const [year, month] = keyNumbers(key);
  return formatDateKey(year, month, daysInMonth(year, month));
}

/** The first day of the month after the month of that key. */
export function firstOfNextMonthKey(key: DateKey): DateKey {
  const [year, month] = keyNumbers(key);
  return month === 12 ? formatDateKey(year + 1, 1, 1) : formatDateKey(year, month + 1, 1);
}

/** Days from weekday `from` to the next `to` (Sunday 0 ... Saturday 6), 0 when they are equal. */
export function daysUntilWeekday(from: number, to: number): number {
  return (to - from + 7) % 7;
}

/** The local date key of `now`. */
export function todayKey(now: Instant = new Date()): DateKey {
  return localDateKey(now);
}

/** The local date key of `now` (the same as `todayKey`). */
export const dateKeyOf = todayKey;

export function tomorrowKey(now: Instant = new Date()): DateKey {
  return addDaysToKey(todayKey(now), 1);
}

/** The coming Saturday: today on a Saturday, 6 days ahead on a Sunday. */
export function weekendKey(now: Instant = new Date()): DateKey {
  return addDaysToKey(todayKey(now), daysUntilWeekday(localWeekday(now), 6));
}

/** The next Monday: 7 days ahead when today is a Monday. */
export function nextWeekKey(now: Instant = new Date()): DateKey {
  return addDaysToKey(todayKey(now), daysUntilWeekday(localWeekday(now), 1) || 7);
}

/** The same day number one month later, running on into the month after when that month is shorter. */
export function nextMonthKey(now: Instant = new Date()): DateKey {
  return addMonthsToKey(todayKey(now), 1);
}

/** `now` plus one hour as ISO 8601 UTC text. */
export function inAnHourIso(now: Instant = new Date()): string {
  return new Date(new Date(now).getTime() + MS_PER_HOUR).toISOString();
}

/** Whether the instant (or date key) falls on the same local calendar day as `now`; false when it does not parse. */
export function isSameLocalDay(value: Instant | string, now: Instant = new Date()): boolean {
  const key = toDateKey(typeof value === 'number' ? new Date(value) : value);
  return key !== null && key === todayKey(now);
}

/** The trimmed text when it is "YYYY-MM-DD" naming a real calendar day, else null. */
export function parseDateKey(text: string): DateKey | null {
  const trimmed = text.trim();
  if (!/^\d{4}-\d{2}-\d{2}$/.test(trimmed)) return null;
  return isRealDay(...keyNumbers(trimmed)) ? trimmed : null;
}

/** The English name of the local weekday of `now`. */
export function weekdayName(now: Instant = new Date()): string {
  return WEEKDAY_NAMES[localWeekday(now)] ?? '';
}

/** Whole hours, ":", the remaining minutes as two digits: 90 gives "1:30". */
export function formatMinutes(minutes: number): string {
  const whole = Math.round(Math.abs(minutes));
  const sign = minutes < 0 && whole > 0 ? '-' : '';
  return `${sign}${Math.floor(whole / 60)}:${pad(whole % 60, 2)}`;
}
