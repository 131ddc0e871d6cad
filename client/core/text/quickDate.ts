/**
 * The quick-date parser: finds date, time, evening and repeat phrases in one
 * line of capture text («купить молоко завтра в 9», «call mum next friday at
 * 5pm», «оплатить счёт каждый месяц»), works out what they name on the
 * device's local calendar, and returns the title with the phrases cut out.
 * Pure: it reads only the text and `now`, and never throws.
 */

import { addDaysToKey, dateKeyToLocalDate, localDateKey } from '../kernel/dateKeys';
import type { DateKey, RecurrenceRule } from '../model/records';
import { daysUntilWeekday, localWeekday, todayKey, type Instant } from './dayChoices';
import { DAY_RULES, type DayContext } from './dayRules';
import { cutOut, findFirst, findFirstBetween, matchAt, wholeWords, type FoundPhrase } from './phraseMatch';
import { parseRecurrencePhrase } from './recurrencePhrase';
import { monthDayAhead, MONTH_DAY } from './monthDay';
import {
  BARE_HOUR,
  DAY_EVENING,
  EVENING,
  RELATIVE_TIME,
  TIME_RULES,
  relativeMinutes,
  type TimeOfDay,
} from './timeRules';
import { cleanCaptureTitle, keepLeadingCapital } from './titleCleaning';

export interface QuickDateResult {
  /** The line without its phrases, cleaned; never empty. */
  title: string;
  day: DateKey;
  time?: TimeOfDay;
  evening?: true;
  recurrence?: RecurrenceRule;
  /** The phrases taken, as they stood in the line, in the order taken. */
  phrases: string[];
}

export interface SomedayResult {
  title: string;
  phrase: string;
}

const MS_PER_MINUTE = 60_000;
const SOMEDAY = wholeWords('когда[- ](?:нибудь|либо)|someday|some day');

/** The instant of `time` on that local day, seconds 0. */
function localInstant(day: DateKey, time: TimeOfDay): Date {
  const instant = dateKeyToLocalDate(day);
  instant.setHours(time.hours, time.minutes, 0, 0);
  return instant;
}

/** The state of one parse: the text still left and what was read so far. */
class Reading {
  day: DateKey | null = null;
  time: TimeOfDay | null = null;
  evening = false;
  recurrence: RecurrenceRule | null = null;
  readonly phrases: string[] = [];
  /** Where phrases were cut out of `rest`: the space each cut left. */
  private joins: number[] = [];

  constructor(public rest: string) {}

  find(pattern: RegExp): FoundPhrase | null {
    return findFirstBetween(this.rest, pattern, this.joins);
  }

  take(phrase: FoundPhrase): void {
    this.phrases.push(phrase.text.trim());
    this.rest = cutOut(this.rest, phrase);
    const removed = phrase.end - phrase.start - 1;
    this.joins = [
      ...this.joins.map((at) => (at >= phrase.end ? at - removed : Math.min(at, phrase.start))),
      phrase.start,
    ];
  }
}

/** Reads the repeat phrase; returns where it stood. */
function readRepeat(reading: Reading): number | null {
  const repeat = parseRecurrencePhrase(reading.rest);
  if (!repeat) return null;
  reading.recurrence = repeat.rule;
  reading.take({
    start: repeat.index,
    end: repeat.index + repeat.phrase.length,
    text: repeat.phrase,
    groups: [],
  });
  return repeat.index;
}

/** A monthly repeat takes the day of the month the line names («1-го числа», "on the 15th"). */
function readMonthDay(reading: Reading): void {
  const rule = reading.recurrence;
  if (rule?.freq !== 'monthly' || rule.dayOfMonth !== undefined) return;
  const phrase = reading.find(MONTH_DAY);
  const day = phrase ? Number(phrase.groups.find((group) => group !== undefined)) : 0;
  if (!phrase || day < 1 || day > 31) return;
  reading.recurrence = { ...rule, dayOfMonth: day };
  reading.take(phrase);
}

/** The first day rule that occurs and names a day; returns where its phrase stood. */
function readDay(reading: Reading, context: DayContext): number | null {
  for (const rule of DAY_RULES) {
    const phrase = reading.find(rule.pattern);
    const day = phrase ? rule.day(phrase.groups, context) : null;
    if (!phrase || day === null) continue;
    reading.day = day;
    if (rule.evening) reading.evening = true;
    reading.take(phrase);
    readDayEvening(reading, phrase.start);
    return phrase.start;
  }
  return null;
}

/** The evening word right after a day phrase ("friday evening", «завтра вечером»). */
function readDayEvening(reading: Reading, at: number): void {
  if (reading.evening) return;
  const phrase = matchAt(reading.rest, DAY_EVENING, at);
  if (!phrase) return;
  reading.evening = true;
  reading.take(phrase);
}

