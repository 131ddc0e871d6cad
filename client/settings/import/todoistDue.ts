/**
 * Todoist's due dates and repeat texts, read with the quick-date phrases: the DATE cell of a CSV
 * export and the `due` of an item of the sync API.
 */
import {
  localDateKey,
  parseQuickDate,
  parseRecurrencePhrase,
  quickDateToIso,
  type RecurrenceRule,
} from '@core';

/** What a due text gives a task; a text it did not understand goes to the notes. */
export interface DueReading {
  scheduledFor?: string;
  /** The instant of the due time, only when it lies after the reading instant. */
  remindAt?: string;
  recurrence?: RecurrenceRule;
  unrecognised?: string;
}

const TRAILING_TIME = /\s+(?:at|в)\s+\d{1,2}(?::\d{2})?\s*(?:am|pm)?$/iu;
const CSV_DAY = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2}))?/u;
const API_DAY = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?(Z)?)?$/u;

/** The text without a time phrase at its very end ("at 9", "в 18:30", "at 7 pm"). */
export function withoutTrailingTime(text: string): string {
  return text.replace(TRAILING_TIME, '');
}

/** The zone when the view knows it, else nothing: a rule with an unknown zone could not be stepped. */
function knownZone(zone: string | undefined): string | undefined {
  if (zone === undefined || zone.trim() === '') return undefined;
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone.trim() });
    return zone.trim();
  } catch {
    return undefined;
  }
}

/** The rule of a text that is one repeat phrase from its first character to its last, else nothing. */
export function wholeRecurrenceRule(text: string, timeZone?: string): RecurrenceRule | undefined {
  const trimmed = text.trim();
  const reading = parseRecurrencePhrase(trimmed, knownZone(timeZone));
  if (reading === null || reading.index !== 0 || reading.phrase.length !== trimmed.length) return undefined;
  return reading.rule;
}

interface WallTime {
  year: number;
  month: number;
  day: number;
  hours?: number;
  minutes?: number;
}

function wallTimeOf(match: RegExpExecArray, hoursAt: number): WallTime {
  const hours = match[hoursAt];
  return {
    year: Number(match[1]),
    month: Number(match[2]),
    day: Number(match[3]),
    ...(hours === undefined ? {} : { hours: Number(hours), minutes: Number(match[hoursAt + 1]) }),
  };
}

/** Whether the wall time names a real day and, when it has one, a real time of day. */
function isRealWallTime({ year, month, day, hours = 0, minutes = 0 }: WallTime): boolean {
  const date = new Date(year, month - 1, day);
  return (
    date.getFullYear() === year &&
    date.getMonth() === month - 1 &&
    date.getDate() === day &&
    hours <= 23 &&
    minutes <= 59
  );
}

function dayKeyOf({ year, month, day }: WallTime): string {
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

function localInstantOf({ year, month, day, hours = 0, minutes = 0 }: WallTime): string {
  return new Date(year, month - 1, day, hours, minutes, 0, 0).toISOString();
}

/** A reminder at the instant, when there is one and it has not passed at `now`. */
function reminderAfter(instant: string | null | undefined, now: Date): Pick<DueReading, 'remindAt'> {
  return instant && Date.parse(instant) > now.getTime() ? { remindAt: instant } : {};
}

/** The due of a CSV row: its DATE cell and its TIMEZONE cell (empty for none). */
export function parseCsvDue(date: string, timeZone: string, now: Date): DueReading {
  const text = date.trim();
  if (text === '') return {};

  const dated = CSV_DAY.exec(text);
  if (dated !== null) {
    const wall = wallTimeOf(dated, 4);
    if (isRealWallTime(wall)) {
      return {
        scheduledFor: dayKeyOf(wall),
        ...(wall.hours === undefined ? {} : reminderAfter(localInstantOf(wall), now)),
      };
    }
  }

  const rule = wholeRecurrenceRule(withoutTrailingTime(text), timeZone);
  if (rule !== undefined) return { recurrence: rule, scheduledFor: localDateKey(now) };

  const phrase = parseQuickDate(`• ${text}`, now);
  if (phrase !== null && phrase.title === '•') {
    if (phrase.recurrence) return { scheduledFor: phrase.day, recurrence: phrase.recurrence };
    return { scheduledFor: phrase.day, ...reminderAfter(quickDateToIso(phrase), now) };
  }
  return { unrecognised: text };
}

/** The fields of a sync API item's `due` that are read. */
export interface ApiDue {
  date?: unknown;
  string?: unknown;
  is_recurring?: unknown;
  timezone?: unknown;
}

function textOf(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

/** The due of a sync API item. */
export function parseApiDue(due: ApiDue, now: Date): DueReading {
  const phrase = textOf(due.string);
  const unrecognised = phrase !== undefined && phrase.trim() !== '' ? { unrecognised: phrase.trim() } : {};
  const match = API_DAY.exec(textOf(due.date)?.trim() ?? '');
  const wall = match === null ? null : wallTimeOf(match, 4);
  if (match === null || wall === null || !isRealWallTime(wall)) return unrecognised;

  const utc = match[7] === 'Z';
  let day = dayKeyOf(wall);
  let instant: string | undefined;
  if (wall.hours !== undefined) {
    instant = utc
      ? new Date(Date.UTC(wall.year, wall.month - 1, wall.day, wall.hours, wall.minutes)).toISOString()
      : localInstantOf(wall);
    if (utc) day = localDateKey(instant);
  }

  if (due.is_recurring === true) {
    const rule = wholeRecurrenceRule(withoutTrailingTime(phrase ?? ''), textOf(due.timezone));
    return rule === undefined
      ? { scheduledFor: day, ...unrecognised }
      : { scheduledFor: day, recurrence: rule };
  }
  return { scheduledFor: day, ...reminderAfter(instant, now) };
}
