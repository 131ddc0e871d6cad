/** The weekday and month words that the date and repeat phrases are built from. */

import { anyOf } from './phraseMatch';

/** ISO weekday number (1 = Monday ... 7 = Sunday) of each full weekday word. */
export const FULL_WEEKDAYS: Readonly<Record<string, number>> = {
  понедельник: 1,
  monday: 1,
  вторник: 2,
  tuesday: 2,
  среду: 3,
  среда: 3,
  wednesday: 3,
  четверг: 4,
  thursday: 4,
  пятницу: 5,
  пятница: 5,
  friday: 5,
  субботу: 6,
  суббота: 6,
  saturday: 6,
  воскресенье: 7,
  sunday: 7,
};

/** The full words plus the short forms, which only repeat phrases accept. */
export const WEEKDAY_TOKENS: Readonly<Record<string, number>> = {
  ...FULL_WEEKDAYS,
  пн: 1,
  mon: 1,
  вт: 2,
  tue: 2,
  tues: 2,
  ср: 3,
  wed: 3,
  чт: 4,
  thu: 4,
  thur: 4,
  thurs: 4,
  пт: 5,
  fri: 5,
  сб: 6,
  sat: 6,
  вс: 7,
  sun: 7,
};

/** Month number of each month word (Russian in the genitive only), before an optional full stop. */
export const MONTH_WORDS: Readonly<Record<string, number>> = {
  января: 1,
  january: 1,
  янв: 1,
  jan: 1,
  февраля: 2,
  february: 2,
  фев: 2,
  feb: 2,
  марта: 3,
  march: 3,
  мар: 3,
  mar: 3,
  апреля: 4,
  april: 4,
  апр: 4,
  apr: 4,
  мая: 5,
  may: 5,
  июня: 6,
  june: 6,
  июн: 6,
  jun: 6,
  июля: 7,
  july: 7,
  июл: 7,
  jul: 7,
  августа: 8,
  august: 8,
  авг: 8,
  aug: 8,
  сентября: 9,
  september: 9,
  сент: 9,
  сен: 9,
  sept: 9,
  sep: 9,
  октября: 10,
  october: 10,
  окт: 10,
  oct: 10,
  ноября: 11,
  november: 11,
  ноя: 11,
  nov: 11,
  декабря: 12,
  december: 12,
  дек: 12,
  dec: 12,
};

export const FULL_WEEKDAY_SOURCE = anyOf(Object.keys(FULL_WEEKDAYS));
export const WEEKDAY_TOKEN_SOURCE = anyOf(Object.keys(WEEKDAY_TOKENS));
export const MONTH_SOURCE = anyOf(Object.keys(MONTH_WORDS));

/** The number a word list gives for a matched word, compared in lower case. */
export function wordNumber(table: Readonly<Record<string, number>>, word: string | undefined): number | null {
  const key = (word ?? '').toLowerCase();
  return Object.hasOwn(table, key) ? (table[key] ?? null) : null;
}
