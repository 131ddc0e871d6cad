import { Temporal } from '@js-temporal/polyfill';
import { afterEach, describe, expect, it } from 'vitest';
import {
  addDaysToKey,
  dateKeyInZone,
  dateKeyToIso,
  dateKeyToLocalDate,
  dateKeyToZonedMidnight,
  isDateKey,
  localDateKey,
  toDateKey,
  zoneOffsetMs,
} from './dateKeys';

const originalZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalZone;
});

describe('isDateKey', () => {
  it.each([
    ['2025-02-30', true],
    ['0000-00-00', true],
    ['2025-2-3', false],
    ['2025-02-03T00:00', false],
    [20250203, false],
    [null, false],
  ])('%j gives %s', (value, expected) => {
    expect(isDateKey(value)).toBe(expected);
  });
});

describe('toDateKey (device zone Europe/Berlin)', () => {
  it.each([
    ['an absent value', undefined, undefined, null],
    ['null', null, undefined, null],
    ['the empty text', '', undefined, null],
    ['a word', 'tomorrow', undefined, null],
    ['a date-like word', 'March 1, 2025', undefined, null],
    ['an impossible date key, unchanged', '2025-02-30', undefined, '2025-02-30'],
    ['a date key with a zone, unchanged', '2025-03-01', 'Pacific/Kiritimati', '2025-03-01'],
    ['a local text without offset', '2025-03-01T23:30', undefined, '2025-03-01'],
    ['an instant read in the device zone', '2025-03-01T23:30:00.000Z', undefined, '2025-03-02'],
    ['02:00Z in a zone five hours behind', '2025-03-01T02:00:00.000Z', 'America/New_York', '2025-02-28'],
    ['02:00Z in a fixed zone five hours behind', '2025-03-01T02:00:00Z', 'Etc/GMT+5', '2025-02-28'],
    ['an offset text', '2025-03-01T01:00:00+03:00', 'UTC', '2025-02-28'],
    ['an unknown zone', '2025-03-01T02:00:00Z', 'Mars/Olympus', null],
    ['an unparsable date-time', '2025-13-45T99:00', undefined, null],
  ])('%s', (_name, value, zone, expected) => {
    expect(toDateKey(value, zone)).toBe(expected);
  });
});

describe('local calendar', () => {
  it.each(['Europe/Berlin', 'America/New_York', 'Australia/Lord_Howe', 'Pacific/Apia'])(
    'addDaysToKey crosses the spring change in %s without shifting the day',
    (zone) => {
      process.env.TZ = zone;
      expect(addDaysToKey('2025-03-29', 1)).toBe('2025-03-30');
      expect(addDaysToKey('2025-03-30', -1)).toBe('2025-03-29');
      expect(addDaysToKey('2025-03-09', 1)).toBe('2025-03-10');
      expect(addDaysToKey('2024-12-31', 60)).toBe('2025-03-01');
      expect(addDaysToKey('2025-03-01', -366)).toBe('2024-02-29');
    },
  );

  it('leaves a value that is not a date key unchanged', () => {
    expect(addDaysToKey('soon', 3)).toBe('soon');
  });

  it('reads local midnight, rolling impossible days over', () => {
    const midnight = dateKeyToLocalDate('2025-02-30');
    expect([
      midnight.getFullYear(),
      midnight.getMonth() + 1,
      midnight.getDate(),
      midnight.getHours(),
    ]).toEqual([2025, 3, 2, 0]);
    expect(dateKeyToIso('2025-03-01')).toBe('2025-02-28T23:00:00.000Z');
    expect(dateKeyToIso('2025-07-01')).toBe('2025-06-30T22:00:00.000Z');
    expect(dateKeyToIso('2025-07-01T10:00')).toBe('2025-07-01T10:00');
    expect(dateKeyToIso(42)).toBe(42);
  });

  it('gives the local day of an instant', () => {
    expect(localDateKey(new Date('2025-03-01T23:30:00.000Z'))).toBe('2025-03-02');
    expect(dateKeyInZone('2025-03-01T23:30:00.000Z', 'America/Los_Angeles')).toBe('2025-03-01');
  });
});

describe('dateKeyToZonedMidnight', () => {
  const cases: [string, string][] = [
    ['Europe/Berlin', '2025-03-30'],
    ['Europe/Berlin', '2025-10-26'],
    ['America/New_York', '2025-03-09'],
    ['America/New_York', '2025-11-02'],
    ['Australia/Sydney', '2025-04-06'],
    ['Australia/Sydney', '2025-10-05'],
    ['Australia/Lord_Howe', '2025-04-06'],
    ['Asia/Kolkata', '2025-03-30'],
    ['Pacific/Chatham', '2025-09-28'],
    ['America/Havana', '2025-03-09'],
    ['America/Santiago', '2025-09-07'],
    ['America/Asuncion', '2024-10-06'],
    ['Europe/London', '2025-03-30'],
    ['UTC', '2025-06-15'],
  ];

  it.each(cases)('%s on %s matches the start of the day', (zone, key) => {
    const expected = Temporal.PlainDate.from(key).toZonedDateTime({ timeZone: zone }).epochMilliseconds;
    expect(dateKeyToZonedMidnight(key, zone).getTime()).toBe(expected);
  });

  // The calendar oracle is slow on a loaded machine; this bound is no speed goal.
  it('agrees with the oracle over every day of a year in zones with changes', () => {
    for (const zone of [
      'Europe/Berlin',
      'America/New_York',
      'Australia/Lord_Howe',
      'America/Santiago',
      'America/Havana',
    ]) {
      let day = Temporal.PlainDate.from('2025-01-01');
      for (let i = 0; i < 365; i++, day = day.add({ days: 1 })) {
        const expected = day.toZonedDateTime({ timeZone: zone }).epochMilliseconds;
        expect(dateKeyToZonedMidnight(day.toString(), zone).getTime(), `${zone} ${day.toString()}`).toBe(
          expected,
        );
      }
    }
  }, 60_000);

  it('measures zone offsets in whole seconds', () => {
    expect(zoneOffsetMs(Date.parse('2025-07-01T12:00:00.999Z'), 'Europe/Berlin')).toBe(7_200_000);
    expect(zoneOffsetMs(Date.parse('2025-01-01T12:00:00Z'), 'Asia/Kolkata')).toBe(19_800_000);
  });
});
