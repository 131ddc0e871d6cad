/**
 * The day of the month a monthly repeat names: "on the 1st", "the 15th",
 * "on the 3", «1-го числа», «15-го», «15 числа».
 */

import type { DateKey } from '../model/records';
import { daysInMonth, formatDateKey } from './dayChoices';
import { wholeWords } from './phraseMatch';

/** The groups are the English day, then the two Russian forms. */
export const MONTH_DAY = wholeWords(
  '(?:on\\s+)?the\\s+(\\d{1,2})(?:st|nd|rd|th)?' + '|(\\d{1,2})-?го(?:\\s+числа)?' + '|(\\d{1,2})\\s+числа',
);

/**
 * The first day on or after `today` that is that day of a month; a month
 * without it (the 31st in April) is passed over.
 */
export function monthDayAhead(today: DateKey, dayOfMonth: number): DateKey {
  let year = Number(today.slice(0, 4));
  let month = Number(today.slice(5, 7));
  const fromDay = Number(today.slice(8, 10));
  for (let step = 0; step < 13; step++) {
    if (dayOfMonth <= daysInMonth(year, month) && (step > 0 || dayOfMonth >= fromDay)) {
      return formatDateKey(year, month, dayOfMonth);
    }
    month += 1;
    if (month > 12) {
      month = 1;
      year += 1;
    }
  }
  return today;
}
