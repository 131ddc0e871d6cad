import { describe, expect, it } from 'vitest';
import type { RecurrenceRule } from '../model/records';
import { parseRecurrencePhrase } from './recurrencePhrase';

describe('parseRecurrencePhrase', () => {
  const cases: [string, RecurrenceRule, string][] = [
    ['every mon and thurs', { freq: 'weekly', weekdays: [1, 4] }, 'every mon and thurs'],
    ['каждые 2 недели', { freq: 'weekly', interval: 2 }, 'каждые 2 недели'],
    ['каждый! день', { freq: 'daily', mode: 'after-completion' }, 'каждый! день'],
    ['every 1 week', { freq: 'weekly' }, 'every 1 week'],
    ['every 0 days', { freq: 'daily' }, 'every 0 days'],
    ['каждый будний день', { freq: 'weekly', weekdays: [1, 2, 3, 4, 5] }, 'каждый будний день'],
    ['по  будням', { freq: 'weekly', weekdays: [1, 2, 3, 4, 5] }, 'по  будням'],
    ['every workday', { freq: 'weekly', weekdays: [1, 2, 3, 4, 5] }, 'every workday'],
    ['ежедневно', { freq: 'daily' }, 'ежедневно'],
    ['Еженедельно', { freq: 'weekly' }, 'Еженедельно'],
    ['ежемесячно', { freq: 'monthly' }, 'ежемесячно'],
    ['ежегодно', { freq: 'yearly' }, 'ежегодно'],
    ['each year', { freq: 'yearly' }, 'each year'],
    ['каждые 10 лет', { freq: 'yearly', interval: 10 }, 'каждые 10 лет'],
    ['каждый месяц', { freq: 'monthly' }, 'каждый месяц'],
    ['Every 3 Months', { freq: 'monthly', interval: 3 }, 'Every 3 Months'],
    ['каждую среду', { freq: 'weekly', weekdays: [3] }, 'каждую среду'],
    ['каждый вторник и четверг', { freq: 'weekly', weekdays: [2, 4] }, 'каждый вторник и четверг'],
    ['каждые пн,ср , пт', { freq: 'weekly', weekdays: [1, 3, 5] }, 'каждые пн,ср , пт'],
    ['every fri, mon, fri', { freq: 'weekly', weekdays: [1, 5] }, 'every fri, mon, fri'],
    ['every sun and sat', { freq: 'weekly', weekdays: [6, 7] }, 'every sun and sat'],
    [
      'каждые! 2 вс',
      { freq: 'weekly', interval: 2, weekdays: [7], mode: 'after-completion' },
      'каждые! 2 вс',
    ],
    ['every mon and buy milk', { freq: 'weekly', weekdays: [1] }, 'every mon'],
    ['every tue, and fri', { freq: 'weekly', weekdays: [2] }, 'every tue'],
  ];
  it.each(cases)('%s', (text, rule, phrase) => {
    expect(parseRecurrencePhrase(text)).toEqual({ rule, index: 0, phrase });
  });

  const none = [
    'everyday',
    'every monkey',
    'каждый',
    'каждый будний',
    'каждые 1000 дней',
    'every1 day',
    'по пятницам',
  ];
  it.each(none)('%s is no repeat phrase', (text) => {
    expect(parseRecurrencePhrase(text)).toBeNull();
  });

  it('gives null when a weekday word of the list names no weekday once lower-cased', () => {
    // "ſ" (long s) matches "s" when case is ignored, but "ſun" is no weekday word.
    expect(parseRecurrencePhrase('every ſun')).toBeNull();
  });

  it('takes the leftmost phrase and gives its position', () => {
    expect(parseRecurrencePhrase('Pay rent every 2 weeks, ежедневно')).toEqual({
      rule: { freq: 'weekly', interval: 2 },
      index: 9,
      phrase: 'every 2 weeks',
    });
    expect(parseRecurrencePhrase('ежедневно и каждую неделю')?.rule).toEqual({ freq: 'daily' });
    expect(parseRecurrencePhrase('every monkey, every day')).toMatchObject({
      index: 14,
      phrase: 'every day',
    });
  });

  it('writes the time zone into the rule when one is given', () => {
    expect(parseRecurrencePhrase('every weekday', 'Europe/Moscow')).toEqual({
      rule: { freq: 'weekly', weekdays: [1, 2, 3, 4, 5], timeZone: 'Europe/Moscow' },
      index: 0,
      phrase: 'every weekday',
    });
  });
});
