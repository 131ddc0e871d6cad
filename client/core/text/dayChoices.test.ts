import { describe, expect, it } from 'vitest';
import {
  dateKeyOf,
  formatMinutes,
  inAnHourIso,
  isSameLocalDay,
  nextMonthKey,
  nextWeekKey,
  parseDateKey,
  todayKey,
  tomorrowKey,
  weekdayName,
  weekendKey,
} from './dayChoices';

const local = (year: number, month: number, day: number, hours = 12, minutes = 0) =>
  new Date(year, month - 1, day, hours, minutes);

describe('day choices of the capture menus', () => {
  const days: [
    string,
    Date,
    { today: string; tomorrow: string; weekend: string; nextWeek: string; name: string },
  ][] = [
    [
      'a Wednesday',
      local(2026, 3, 11),
      {
        today: '2026-03-11',
        tomorrow: '2026-03-12',
        weekend: '2026-03-14',
        nextWeek: '2026-03-16',
        name: 'Wednesday',
      },
    ],
    [
      'a Saturday',
      local(2026, 3, 14),
      {
        today: '2026-03-14',
        tomorrow: '2026-03-15',
        weekend: '2026-03-14',
        nextWeek: '2026-03-16',
        name: 'Saturday',
      },
    ],
    [
      'a Sunday',
      local(2026, 3, 15),
      {
        today: '2026-03-15',
        tomorrow: '2026-03-16',
        weekend: '2026-03-21',
        nextWeek: '2026-03-16',
        name: 'Sunday',
      },
    ],
    [
      'a Monday',
      local(2026, 3, 16),
      {
        today: '2026-03-16',
        tomorrow: '2026-03-17',
        weekend: '2026-03-21',
        nextWeek: '2026-03-23',
        name: 'Monday',
      },
    ],
    [
      "New Year's Eve late at night",
      local(2026, 12, 31, 23, 59),
      {
        today: '2026-12-31',
        tomorrow: '2027-01-01',
        weekend: '2027-01-02',
        nextWeek: '2027-01-04',
        name: 'Thursday',
      },
    ],
  ];
  it.each(days)('on %s', (_name, now, expected) => {
    expect(todayKey(now)).toBe(expected.today);
    expect(dateKeyOf(now.getTime())).toBe(expected.today);
    expect(tomorrowKey(now)).toBe(expected.tomorrow);
    expect(weekendKey(now)).toBe(expected.weekend);
    expect(nextWeekKey(now)).toBe(expected.nextWeek);
    expect(weekdayName(now)).toBe(expected.name);
  });

  it.each([
    [local(2026, 1, 31), '2026-03-03'],
    [local(2028, 1, 31), '2028-03-02'],
    [local(2026, 3, 11), '2026-04-11'],
    [local(2026, 12, 15), '2027-01-15'],
  ])('next month of %s is %s', (now, key) => {
    expect(nextMonthKey(now)).toBe(key);
  });

  it('gives the instant one hour ahead, across the clock change', () => {
    expect(inAnHourIso(new Date('2026-03-29T00:30:00.000Z'))).toBe('2026-03-29T01:30:00.000Z');
  });
});

describe('isSameLocalDay', () => {
  const now = local(2026, 3, 11, 0, 30);
  it.each([
    ['2026-03-10T23:45:00.000Z', true],
    ['2026-03-10T22:59:59.999Z', false],
    ['2026-03-11', true],
    ['2026-03-12', false],
    ['garbage', false],
  ])('%s', (value, same) => {
    expect(isSameLocalDay(value, now)).toBe(same);
  });

  it('takes a Date or milliseconds', () => {
    expect(isSameLocalDay(local(2026, 3, 11, 23, 59), now)).toBe(true);
    expect(isSameLocalDay(local(2026, 3, 12, 0, 0).getTime(), now)).toBe(false);
  });
});

describe('parseDateKey', () => {
  it.each([
    [' 2026-03-11 ', '2026-03-11'],
    ['2028-02-29', '2028-02-29'],
    ['2026-02-29', null],
    ['2100-02-29', null],
    ['2000-02-29', '2000-02-29'],
    ['2026-04-31', null],
    ['2026-13-01', null],
    ['2026-3-1', null],
    ['2026-03-11T10:00', null],
  ])('%j gives %j', (text, key) => {
    expect(parseDateKey(text)).toBe(key);
  });
});

describe('formatMinutes', () => {
  it.each([
    [90, '1:30'],
    [0, '0:00'],
    [5, '0:05'],
    [600, '10:00'],
    [1439, '23:59'],
    [-30, '-0:30'],
  ])('%d gives %s', (minutes, text) => {
    expect(formatMinutes(minutes)).toBe(text);
  });
});
