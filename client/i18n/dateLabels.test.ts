import { afterAll, describe, expect, it } from 'vitest';
import {
  fullDayName,
  momentLabel,
  monthTitle,
  scheduleChipLabel,
  scheduleLabel,
  shortDate,
  timeAgo,
  weekdayHeads,
} from './dateLabels';
import { getLocaleInfo } from './locale';
import { TEXT_TABLES } from './tables';
import { createTranslator } from './translator';
import type { LocaleCode, TextKey } from './types';

const originalZone = process.env.TZ;
afterAll(() => {
  process.env.TZ = originalZone;
});

const TIME = { hour: '2-digit', minute: '2-digit' } as const;
const DAY_MONTH = { day: 'numeric', month: 'long' } as const;
const DAY_MONTH_YEAR = { day: 'numeric', month: 'long', year: 'numeric' } as const;
const WEEKDAY = { weekday: 'long' } as const;
const SHORT_WEEKDAY_DAY_MONTH = { weekday: 'short', day: 'numeric', month: 'long' } as const;

/** What an expected label is built from, in the locale and zone under test. */
interface Expect {
  word: (key: TextKey, n?: number) => string;
  format: (options: Intl.DateTimeFormatOptions, date: Date) => string;
  capitalised: (options: Intl.DateTimeFormatOptions, date: Date) => string;
  moment: (day: string, date: Date) => string;
}

type Label = 'scheduleLabel' | 'scheduleChipLabel' | 'momentLabel' | 'shortDate';

const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);

