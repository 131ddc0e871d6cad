import { afterEach, describe, expect, it } from 'vitest';
import type { RecurrenceRule } from '@core';
import {
  draftRule,
  loadRepeatForm,
  nextPreview,
  toggleWeekday,
  unitText,
  validRepeatForm,
  weekdayNames,
  type RepeatForm,
} from './repeatForm';

const zoneBefore = process.env.TZ;
afterEach(() => {
  process.env.TZ = zoneBefore;
});

const form = (extra: Partial<RepeatForm> = {}): RepeatForm => ({
  interval: 1,
  until: '',
  lastDay: false,
  weekdays: [3],
  ...extra,
});

describe('validRepeatForm', () => {
  const weekly: RecurrenceRule = { freq: 'weekly' };
  it.each([
    [0, false],
    [366, false],
    [1.5, false],
    ['', false],
    [365, true],
    [1, true],
  ])('interval %j → %s', (interval, valid) => {
    expect(validRepeatForm({ freq: 'daily' }, form({ interval }))).toBe(valid);
  });

  it('refuses a weekly schedule without days, but not in after-completion mode', () => {
    expect(validRepeatForm(weekly, form({ weekdays: [] }))).toBe(false);
    expect(validRepeatForm({ ...weekly, mode: 'after-completion' }, form({ weekdays: [] }))).toBe(true);
  });

  it('refuses a malformed end date', () => {
    expect(validRepeatForm(weekly, form({ until: '2026-1-5' }))).toBe(false);
    expect(validRepeatForm(weekly, form({ until: '2026-01-05' }))).toBe(true);
  });
});

describe('loadRepeatForm weekday preselection', () => {
  it("takes the anchor's weekday in the rule's zone (a Wednesday)", () => {
    process.env.TZ = 'Asia/Tokyo';
    const loaded = loadRepeatForm({ freq: 'weekly', timeZone: 'Asia/Tokyo' }, '2026-09-09', new Date());
    expect(loaded.weekdays).toEqual([3]);
  });

  it('without a zone reads the local midnight in UTC: Tuesday east of UTC', () => {
    process.env.TZ = 'Asia/Tokyo';
    expect(loadRepeatForm({ freq: 'weekly' }, '2026-09-09', new Date()).weekdays).toEqual([2]);
  });

  it('keeps stored weekdays, sorted', () => {
    expect(loadRepeatForm({ freq: 'weekly', weekdays: [5, 1] }, null, new Date()).weekdays).toEqual([1, 5]);
  });

  it('toggles keep the list ascending', () => {
    expect(toggleWeekday([1, 5], 3)).toEqual([1, 3, 5]);
    expect(toggleWeekday([1, 3, 5], 3)).toEqual([1, 5]);
  });
});

describe('end dates', () => {
  it('stores 31 December at 23:59:59.999 local and shows it again', () => {
    process.env.TZ = 'America/New_York';
    const rule = draftRule({ freq: 'daily' }, form({ until: '2026-12-31' }));
    expect(rule.until).toBe('2027-01-01T04:59:59.999Z');
    expect(loadRepeatForm(rule, null, new Date()).until).toBe('2026-12-31');
  });

  it('an end before the next occurrence previews no further occurrences and still saves', () => {
    process.env.TZ = 'Europe/Berlin';
    const rule: RecurrenceRule = { freq: 'daily', timeZone: 'Europe/Berlin' };
    const filled = form({ until: '2026-05-10' });
    expect(nextPreview(rule, filled, '2026-05-01', new Date(2026, 4, 12, 9))).toEqual({ kind: 'finished' });
    expect(validRepeatForm(rule, filled)).toBe(true);
  });
});

describe('draftRule', () => {
  it.each([
    [false, undefined],
    [true, 31],
  ])('a monthly rule with day 15 and "last day" %s stores day %j', (lastDay, day) => {
    const draft = draftRule({ freq: 'monthly', dayOfMonth: 15 }, form({ lastDay }));
    expect(draft.dayOfMonth).toBe(day);
    expect('dayOfMonth' in draft).toBe(lastDay);
  });

  it('writes the weekdays of a weekly rule, also after completion, and carries other fields', () => {
    const draft = draftRule(
      { freq: 'weekly', mode: 'after-completion', monthOfYear: 2 },
      form({ weekdays: [1, 4], interval: 2 }),
    );
    expect(draft).toEqual({
      freq: 'weekly',
      mode: 'after-completion',
      monthOfYear: 2,
      weekdays: [1, 4],
      interval: 2,
    });
  });
});

describe('nextPreview', () => {
  it('after completion counts from now: a daily rule every 2 days gives the day after tomorrow', () => {
    process.env.TZ = 'Europe/Berlin';
    const now = new Date(2026, 4, 12, 9, 30);
    const preview = nextPreview(
      { freq: 'daily', mode: 'after-completion', timeZone: 'Europe/Berlin' },
      form({ interval: 2 }),
      '2020-01-01',
      now,
    );
    expect(preview).toEqual({ kind: 'day', at: new Date(2026, 4, 14, 9, 30).toISOString() });
  });

  it('labels a deadline anchor with its time and gives nothing for an invalid form', () => {
    const rule: RecurrenceRule = { freq: 'daily', timeZone: 'UTC' };
    const now = new Date('2026-05-12T09:00:00.000Z');
    expect(nextPreview(rule, form(), '2026-05-01T08:00:00.000Z', now)).toEqual({
      kind: 'moment',
      at: '2026-05-13T08:00:00.000Z',
    });
    expect(nextPreview(rule, form({ interval: 0 }), null, now)).toEqual({ kind: 'none' });
    expect(nextPreview({ ...rule, timeZone: 'Not/AZone' }, form(), null, now)).toEqual({ kind: 'none' });
  });
});

describe('texts', () => {
  it.each([
    ['en', 1, 'days', 'day'],
    ['en', 2, 'weeks', 'weeks'],
    ['en', 1, 'years', 'year'],
    ['ru', 1, 'дн.', 'дн.'],
    ['ru', 2, 'нед.', 'нед.'],
  ])('%s unit at %i of %s is %s', (locale, interval, plural, expected) => {
    expect(unitText(plural, interval, locale)).toBe(expected);
  });

  it('names the weekdays Monday first', () => {
    expect(weekdayNames('en').map((d) => d.long)).toEqual([
      'Monday',
      'Tuesday',
      'Wednesday',
      'Thursday',
      'Friday',
      'Saturday',
      'Sunday',
    ]);
    expect(weekdayNames('ru')[0]!.short).toBe('пн');
  });
});
