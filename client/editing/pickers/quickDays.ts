/**
 * The date popover's quick choices and the day arithmetic behind them, all on the local calendar,
 * so a daylight-saving change never moves a day.
 */
import type { Component } from 'vue';
import { PhCalendarBlank, PhCalendarPlus, PhStar } from '@phosphor-icons/vue';
import { addDaysToKey, dateKeyToLocalDate, isDateKey, localDateKey, type DateKey } from '@core';

export type QuickDayId = 'today' | 'tomorrow' | 'weekend' | 'nextWeek';

export interface QuickDayChoice {
  id: QuickDayId;
  key: 'datePick.today' | 'datePick.tomorrow' | 'datePick.weekend' | 'datePick.nextWeek';
  icon: Component;
  day(now?: Date): DateKey;
}

/** The key of the next given weekday (Sunday 0 … Saturday 6) strictly after today. */
export function nextWeekdayKey(weekday: number, now: Date = new Date()): DateKey {
  const ahead = (weekday - now.getDay() + 7) % 7 || 7;
  return addDaysToKey(localDateKey(now), ahead);
}

export const QUICK_DAY_CHOICES: readonly QuickDayChoice[] = Object.freeze([
  { id: 'today', key: 'datePick.today', icon: PhStar, day: (now = new Date()) => localDateKey(now) },
  {
    id: 'tomorrow',
    key: 'datePick.tomorrow',
    icon: PhCalendarBlank,
    day: (now = new Date()) => addDaysToKey(localDateKey(now), 1),
  },
  { id: 'weekend', key: 'datePick.weekend', icon: PhCalendarBlank, day: (now) => nextWeekdayKey(6, now) },
  { id: 'nextWeek', key: 'datePick.nextWeek', icon: PhCalendarPlus, day: (now) => nextWeekdayKey(1, now) },
]);

/** The ISO instant (UTC text) of the local midnight of a day given as a date key or a Date. */
export function localMidnightIso(day: DateKey | Date): string {
  const midnight =
    day instanceof Date
      ? new Date(day.getFullYear(), day.getMonth(), day.getDate())
      : dateKeyToLocalDate(day);
  return midnight.toISOString();
}

/** The local day a picker value names: a date key as it is, an instant as its local day. */
export function dayOfValue(value: string | null | undefined): DateKey | null {
  if (!value) return null;
  if (isDateKey(value)) return value;
  const instant = new Date(value);
  return Number.isNaN(instant.getTime()) ? null : localDateKey(instant);
}

export interface CalendarCell {
  key: DateKey;
  iso: string;
  day: number;
  inMonth: boolean;
}

export interface CalendarMonth {
  year: number;
  /** 1 to 12. */
  month: number;
}

export function monthOfKey(key: DateKey): CalendarMonth {
  return { year: Number(key.slice(0, 4)), month: Number(key.slice(5, 7)) };
}

export function shiftMonth({ year, month }: CalendarMonth, delta: number): CalendarMonth {
  const index = year * 12 + (month - 1) + delta;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** Six weeks of cells, from the Monday on or before the first of the month. */
export function calendarGrid({ year, month }: CalendarMonth): CalendarCell[] {
  const first = `${String(year).padStart(4, '0')}-${pad2(month)}-01`;
  const lead = (dateKeyToLocalDate(first).getDay() + 6) % 7;
  const start = addDaysToKey(first, -lead);
  return Array.from({ length: 42 }, (_, index) => {
    const key = addDaysToKey(start, index);
    return {
      key,
      iso: localMidnightIso(key),
      day: Number(key.slice(8, 10)),
      inMonth: monthOfKey(key).month === month,
    };
  });
}