// now: Wednesday, 14 May 2025, 10:30 local time.
const LABEL_CASES: ReadonlyArray<[Label, string, () => unknown, (x: Expect) => string]> = [
  ['scheduleLabel', 'the key of today', () => '2025-05-14', (x) => x.word('datetime.today')],
  [
    'scheduleLabel',
    'a timed instant today',
    () => '2025-05-14T07:05',
    (x) => x.format(TIME, at(2025, 5, 14, 7, 5)),
  ],
  [
    'scheduleLabel',
    'today in milliseconds',
    () => at(2025, 5, 14, 7, 5).getTime(),
    (x) => x.format(TIME, at(2025, 5, 14, 7, 5)),
  ],
  [
    'scheduleLabel',
    'seconds past midnight today',
    () => '2025-05-14T00:00:30',
    (x) => x.word('datetime.today'),
  ],
  ['scheduleLabel', 'the key of yesterday', () => '2025-05-13', (x) => x.word('datetime.yesterday')],
  ['scheduleLabel', 'a timed instant tomorrow', () => '2025-05-15T18:00', (x) => x.word('datetime.tomorrow')],
  ['scheduleLabel', 'next Tuesday', () => '2025-05-20', (x) => x.format(DAY_MONTH, at(2025, 5, 20))],
  [
    'scheduleLabel',
    'another year, without it',
    () => '2024-12-31',
    (x) => x.format(DAY_MONTH, at(2024, 12, 31)),
  ],
  ['scheduleLabel', 'an unreadable value', () => 'soon', () => ''],
  ['scheduleChipLabel', 'tomorrow', () => '2025-05-15', (x) => x.word('datetime.tomorrow')],
  ['scheduleChipLabel', 'yesterday', () => '2025-05-13', (x) => x.word('datetime.yesterday')],
  [
    'scheduleChipLabel',
    'a timed instant today',
    () => new Date(2025, 4, 14, 7, 5),
    (x) => x.format(TIME, at(2025, 5, 14, 7, 5)),
  ],
  ['scheduleChipLabel', 'two days ahead', () => '2025-05-16', (x) => x.capitalised(WEEKDAY, at(2025, 5, 16))],
  [
    'scheduleChipLabel',
    'three days ahead in milliseconds',
    () => at(2025, 5, 17, 9).getTime(),
    (x) => x.capitalised(WEEKDAY, at(2025, 5, 17)),
  ],
  ['scheduleChipLabel', 'six days ahead', () => '2025-05-20', (x) => x.capitalised(WEEKDAY, at(2025, 5, 20))],
  ['scheduleChipLabel', 'seven days ahead', () => '2025-05-21', (x) => x.format(DAY_MONTH, at(2025, 5, 21))],
  ['scheduleChipLabel', 'two days back', () => '2025-05-12', (x) => x.format(DAY_MONTH, at(2025, 5, 12))],
  ['scheduleChipLabel', 'four days back', () => '2025-05-10', (x) => x.format(DAY_MONTH, at(2025, 5, 10))],
  [
    'scheduleChipLabel',
    'next year, with it',
    () => '2026-01-05',
    (x) => x.format(DAY_MONTH_YEAR, at(2026, 1, 5)),
  ],
  ['scheduleChipLabel', 'an unreadable value', () => '2025-13-45x', () => ''],
  [
    'momentLabel',
    'tomorrow morning',
    () => '2025-05-15T09:00',
    (x) => x.moment(x.word('datetime.tomorrow'), at(2025, 5, 15, 9)),
  ],
  [
    'momentLabel',
    'earlier today',
    () => '2025-05-14T08:00',
    (x) => x.moment(x.word('datetime.today'), at(2025, 5, 14, 8)),
  ],
  [
    'momentLabel',
    'yesterday evening',
    () => '2025-05-13T20:00',
    (x) => x.moment(x.word('datetime.yesterday'), at(2025, 5, 13, 20)),
  ],
  [
    'momentLabel',
    'Saturday evening, with the weekday',
    () => '2025-05-17T18:30',
    (x) => x.moment(x.capitalised(SHORT_WEEKDAY_DAY_MONTH, at(2025, 5, 17)), at(2025, 5, 17, 18, 30)),
  ],
  [
    'momentLabel',
    'a minute inside six days',
    () => '2025-05-20T10:29',
    (x) => x.moment(x.capitalised(SHORT_WEEKDAY_DAY_MONTH, at(2025, 5, 20)), at(2025, 5, 20, 10, 29)),
  ],
  [
    'momentLabel',
    'a minute past six days',
    () => '2025-05-20T10:31',
    (x) => x.moment(x.capitalised(DAY_MONTH, at(2025, 5, 20)), at(2025, 5, 20, 10, 31)),
  ],
  [
    'momentLabel',
    'five days back, with the weekday',
    () => '2025-05-09T11:00',
    (x) => x.moment(x.capitalised(SHORT_WEEKDAY_DAY_MONTH, at(2025, 5, 9)), at(2025, 5, 9, 11)),
  ],
  [
    'momentLabel',
    'another year, with it',
    () => '2024-05-25T09:00',
    (x) => x.moment(x.capitalised(DAY_MONTH_YEAR, at(2024, 5, 25)), at(2024, 5, 25, 9)),
  ],
  [
    'momentLabel',
    'an instant with an offset, in the local zone',
    () => '2025-05-15T07:00:00.000Z',
    (x) => x.moment(x.word('datetime.tomorrow'), new Date(Date.UTC(2025, 4, 15, 7))),
  ],
  ['momentLabel', 'an unreadable value', () => 'tomorrow', () => ''],
  ['momentLabel', 'an invalid time value', () => Number.NaN, () => ''],
  ['shortDate', 'an instant', () => '2025-05-16T07:05', (x) => x.format({}, at(2025, 5, 16, 7, 5))],
  ['shortDate', 'a date key', () => '2025-05-16', (x) => x.format({}, at(2025, 5, 16))],
  ['shortDate', 'an unreadable value', () => 'yesterday', () => ''],
];

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const AGE_CASES: ReadonlyArray<[string, number | string, TextKey, number?]> = [
  ['59 s', 59 * SECOND, 'datetime.justNow'],
  ['60 s', 60 * SECOND, 'datetime.minAgo', 1],
  ['59 min', 59 * MINUTE, 'datetime.minAgo', 59],
  ['60 min', 60 * MINUTE, 'datetime.hoursAgo', 1],
  ['23 h 59 min', 23 * HOUR + 59 * MINUTE, 'datetime.hoursAgo', 23],
  ['24 h', 24 * HOUR, 'datetime.daysAgo', 1],
  ['29 d', 29 * DAY, 'datetime.daysAgo', 29],
  ['30 d', 30 * DAY, 'datetime.monthsAgo', 1],
  ['364 d', 364 * DAY, 'datetime.monthsAgo', 12],
  ['365 d', 365 * DAY, 'datetime.yearsAgo', 1],
  ['730 d', 730 * DAY, 'datetime.yearsAgo', 2],
  ['one hour ahead', -HOUR, 'datetime.justNow'],
  ['an unreadable value', 'a while', 'datetime.justNow'],
];

