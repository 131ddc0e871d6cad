/**
 * The time-of-day phrases of capture text: «в 9:30», «в 7 вечера», «к 9 ч.»,
 * "at noon", "9am"; the bare hour right after a day phrase («завтра в 9»);
 * a time from now («через 2 часа», "in an hour"); the evening word.
 */

import { wholeWords } from './phraseMatch';

export interface TimeOfDay {
  hours: number;
  minutes: number;
}

export interface TimeRule {
  pattern: RegExp;
  /** The time the matched groups name, or null when it is not a valid time. */
  time(groups: (string | undefined)[]): TimeOfDay | null;
}

const HOUR_WORD = 'часов|часа|час|ч\\.|ч';

function validTime(hours: number, minutes: number): TimeOfDay | null {
  return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 ? { hours, minutes } : null;
}

/** An hour 1-12 with «утра», «дня», «вечера» or «ночи» on the 24-hour clock. */
function russianDayPart(hour: number, part: string): TimeOfDay | null {
  if (hour < 1 || hour > 12) return null;
  const word = part.toLowerCase();
  if (word === 'утра') return validTime(hour === 12 ? 0 : hour, 0);
  if (word === 'ночи') return validTime(hour === 12 ? 0 : hour < 5 ? hour : hour + 12, 0);
  return validTime(hour === 12 ? 12 : hour + 12, 0);
}

function twelveHourClock(hour: number, suffix: string): TimeOfDay | null {
  if (hour < 1 || hour > 12) return null;
  return validTime((hour % 12) + (suffix.toLowerCase() === 'pm' ? 12 : 0), 0);
}

export const TIME_RULES: readonly TimeRule[] = [
  {
    pattern: wholeWords('(?:(?:в|во|к|at)\\s+)?(\\d{1,2}):(\\d{2})'),
    time: ([hours, minutes]) => validTime(Number(hours), Number(minutes)),
  },
  {
    pattern: wholeWords('(?:в|во|к)\\s+(\\d{1,2})\\s+(утра|дня|вечера|ночи)'),
    time: ([hour, part]) => russianDayPart(Number(hour), part ?? ''),
  },
  {
    pattern: wholeWords(`(?:в|во|к)\\s+(\\d{1,2})\\s*(?:${HOUR_WORD})`),
    time: ([hour]) => validTime(Number(hour), 0),
  },
  { pattern: wholeWords('в\\s+полдень|at\\s+noon'), time: () => ({ hours: 12, minutes: 0 }) },
  {
    pattern: wholeWords('(?:at\\s+)?(\\d{1,2})\\s*(am|pm)'),
    time: ([hour, suffix]) => twelveHourClock(Number(hour), suffix ?? ''),
  },
];

/**
 * The bare hour right after a day phrase, matched from the place where the
 * day phrase stood: «в», «во», «к» or "at", whitespace, one or two digits not
 * followed by a digit, ":" or "."; not followed by a word that makes the
 * number something else (a class, a room, a floor, a part of the day); an
 * hour word may follow. Its end needs no word boundary.
 */
export const BARE_HOUR = new RegExp(
  '\\s*(?:в|во|к|at)\\s+(\\d{1,2})(?![\\d:.])' +
    '(?!\\s*(?:класс|кабинет|этаж|аудитор|квартир|подъезд|корпус|школ|утра|дня|вечера|ночи|am|pm))' +
    `(?:\\s*(?:${HOUR_WORD})(?!\\p{L}))?`,
  'iuy',
);

/** A time from now; the groups are the Russian count and unit, then the English count and unit. */
export const RELATIVE_TIME = wholeWords(
  'через\\s+(?:(\\d{1,3})\\s+)?(часов|часа|час|минуту|минуты|минут)' +
    '|in\\s+(\\d{1,3}|an|a)\\s+(hours|hour|minutes|minute|mins|min)',
);

/** Minutes from now that a matched time-from-now phrase names. */
export function relativeMinutes([ruCount, ruUnit, enCount, enUnit]: (string | undefined)[]): number {
  const count = ruCount ?? enCount ?? '1';
  const amount = /^\d+$/.test(count) ? Number(count) : 1;
  const unit = (ruUnit ?? enUnit ?? '').toLowerCase();
  return unit.startsWith('час') || unit.startsWith('hour') ? amount * 60 : amount;
}

export const EVENING = wholeWords('вечером|in the evening');

/** The evening word right after a day phrase, matched from where the day phrase stood. */
export const DAY_EVENING = /\s*(?:вечером|evening|in the evening)(?![\p{L}\p{Nd}])/iuy;
