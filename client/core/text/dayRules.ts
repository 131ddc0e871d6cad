/**
 * The day phrases of capture text, in the order they are tried: relative
 * days («завтра», "in 3 days"), weeks, months, weekends, weekdays and dates
 * («25 декабря», "dec 25", 25.12).
 */

import { addDaysToKey } from '../kernel/dateKeys';
import type { DateKey } from '../model/records';
import {
  addMonthsToKey,
  daysUntilWeekday,
  endOfMonthKey,
  firstOfNextMonthKey,
  formatDateKey,
  isRealDay,
} from './dayChoices';
import { wholeWords } from './phraseMatch';
import { FULL_WEEKDAYS, FULL_WEEKDAY_SOURCE, MONTH_SOURCE, MONTH_WORDS, wordNumber } from './phraseWords';

/** What a day rule computes from: today's key and its weekday (Sunday 0 ... Saturday 6). */
export interface DayContext {
  today: DateKey;
  weekday: number;
}

export interface DayRule {
  pattern: RegExp;
  /** The day the matched groups name, or null when they name none (31.02). */
  day(groups: (string | undefined)[], context: DayContext): DateKey | null;
  /** The rule also asks for the evening of the day. */
  evening?: true;
}

const RU_UNIT = 'дн[еяь]й?|день|недел[юиь]|месяц[аев]*';
const EN_UNIT = 'days|day|weeks|week|months|month';

/** Adds `count` days, weeks or months, the kind read from the unit word's beginning. */
function addUnits(today: DateKey, count: number, unit: string): DateKey {
  const word = unit.toLowerCase();
  if (word.startsWith('недел') || word.startsWith('week')) return addDaysToKey(today, 7 * count);
  if (word.startsWith('месяц') || word.startsWith('month')) return addMonthsToKey(today, count);
  return addDaysToKey(today, count);
}

/** ISO weekday (1-7) to Sunday 0 ... Saturday 6. */
function jsWeekday(isoWeekday: number): number {
  return isoWeekday % 7;
}

function weekdayAhead(word: string | undefined, context: DayContext, skipToday: boolean): DateKey | null {
  const target = wordNumber(FULL_WEEKDAYS, word);
  if (target === null) return null;
  const days = daysUntilWeekday(context.weekday, jsWeekday(target));
  return addDaysToKey(context.today, skipToday ? (days || 7) + 7 : days);
}

/**
 * A written date: the year given, else this year, moving to next year when
 * the date has passed. Years below 100 and days the month lacks give none.
 */
function writtenDate(
  day: number,
  month: number | null,
  year: string | undefined,
  today: DateKey,
): DateKey | null {
  if (month === null) return null;
  const thisYear = Number(today.slice(0, 4));
  const givenYear = year === undefined ? null : Number(year);
  if (givenYear !== null) {
    return givenYear >= 100 && isRealDay(givenYear, month, day) ? formatDateKey(givenYear, month, day) : null;
  }
  if (!isRealDay(thisYear, month, day)) return null;
  const key = formatDateKey(thisYear, month, day);
  if (key >= today) return key;
  return isRealDay(thisYear + 1, month, day) ? formatDateKey(thisYear + 1, month, day) : null;
}

const plus =
  (days: number): DayRule['day'] =>
  (_groups, context) =>
    addDaysToKey(context.today, days);

export const DAY_RULES: readonly DayRule[] = [
  { pattern: wholeWords('послезавтра|day after tomorrow'), day: plus(2) },
  { pattern: wholeWords('завтра|tomorrow'), day: plus(1) },
  { pattern: wholeWords('сегодня\\s+вечером|this evening|tonight'), day: plus(0), evening: true },
  { pattern: wholeWords('сегодня|today'), day: plus(0) },
  {
    pattern: wholeWords(`через\\s+(\\d{1,3})\\s+(${RU_UNIT})|in\\s+(\\d{1,3})\\s+(${EN_UNIT})`),
    day: ([ruCount, ruUnit, enCount, enUnit], context) =>
      addUnits(context.today, Number(ruCount ?? enCount), ruUnit ?? enUnit ?? ''),
  },
  {
    pattern: wholeWords('через\\s+(день|неделю|месяц)|in\\s+a\\s+(day|week|month)'),
    day: ([ruUnit, enUnit], context) => addUnits(context.today, 1, ruUnit ?? enUnit ?? ''),
  },
  {
    pattern: wholeWords('на\\s+следующей\\s+неделе|next\\s+week'),
    day: (_groups, context) => addDaysToKey(context.today, daysUntilWeekday(context.weekday, 1) || 7),
  },
  {
    pattern: wholeWords('в\\s+конце\\s+месяца|end\\s+of\\s+(?:the\\s+)?month'),
    day: (_groups, context) => endOfMonthKey(context.today),
  },
  {
    pattern: wholeWords('в\\s+следующем\\s+месяце|next\\s+month'),
    day: (_groups, context) => firstOfNextMonthKey(context.today),
  },
  {
    pattern: wholeWords('на\\s+выходных|в\\s+(?:эти\\s+)?выходные|this\\s+weekend|on\\s+the\\s+weekend'),
    day: (_groups, context) => addDaysToKey(context.today, daysUntilWeekday(context.weekday, 6)),
  },
  {
    pattern: wholeWords(
      `(?:в|во)\\s+следующ(?:ую|ий|ее)\\s+(${FULL_WEEKDAY_SOURCE})|next\\s+(${FULL_WEEKDAY_SOURCE})`,
    ),
    day: ([ru, en], context) => weekdayAhead(ru ?? en, context, true),
  },
  {
    pattern: wholeWords(`(?:(?:в|во|on)\\s+)?(${FULL_WEEKDAY_SOURCE})`),
    day: ([word], context) => weekdayAhead(word, context, false),
  },
  {
    pattern: wholeWords(
      `(\\d{1,2})\\s+(${MONTH_SOURCE})\\.?(?:\\s+(\\d{4}))?` +
        `|(${MONTH_SOURCE})\\.?\\s+(\\d{1,2})(?:(?:\\s*,\\s*|\\s+)(\\d{4}))?`,
    ),
    day: ([day, month, year, monthFirst, dayAfter, yearAfter], context) =>
      day !== undefined
        ? writtenDate(Number(day), wordNumber(MONTH_WORDS, month), year, context.today)
        : writtenDate(Number(dayAfter), wordNumber(MONTH_WORDS, monthFirst), yearAfter, context.today),
  },
  {
    pattern: wholeWords('(\\d{1,2})\\.(\\d{2})(?:\\.(\\d{4}))?(?!\\.\\d)'),
    day: ([day, month, year], context) => writtenDate(Number(day), Number(month), year, context.today),
  },
];
