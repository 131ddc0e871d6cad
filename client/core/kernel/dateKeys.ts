/**
 * Date keys: a calendar day as text "YYYY-MM-DD". The device's local zone
 * applies unless an IANA zone is given. None of these functions raises.
 */

import type { DateKey } from '../model/records';

const DATE_KEY_PATTERN = /^\d{4}-\d{2}-\d{2}$/;
/** ISO 8601 date-time: date, "T", hours and minutes, optional seconds and fraction, optional offset. */
const ISO_DATE_TIME_PATTERN =
  /^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}(:\d{2}(\.\d+)?)?([Zz]|[+-]\d{2}(:?\d{2})?)?$/;

const MS_PER_DAY = 86_400_000;

export function isDateKey(value: unknown): value is DateKey {
  return typeof value === 'string' && DATE_KEY_PATTERN.test(value);
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

function instantOf(instant: Date | number | string): Date {
  return instant instanceof Date ? instant : new Date(instant);
}

/** The local calendar day of an instant; the year as a plain decimal number. */
export function localDateKey(instant: Date | number | string): DateKey {
  const d = instantOf(instant);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

const zoneFormatters = new Map<string, Intl.DateTimeFormat>();

function zoneFormatter(zone: string): Intl.DateTimeFormat {
  let formatter = zoneFormatters.get(zone);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat('en-US', {
      timeZone: zone,
      hourCycle: 'h23',
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
      calendar: 'gregory',
      numberingSystem: 'latn',
    });
    zoneFormatters.set(zone, formatter);
  }
  return formatter;
}

/** Wall-clock parts of an instant in a zone, as the zone formatter gives them. */
export interface ZonedParts {
  year: string;
  month: string;
  day: string;
  hour: string;
  minute: string;
  second: string;
}

/** The zone's wall-clock parts at an instant; a part the formatter does not give reads "00". */
export function zonedParts(instant: Date | number, zone: string): ZonedParts {
  const parts: ZonedParts = { year: '00', month: '00', day: '00', hour: '00', minute: '00', second: '00' };
  for (const part of zoneFormatter(zone).formatToParts(instantOf(instant))) {
    if (part.type in parts) parts[part.type as keyof ZonedParts] = part.value;
  }
  return parts;
}

/** The calendar day of the instant in that zone. */
export function dateKeyInZone(instant: Date | number | string, zone: string): DateKey {
  const parts = zonedParts(instantOf(instant), zone);
  return `${parts.year}-${parts.month}-${parts.day}`;
}

/**
 * The zone's offset at instant t in milliseconds: the wall-clock date and
 * time at t read as if it were UTC, minus t truncated to whole seconds.
 */
export function zoneOffsetMs(t: Date | number, zone: string): number {
  const ms = instantOf(t).getTime();
  const p = zonedParts(ms, zone);
  const wallAsUtc = Date.UTC(
    Number(p.year),
    Number(p.month) - 1,
    Number(p.day),
    Number(p.hour),
    Number(p.minute),
    Number(p.second),
  );
  return wallAsUtc - Math.floor(ms / 1000) * 1000;
}

/**
 * null for an empty or absent value; a date key unchanged; otherwise an
 * ISO 8601 date-time (local time when it has no offset) turned into its day
 * in `zone` or in the local zone; null when it does not parse.
 */
export function toDateKey(value: unknown, zone?: string): DateKey | null {
  if (value === undefined || value === null || value === '') return null;
  if (isDateKey(value)) return value;
  let instant: Date;
  if (value instanceof Date) {
    instant = value;
  } else if (typeof value === 'string' && ISO_DATE_TIME_PATTERN.test(value)) {
    instant = new Date(value);
  } else {
    return null;
  }
  if (Number.isNaN(instant.getTime())) return null;
  try {
    return zone === undefined ? localDateKey(instant) : dateKeyInZone(instant, zone);
  } catch {
    return null;
  }
}

function keyParts(key: DateKey): [number, number, number] {
  return [Number(key.slice(0, 4)), Number(key.slice(5, 7)), Number(key.slice(8, 10))];
}

/** Local midnight of that day; months and days out of range roll over as the calendar does. */
export function dateKeyToLocalDate(key: DateKey): Date {
  const [year, month, day] = keyParts(key);
  const date = new Date(2000, 0, 1);
  date.setFullYear(year, month - 1, day);
  date.setHours(0, 0, 0, 0);
  return date;
}

/**
 * The date key n days later (n may be negative). Pure calendar arithmetic
 * on year, month and day, so a daylight-saving change never shifts the day.
 * A value that is not a date key is returned unchanged.
 */
export function addDaysToKey(key: DateKey, n: number): DateKey {
  if (!isDateKey(key)) return key;
  const [year, month, day] = keyParts(key);
  const start = new Date(0);
  start.setUTCFullYear(year, month - 1, day);
  const d = new Date(start.getTime() + Math.trunc(n) * MS_PER_DAY);
  return `${d.getUTCFullYear()}-${pad2(d.getUTCMonth() + 1)}-${pad2(d.getUTCDate())}`;
}

/** For a date key, the ISO text (UTC) of that day's local midnight; any other value unchanged. */
export function dateKeyToIso<T>(value: T): T | string {
  if (!isDateKey(value)) return value;
  const midnight = dateKeyToLocalDate(value);
  return Number.isNaN(midnight.getTime()) ? value : midnight.toISOString();
}

/**
 * The instant of midnight of that day in that zone: a first guess from the
 * offset at midnight UTC, corrected by the offset at the guess. Where the
 * clocks skip midnight itself (the day then starts at 01:00), the corrected
 * instant falls on the evening before; the first-guess offset then gives the
 * day's first instant, so the result always lies on the requested day.
 */
export function dateKeyToZonedMidnight(key: DateKey, zone: string): Date {
  const [year, month, day] = keyParts(key);
  const start = new Date(0);
  start.setUTCFullYear(year, month - 1, day);
  const u = start.getTime();
  const firstOffset = zoneOffsetMs(u, zone);
  const corrected = u - zoneOffsetMs(u - firstOffset, zone);
  const onRequestedDay = (t: number): boolean => {
    const p = zonedParts(t, zone);
    return (
      Number(p.year) === start.getUTCFullYear() &&
      Number(p.month) === start.getUTCMonth() + 1 &&
      Number(p.day) === start.getUTCDate()
    );
  };
  if (!onRequestedDay(corrected) && onRequestedDay(u - firstOffset)) return new Date(u - firstOffset);
  return new Date(corrected);
}