const LABELS = { scheduleLabel, scheduleChipLabel, momentLabel } as const;

describe.each(['Europe/Berlin', 'America/Los_Angeles'])('in %s', (zone) => {
  describe.each<LocaleCode>(['en', 'ru'])('in %s', (code) => {
    const info = getLocaleInfo(code);
    const { t } = createTranslator(TEXT_TABLES, code);
    const x: Expect = {
      word: (key, n) => t(key, n === undefined ? undefined : { n }),
      format: (options, date) => new Intl.DateTimeFormat(info.intl, options).format(date),
      capitalised: (options, date) => {
        const text = new Intl.DateTimeFormat(info.intl, options).format(date);
        return text.charAt(0).toLocaleUpperCase(info.intl) + text.slice(1);
      },
      moment: (day, date) => `${day}, ${x.format(TIME, date)}`,
    };

    it.each(LABEL_CASES)('%s: %s', (label, _case, value, expected) => {
      process.env.TZ = zone;
      const now = at(2025, 5, 14, 10, 30);
      const actual = label === 'shortDate' ? shortDate(info, value()) : LABELS[label](info, t, value(), now);
      expect(actual).toBe(expected(x));
    });

    it.each(AGE_CASES)('timeAgo %s', (_case, age, key, n) => {
      process.env.TZ = zone;
      const now = at(2025, 5, 14, 10, 30).getTime();
      const value = typeof age === 'number' ? now - age : age;
      expect(timeAgo(t, value, now)).toBe(x.word(key, n));
      expect(timeAgo(t, typeof value === 'number' ? new Date(value).toISOString() : value, now)).toBe(
        x.word(key, n),
      );
    });
  });
});

describe('the label words and forms', () => {
  const normalised = (text: string) => text.replace(/[\u202f\u00a0]/g, ' ');
  const now = () => at(2025, 5, 14, 10, 30);

  it.each<[LocaleCode, string, string, string, string]>([
    ['en', 'Tomorrow, 09:00 AM', 'Sat, May 17, 06:30 PM', 'Friday', '1min ago'],
    ['ru', 'Завтра, 09:00', 'Сб, 17 мая, 18:30', 'Пятница', '1 мин назад'],
  ])('read as the product shows them in %s', (code, tomorrow, saturday, friday, minute) => {
    process.env.TZ = 'Europe/Berlin';
    const info = getLocaleInfo(code);
    const { t } = createTranslator(TEXT_TABLES, code);
    expect(normalised(momentLabel(info, t, '2025-05-15T09:00', now()))).toBe(tomorrow);
    expect(normalised(momentLabel(info, t, '2025-05-17T18:30', now()))).toBe(saturday);
    expect(scheduleChipLabel(info, t, '2025-05-16', now())).toBe(friday);
    expect(timeAgo(t, now().getTime() - MINUTE, now())).toBe(minute);
  });
});

describe('the calendar labels', () => {
  it.each<[LocaleCode, string, string, string, string]>([
    ['en', 'December 2026', 'MON', 'SUN', 'Wednesday, December 16, 2026'],
    ['ru', 'Декабрь 2026 г.', 'ПН', 'ВС', 'среда, 16 декабря 2026 г.'],
  ])('read in %s as a month calendar shows them', (code, title, monday, sunday, day) => {
    const info = getLocaleInfo(code);
    expect(monthTitle(info, 2026, 12)).toBe(title);
    const heads = weekdayHeads(info);
    expect([heads.length, heads[0], heads[6]]).toEqual([7, monday, sunday]);
    expect(fullDayName(info, '2026-12-16')).toBe(day);
  });

  it('names days again after the zone changed', () => {
    const info = getLocaleInfo('en');
    process.env.TZ = 'Pacific/Kiritimati';
    const east = fullDayName(info, '2026-03-01');
    process.env.TZ = 'Pacific/Pago_Pago';
    expect(fullDayName(info, '2026-03-01')).toBe(east);
    expect(fullDayName(info, '2026-03-02')).toBe('Monday, March 2, 2026');
  });
});
