import { describe, expect, it } from 'vitest';
import { parseApiDue, parseCsvDue, wholeRecurrenceRule, withoutTrailingTime } from './todoistDue';

// Wednesday, 11 March 2026, 14:30 in Berlin (the tests' zone).
const NOW = new Date(2026, 2, 11, 14, 30);
const local = (day: number, hours: number, minutes = 0) =>
  new Date(2026, 2, day, hours, minutes).toISOString();

describe('repeat phrases as a whole', () => {
  it.each([
    ['every day', { freq: 'daily' }],
    ['  Каждый понедельник ', { freq: 'weekly', weekdays: [1] }],
    ['every 2 weeks', { freq: 'weekly', interval: 2 }],
    ['по будням', { freq: 'weekly', weekdays: [1, 2, 3, 4, 5] }],
    ['every! 3 days', { freq: 'daily', interval: 3, mode: 'after-completion' }],
  ])('reads "%s"', (text, rule) => {
    expect(wholeRecurrenceRule(text)).toEqual(rule);
  });

  it.each(['buy milk every day', 'every day until june', 'every other tuesday', ''])(
    'refuses "%s", which is not one repeat phrase from end to end',
    (text) => {
      expect(wholeRecurrenceRule(text)).toBeUndefined();
    },
  );

  it('carries a known time zone and drops one the view does not know', () => {
    expect(wholeRecurrenceRule('every day', 'America/New_York')).toEqual({
      freq: 'daily',
      timeZone: 'America/New_York',
    });
    expect(wholeRecurrenceRule('every day', 'Nowhere/Atlantis')).toEqual({ freq: 'daily' });
  });

  it.each([
    ['every day at 9', 'every day'],
    ['каждый день в 18:30', 'каждый день'],
    ['every mon at 7 PM', 'every mon'],
    ['every day at 9:30am', 'every day'],
    ['every day at', 'every day at'],
    ['every day at 9 sharp', 'every day at 9 sharp'],
  ])('cuts the time phrase off the end of "%s"', (text, cut) => {
    expect(withoutTrailingTime(text)).toBe(cut);
  });
});

describe('the DATE cell of a CSV row', () => {
  it.each([
    ['an empty cell', '  ', '', {}],
    ['a day', '2026-03-20', '', { scheduledFor: '2026-03-20' }],
    ['a day and a time', '2026-03-20 09:15', '', { scheduledFor: '2026-03-20', remindAt: local(20, 9, 15) }],
    [
      'a day, "T", a time and more',
      '2026-03-20T09:15:59Z',
      '',
      { scheduledFor: '2026-03-20', remindAt: local(20, 9, 15) },
    ],
    ['a time already past', '2026-03-11 09:00', '', { scheduledFor: '2026-03-11' }],
    [
      'a repeat with a time',
      'every day at 9',
      'Europe/Berlin',
      {
        scheduledFor: '2026-03-11',
        recurrence: { freq: 'daily', timeZone: 'Europe/Berlin' },
      },
    ],
    [
      'a Russian repeat',
      'каждый понедельник',
      '',
      { scheduledFor: '2026-03-11', recurrence: { freq: 'weekly', weekdays: [1] } },
    ],
    ['an English day phrase', 'tomorrow', '', { scheduledFor: '2026-03-12' }],
    ['a Russian day and time', 'завтра в 9', '', { scheduledFor: '2026-03-12', remindAt: local(12, 9) }],
    ['a Russian date', '20 марта', '', { scheduledFor: '2026-03-20' }],
    [
      'an English date with a time',
      'Mar 20 at 10:30',
      '',
      { scheduledFor: '2026-03-20', remindAt: local(20, 10, 30) },
    ],
    ['a phrase with words left over', 'every other tuesday', '', { unrecognised: 'every other tuesday' }],
    ['an impossible day', '2026-02-30', '', { unrecognised: '2026-02-30' }],
    ['garbage', '¯\\_(ツ)_/¯', '', { unrecognised: '¯\\_(ツ)_/¯' }],
  ])('reads %s', (_case, date, zone, reading) => {
    expect(parseCsvDue(date, zone, NOW)).toEqual(reading);
  });
});

describe('the due of a sync API item', () => {
  it.each([
    ['a day', { date: '2026-03-20' }, { scheduledFor: '2026-03-20' }],
    [
      'a floating time, seconds dropped',
      { date: '2026-03-20T09:15:42' },
      { scheduledFor: '2026-03-20', remindAt: local(20, 9, 15) },
    ],
    // 23:30 UTC is half past midnight in Berlin: the day is the local one.
    [
      'a UTC time',
      { date: '2026-03-20T23:30:00Z' },
      { scheduledFor: '2026-03-21', remindAt: '2026-03-20T23:30:00.000Z' },
    ],
    ['a passed time', { date: '2026-03-11T10:00:00' }, { scheduledFor: '2026-03-11' }],
    ['an unreadable date', { date: '20.03.2026', string: ' next spring ' }, { unrecognised: 'next spring' }],
    ['a date with more after it', { date: '2026-03-20 extra' }, {}],
    [
      'a repeat, never with a reminder',
      {
        date: '2026-03-16T09:00:00',
        string: 'every monday at 9am',
        is_recurring: true,
        timezone: 'Europe/Berlin',
      },
      {
        scheduledFor: '2026-03-16',
        recurrence: { freq: 'weekly', weekdays: [1], timeZone: 'Europe/Berlin' },
      },
    ],
    [
      'a repeat it cannot read',
      {
        date: '2026-03-20T09:00:00',
        string: 'every 3rd friday',
        is_recurring: true,
      },
      { scheduledFor: '2026-03-20', unrecognised: 'every 3rd friday' },
    ],
  ])('reads %s', (_case, due, reading) => {
    expect(parseApiDue(due, NOW)).toEqual(reading);
  });
});
