/**
 * Repeat phrases in capture text: «каждый понедельник», "every 2 weeks",
 * «ежемесячно», "every weekday", turned into a `RecurrenceRule`.
 */

import type { RecurrenceFrequency, RecurrenceRule } from '../model/records';
import { anyOf, matchAt, type FoundPhrase } from './phraseMatch';
import { WEEKDAY_TOKENS, WEEKDAY_TOKEN_SOURCE, wordNumber } from './phraseWords';

/** A repeat phrase found in a text: its rule, where it starts and the phrase as it stood. */
export interface RecurrencePhrase {
  rule: RecurrenceRule;
  index: number;
  phrase: string;
}

const WORD_END = '(?![\\p{L}\\p{Nd}])';

const EVERY_WORDS = ['каждый', 'каждую', 'каждое', 'каждые', 'every', 'each'];
const SINGLE_WORDS: Readonly<Record<string, RecurrenceFrequency>> = {
  ежедневно: 'daily',
  еженедельно: 'weekly',
  ежемесячно: 'monthly',
  ежегодно: 'yearly',
};
const UNIT_WORDS: Readonly<Record<string, RecurrenceFrequency>> = {
  день: 'daily',
  дня: 'daily',
  дней: 'daily',
  day: 'daily',
  days: 'daily',
  неделю: 'weekly',
  недели: 'weekly',
  недель: 'weekly',
  week: 'weekly',
  weeks: 'weekly',
  месяц: 'monthly',
  месяца: 'monthly',
  месяцев: 'monthly',
  month: 'monthly',
  months: 'monthly',
  год: 'yearly',
  года: 'yearly',
  лет: 'yearly',
  year: 'yearly',
  years: 'yearly',
};
const WORKDAYS = [1, 2, 3, 4, 5];

/** Where a repeat phrase can begin: a word that starts one of the three forms. */
const START = new RegExp(
  `(?<![\\p{L}\\p{Nd}])(?:${anyOf([...EVERY_WORDS, ...Object.keys(SINGLE_WORDS), 'по'])})${WORD_END}`,
  'giu',
);
/** The every-word, an optional "!", whitespace, an optional count and whitespace. */
const EVERY_HEAD = new RegExp(`(?:${anyOf(EVERY_WORDS)})(!?)\\s+(?:(\\d{1,3})\\s+)?`, 'iuy');
const UNIT = new RegExp(`(${anyOf(Object.keys(UNIT_WORDS))})${WORD_END}`, 'iuy');
const FIRST_WEEKDAY = new RegExp(`(${WEEKDAY_TOKEN_SOURCE})${WORD_END}`, 'iuy');
/** One more weekday of a list, after a comma or after "и" / "and" between whitespace. */
const NEXT_WEEKDAY = new RegExp(`(?:\\s*,\\s*|\\s+(?:и|and)\\s+)(${WEEKDAY_TOKEN_SOURCE})${WORD_END}`, 'iuy');
const SINGLE = new RegExp(`(${anyOf(Object.keys(SINGLE_WORDS))})${WORD_END}`, 'iuy');
const WORKDAY_PHRASE = new RegExp(
  `(?:по\\s+будням|every\\s+weekday|every\\s+workday|каждый\\s+будний\\s+день)${WORD_END}`,
  'iuy',
);

interface Reading {
  rule: RecurrenceRule;
  end: number;
}

function lower(word: string | undefined): string {
  return (word ?? '').toLowerCase();
}

/** Reads the weekday list that starts at `at`; null when a word names no weekday. */
function readWeekdays(text: string, at: number): { weekdays: number[]; end: number } | null {
  let token: FoundPhrase | null = matchAt(text, FIRST_WEEKDAY, at);
  if (!token) return null;
  const days = new Set<number>();
  let end = at;
  while (token) {
    const day = wordNumber(WEEKDAY_TOKENS, token.groups[0]);
    if (day === null) return null;
    days.add(day);
    end = token.end;
    token = matchAt(text, NEXT_WEEKDAY, end);
  }
  return { weekdays: [...days].sort((a, b) => a - b), end };
}

/** The period word or weekday list after an every-word, from `at`. */
function readPeriod(
  text: string,
  at: number,
): { freq: RecurrenceFrequency; weekdays?: number[]; end: number } | null {
  const unit = matchAt(text, UNIT, at);
  if (unit) {
    const freq = UNIT_WORDS[lower(unit.groups[0])];
    return freq ? { freq, end: unit.end } : null;
  }
  const list = readWeekdays(text, at);
  return list ? { freq: 'weekly', weekdays: list.weekdays, end: list.end } : null;
}

/** The every-word form: a period word or a weekday list, with an optional count and "!". */
function readEveryPhrase(text: string, at: number): Reading | null {
  const head = matchAt(text, EVERY_HEAD, at);
  const period = head ? readPeriod(text, head.end) : null;
  if (!head || !period) return null;
  const rule: RecurrenceRule = { freq: period.freq };
  const count = Number(head.groups[1] ?? 1);
  if (count > 1) rule.interval = count;
  if (period.weekdays) rule.weekdays = period.weekdays;
  if (head.groups[0] === '!') rule.mode = 'after-completion';
  return { rule, end: period.end };
}

function readSingleWord(text: string, at: number): Reading | null {
  const word = matchAt(text, SINGLE, at);
  const freq = word ? SINGLE_WORDS[lower(word.groups[0])] : undefined;
  return word && freq ? { rule: { freq }, end: word.end } : null;
}

function readWorkdays(text: string, at: number): Reading | null {
  const phrase = matchAt(text, WORKDAY_PHRASE, at);
  return phrase ? { rule: { freq: 'weekly', weekdays: [...WORKDAYS] }, end: phrase.end } : null;
}

const FORMS = [readEveryPhrase, readSingleWord, readWorkdays];

/**
 * The leftmost repeat phrase of the text; at each position the every-word
 * form, the single words and the workday phrases are tried in that order.
 * The rule carries `timeZone` when one is given.
 */
export function parseRecurrencePhrase(text: string, timeZone?: string): RecurrencePhrase | null {
  for (const start of text.matchAll(START)) {
    for (const form of FORMS) {
      const reading = form(text, start.index);
      if (!reading) continue;
      const rule = timeZone === undefined ? reading.rule : { ...reading.rule, timeZone };
      return { rule, index: start.index, phrase: text.slice(start.index, reading.end) };
    }
  }
  return null;
}
