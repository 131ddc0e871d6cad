import { afterEach, describe, expect, it } from 'vitest';
import { toDateKey, weekendKey } from '@core';
import {
  calendarGrid,
  dayOfValue,
  localMidnightIso,
  monthOfKey,
  QUICK_DAY_CHOICES,
  shiftMonth,
} from './quickDays';

const choice = (id: string) => QUICK_DAY_CHOICES.find((entry) => entry.id === id)!;
const noonOf = (key: string) => new Date(`${key}T12:00:00`);

describe('quick days', () => {
  it.each([
    // day, weekday, popover weekend, shared weekendKey, next week
    ['2026-12-19', 'Saturday', '2026-12-26', '2026-12-19', '2026-12-21'],
    ['2026-12-20', 'Sunday', '2026-12-26', '2026-12-26', '2026-12-21'],
    ['2026-12-21', 'Monday', '2026-12-26', '2026-12-26', '2026-12-28'],
  ])(
    'on %s (%s) the weekend is %s in the popover and %s elsewhere; next week is %s',
    (day, _, popover, shared, nextWeek) => {
      const now = noonOf(day);
      expect(choice('weekend').day(now)).toBe(popover);
      expect(weekendKey(now)).toBe(shared);
      expect(choice('nextWeek').day(now)).toBe(nextWeek);
      expect(choice('today').day(now)).toBe(day);
    },
  );

  it('counts tomorrow by the calendar across the end of summer time', () => {
    expect(choice('tomorrow').day(new Date('2026-10-24T23:30:00'))).toBe('2026-10-25');
    expect(choice('tomorrow').day(new Date('2026-10-25T23:30:00'))).toBe('2026-10-26');
  });

  it('lists the choices in display order', () => {
    expect(QUICK_DAY_CHOICES.map((entry) => entry.key)).toEqual([
      'datePick.today',
      'datePick.tomorrow',
      'datePick.weekend',
      'datePick.nextWeek',
    ]);
  });
});

describe('local midnights and the month grid in other zones', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    ['Asia/Tokyo', '2026-03-01', '2026-02-28T15:00:00.000Z'],
    ['America/Los_Angeles', '2026-03-01', '2026-03-01T08:00:00.000Z'],
    ['America/Los_Angeles', '2026-03-08', '2026-03-08T08:00:00.000Z'],
    ['America/Los_Angeles', '2026-03-09', '2026-03-09T07:00:00.000Z'],
  ])('in %s the midnight of %s is %s and reads back as that day', (tz, key, iso) => {
    process.env.TZ = tz;
    expect(localMidnightIso(key)).toBe(iso);
    expect(toDateKey(iso)).toBe(key);
    expect(dayOfValue(iso)).toBe(key);
  });

  it.each(['Asia/Tokyo', 'America/Los_Angeles'])('in %s a first-of-month key opens that month', (tz) => {
    process.env.TZ = tz;
    expect(monthOfKey(dayOfValue('2026-06-01')!)).toEqual({ year: 2026, month: 6 });
    const cells = calendarGrid({ year: 2026, month: 6 });
    expect(cells).toHaveLength(42);
    // 1 June 2026 is a Monday: the grid starts on it and ends in July.
    expect(cells[0]).toMatchObject({ key: '2026-06-01', day: 1, inMonth: true });
    expect(cells[41]).toMatchObject({ key: '2026-07-12', inMonth: false });
    expect(toDateKey(cells[0]!.iso)).toBe('2026-06-01');
  });

  it('starts a month on the Monday on or before its first', () => {
    const cells = calendarGrid({ year: 2026, month: 12 });
    expect(cells[0]).toMatchObject({ key: '2026-11-30', inMonth: false });
    expect(cells[1]).toMatchObject({ key: '2026-12-01', inMonth: true });
    expect(cells.filter((cell) => cell.inMonth)).toHaveLength(31);
  });

  it('moves between months across the year', () => {
    expect(shiftMonth({ year: 2026, month: 1 }, -1)).toEqual({ year: 2025, month: 12 });
    expect(shiftMonth({ year: 2026, month: 12 }, 1)).toEqual({ year: 2027, month: 1 });
  });
});