function readBareHour(reading: Reading, at: number): void {
  const phrase = matchAt(reading.rest, BARE_HOUR, at);
  const hour = phrase ? Number(phrase.groups[0]) : -1;
  if (!phrase || hour > 23) return;
  // After an evening day phrase («сегодня вечером в 7», "tonight at 7") a
  // morning hour means the evening one.
  const hours = reading.evening && hour >= 1 && hour <= 11 ? hour + 12 : hour;
  reading.time = { hours, minutes: 0 };
  reading.take(phrase);
}

function readRelativeTime(reading: Reading, now: Date): void {
  const phrase = reading.find(RELATIVE_TIME);
  if (!phrase) return;
  const at = new Date(now.getTime() + relativeMinutes(phrase.groups) * MS_PER_MINUTE);
  reading.day = localDateKey(at);
  reading.time = { hours: at.getHours(), minutes: at.getMinutes() };
  reading.take(phrase);
}

function readTime(reading: Reading): void {
  for (const rule of TIME_RULES) {
    const phrase = reading.find(rule.pattern);
    const time = phrase ? rule.time(phrase.groups) : null;
    if (!phrase || !time) continue;
    reading.time = time;
    reading.take(phrase);
    return;
  }
}

/**
 * The evening word counts only without a time: it marks the evening of the
 * day already read, or of today when none was.
 */
function readEvening(reading: Reading, today: DateKey): void {
  if (reading.evening || reading.time) return;
  const phrase = reading.find(EVENING);
  if (!phrase) return;
  reading.evening = true;
  reading.day ??= today;
  reading.take(phrase);
}

/**
 * The day when no day phrase named one: from the repeat's weekdays or day of
 * the month, or by the time still to come today.
 */
function defaultDay(reading: Reading, context: DayContext, now: Date): DateKey {
  const dayOfMonth = reading.recurrence?.dayOfMonth;
  if (typeof dayOfMonth === 'number') return monthDayAhead(context.today, dayOfMonth);
  const weekdays = reading.recurrence?.weekdays;
  if (weekdays && weekdays.length > 0) {
    const ahead = Math.min(...weekdays.map((iso) => daysUntilWeekday(context.weekday, iso % 7)));
    return addDaysToKey(context.today, ahead);
  }
  if (reading.time && localInstant(context.today, reading.time).getTime() <= now.getTime()) {
    return addDaysToKey(context.today, 1);
  }
  return context.today;
}

/**
 * Reads the repeat, day, time and evening phrases of one line, in that
 * order, and cuts each out. Null when the line names none of them, or when
 * nothing of the title would remain.
 */
export function parseQuickDate(text: string, now: Instant = new Date()): QuickDateResult | null {
  const current = new Date(now);
  if (Number.isNaN(current.getTime())) return null;
  const context: DayContext = { today: todayKey(current), weekday: localWeekday(current) };
  const reading = new Reading(text);

  // The hour right after a repeat ("every day at 8") is read as the one
  // after a day phrase is, before the day rules shift the text.
  const repeatAt = readRepeat(reading);
  if (repeatAt !== null) readBareHour(reading, repeatAt);
  readMonthDay(reading);
  const dayAt = readDay(reading, context);
  if (dayAt !== null) {
    if (!reading.time) readBareHour(reading, dayAt);
  } else if (!reading.time) readRelativeTime(reading, current);
  if (!reading.time) readTime(reading);
  readEvening(reading, context.today);

  if (reading.day === null && reading.time === null && reading.recurrence === null) return null;
  const day = reading.day ?? defaultDay(reading, context, current);
  const title = keepLeadingCapital(text, cleanCaptureTitle(reading.rest));
  if (title === '') return null;

  const result: QuickDateResult = { title, day, phrases: reading.phrases };
  if (reading.time) result.time = reading.time;
  if (reading.evening) result.evening = true;
  if (reading.recurrence) result.recurrence = reading.recurrence;
  return result;
}

/** The instant of the result's day at its time (seconds 0) in local time, as ISO text in UTC; null without a time. */
export function quickDateToIso(result: Pick<QuickDateResult, 'day' | 'time'>): string | null {
  if (!result.time) return null;
  const instant = localInstant(result.day, result.time);
  return Number.isNaN(instant.getTime()) ? null : instant.toISOString();
}

/** Cuts out the first someday phrase («когда-нибудь», "someday"); null without one or when no title remains. */
export function parseSomeday(text: string): SomedayResult | null {
  const phrase = findFirst(text, SOMEDAY);
  if (!phrase) return null;
  const title = keepLeadingCapital(text, cleanCaptureTitle(cutOut(text, phrase)));
  return title === '' ? null : { title, phrase: phrase.text };
}
