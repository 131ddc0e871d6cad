import { Temporal } from '@js-temporal/polyfill';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { orderKeyBetween } from '../kernel/orderKeys';
import type { Item, RecurrenceRule } from '../model/records';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem, makeProject } from '../testing/fixtures/rows';
import {
  nextOccurrence,
  nextOccurrenceItem,
  nextSeriesDates,
  occurrenceId,
  occurrenceStepsAfter,
  resolveWallTime,
  shiftByLocalDays,
  withAnchorDefaults,
} from './recurrence';

const BERLIN = 'Europe/Berlin';

function series(n: number, anchor: string, rule: RecurrenceRule): (string | null)[] {
  return Array.from({ length: n }, (_, i) => nextOccurrence(anchor, rule, i + 1));
}

describe('nextOccurrence', () => {
  it.each<[string, string, RecurrenceRule, (string | null)[]]>([
    [
      'daily at 09:00 in Berlin keeps 09:00 across the spring change',
      '2025-03-29T08:00:00.000Z',
      { freq: 'daily', timeZone: BERLIN },
      ['2025-03-30T07:00:00.000Z', '2025-03-31T07:00:00.000Z'],
    ],
    [
      'daily at 02:30 in Berlin lands at 03:30 on the day the clocks go forward',
      '2025-03-29T01:30:00.000Z',
      { freq: 'daily', timeZone: BERLIN },
      ['2025-03-30T01:30:00.000Z', '2025-03-31T00:30:00.000Z'],
    ],
    [
      'daily at 02:30 in Berlin takes the first 02:30 on the day the clocks go back',
      '2025-10-25T00:30:00.000Z',
      { freq: 'daily', timeZone: BERLIN },
      ['2025-10-26T00:30:00.000Z', '2025-10-27T01:30:00.000Z'],
    ],
    [
      'a half-hour gap moves 02:15 to 02:45 (Lord Howe)',
      '2025-10-03T15:45:00.000Z',
      { freq: 'daily', timeZone: 'Australia/Lord_Howe' },
      ['2025-10-04T15:45:00.000Z', '2025-10-05T15:15:00.000Z'],
    ],
    [
      'the anchor milliseconds are kept',
      '2025-01-01T10:00:00.123Z',
      { freq: 'daily', interval: 3 },
      ['2025-01-04T10:00:00.123Z', '2025-01-07T10:00:00.123Z'],
    ],
    [
      'monthly on the 31st clamps to February and returns to the 31st',
      '2025-01-31T09:00:00.000Z',
      { freq: 'monthly' },
      ['2025-02-28T09:00:00.000Z', '2025-03-31T09:00:00.000Z', '2025-04-30T09:00:00.000Z'],
    ],
    [
      'monthly on the 31st gives the 29th in a leap February',
      '2024-01-31T09:00:00.000Z',
      { freq: 'monthly', timeZone: BERLIN },
      ['2024-02-29T09:00:00.000Z', '2024-03-31T08:00:00.000Z'],
    ],
    [
      'monthly with dayOfMonth uses it over the anchor day',
      '2025-01-10T09:00:00.000Z',
      { freq: 'monthly', dayOfMonth: 31 },
      ['2025-02-28T09:00:00.000Z', '2025-03-31T09:00:00.000Z'],
    ],
    [
      'monthly after completion ignores dayOfMonth',
      '2025-01-10T09:00:00.000Z',
      { freq: 'monthly', dayOfMonth: 31, mode: 'after-completion' },
      ['2025-02-10T09:00:00.000Z'],
    ],
    [
      'yearly on a month later than the anchor starts in the next year',
      '2025-01-10T09:00:00.000Z',
      { freq: 'yearly', monthOfYear: 6, dayOfMonth: 15 },
      ['2026-06-15T09:00:00.000Z', '2027-06-15T09:00:00.000Z'],
    ],
    [
      'yearly on 29 February clamps in common years',
      '2024-02-29T09:00:00.000Z',
      { freq: 'yearly', interval: 2 },
      ['2026-02-28T09:00:00.000Z', '2028-02-29T09:00:00.000Z'],
    ],
    [
      'weekly on Monday and Friday from a Wednesday',
      '2025-01-08T10:00:00.000Z',
      { freq: 'weekly', weekdays: [5, 1, 5] },
      ['2025-01-10T10:00:00.000Z', '2025-01-13T10:00:00.000Z', '2025-01-17T10:00:00.000Z'],
    ],
    [
      'weekly on Monday and Friday every second week',
      '2025-01-08T10:00:00.000Z',
      { freq: 'weekly', weekdays: [1, 5], interval: 2 },
      ['2025-01-10T10:00:00.000Z', '2025-01-20T10:00:00.000Z', '2025-01-24T10:00:00.000Z'],
    ],
    [
      'weekly on weekdays that are all before the anchor day in its week',
      '2025-01-09T10:00:00.000Z',
      { freq: 'weekly', weekdays: [2, 3] },
      ['2025-01-14T10:00:00.000Z', '2025-01-15T10:00:00.000Z', '2025-01-21T10:00:00.000Z'],
    ],
    [
      'weekly after completion ignores its weekdays, even invalid ones',
      '2025-01-08T10:00:00.000Z',
      { freq: 'weekly', weekdays: [0, 8], mode: 'after-completion' },
      ['2025-01-15T10:00:00.000Z', '2025-01-22T10:00:00.000Z'],
    ],
    [
      'an occurrence exactly at until still counts',
      '2025-01-01T10:00:00.000Z',
      { freq: 'daily', until: '2025-01-03T10:00:00.000Z' },
      ['2025-01-02T10:00:00.000Z', '2025-01-03T10:00:00.000Z', null],
    ],
    [
      'until one millisecond before the occurrence ends the series',
      '2025-01-01T10:00:00.000Z',
      { freq: 'daily', until: '2025-01-02T09:59:59.999Z' },
      [null],
    ],
    [
      'an until that does not parse ends the series',
      '2025-01-01T10:00:00.000Z',
      { freq: 'daily', until: 'soon' },
      [null],
    ],
  ])('%s', (_name, anchor, rule, expected) => {
    expect(series(expected.length, anchor, rule)).toEqual(expected);
  });

  const anchor = '2025-01-08T10:00:00.000Z';
  it.each<[string, string, RecurrenceRule, number, string]>([
    ['interval 0 before a bad anchor', 'x', { freq: 'daily', interval: 0 }, 1, 'Invalid recurrence interval'],
    ['a fractional interval', anchor, { freq: 'daily', interval: 1.5 }, 1, 'Invalid recurrence interval'],
    ['steps 0', anchor, { freq: 'daily' }, 0, 'Invalid recurrence interval'],
    ['a bad anchor before a bad day', 'x', { freq: 'daily', dayOfMonth: 40 }, 1, 'Invalid recurrence'],
    ['interval over the limit', anchor, { freq: 'daily', interval: 100_000_001 }, 1, 'Invalid recurrence'],
    [
      'interval times steps over the limit',
      anchor,
      { freq: 'daily', interval: 50_000_001 },
      2,
      'Invalid recurrence',
    ],
    [
      'a null dayOfMonth before a bad month',
      anchor,
      { freq: 'yearly', dayOfMonth: null as unknown as number, monthOfYear: 13 },
      1,
      'Invalid recurrence day',
    ],
    ['dayOfMonth 32', anchor, { freq: 'monthly', dayOfMonth: 32 }, 1, 'Invalid recurrence day'],
    [
      'monthOfYear 0 before a bad frequency',
      anchor,
      { freq: 'hourly' as 'daily', monthOfYear: 0 },
      1,
      'Invalid recurrence month',
    ],
    ['weekday 0', anchor, { freq: 'weekly', weekdays: [1, 0] }, 1, 'Invalid recurrence weekdays'],
    ['weekday 8', anchor, { freq: 'weekly', weekdays: [8] }, 1, 'Invalid recurrence weekdays'],
    ['an unknown frequency', anchor, { freq: 'hourly' as 'daily' }, 1, 'Invalid recurrence frequency'],
  ])('fails for %s', (_name, from, rule, n, message) => {
    expect(() => nextOccurrence(from, rule, n)).toThrow(new Error(message));
  });

  it('accepts interval times steps of exactly 100,000,000', () => {
    const rule: RecurrenceRule = { freq: 'weekly', weekdays: [1, 5], interval: 50_000_000 };
    expect(nextOccurrence(anchor, rule, 1)).toBe('2025-01-10T10:00:00.000Z');
    expect(() => nextOccurrence(anchor, rule, 2)).not.toThrow('Invalid recurrence');
  });

  it('raises the platform error for an unknown zone', () => {
    expect(() => nextOccurrence(anchor, { freq: 'daily', timeZone: 'Mars/Olympus' })).toThrow(RangeError);
  });
});

describe('resolveWallTime', () => {
  const zones = ['Europe/Berlin', 'America/New_York', 'Australia/Lord_Howe', 'Pacific/Apia', 'Asia/Kolkata'];

  it('agrees with the calendar oracle, earlier in overlaps and later in gaps', () => {
    fc.assert(
      fc.property(
        fc.constantFrom(...zones),
        fc.date({
          min: new Date('2010-01-01T00:00:00Z'),
          max: new Date('2035-12-31T00:00:00Z'),
          noInvalidDate: true,
        }),
        fc.integer({ min: 0, max: 23 }),
        fc.integer({ min: 0, max: 59 }),
        (zone, day, hour, minute) => {
          const wall = {
            year: day.getUTCFullYear(),
            month: day.getUTCMonth() + 1,
            day: day.getUTCDate(),
            hour,
            minute,
            second: 0,
          };
          const expected = Temporal.PlainDateTime.from(wall).toZonedDateTime(zone, {
            disambiguation: 'compatible',
          }).epochMilliseconds;
          expect(resolveWallTime(wall, zone)).toBe(expected);
        },
      ),
      { numRuns: 300 },
    );
  });
});

describe('withAnchorDefaults', () => {
  it.each<[string, RecurrenceRule, RecurrenceRule]>([
    [
      'monthly gets the anchor day in its zone',
      { freq: 'monthly', timeZone: BERLIN },
      { freq: 'monthly', timeZone: BERLIN, dayOfMonth: 1 },
    ],
    ['monthly keeps its own day', { freq: 'monthly', dayOfMonth: 15 }, { freq: 'monthly', dayOfMonth: 15 }],
    ['yearly gets day and month', { freq: 'yearly' }, { freq: 'yearly', dayOfMonth: 31, monthOfYear: 12 }],
    [
      'after-completion stays',
      { freq: 'monthly', mode: 'after-completion' },
      { freq: 'monthly', mode: 'after-completion' },
    ],
    ['weekly stays', { freq: 'weekly' }, { freq: 'weekly' }],
  ])('%s', (_name, rule, expected) => {
    expect(withAnchorDefaults('2024-12-31T23:30:00.000Z', rule)).toEqual(expected);
  });
});

describe('occurrenceStepsAfter', () => {
  it.each<[string, string, RecurrenceRule]>([
    ['daily, 50 years back', '1975-06-01T07:00:00.000Z', { freq: 'daily', timeZone: BERLIN }],
    ['every third day, 10 years back', '2015-03-01T07:00:00.000Z', { freq: 'daily', interval: 3 }],
    [
      'weekly on three days, 10 years back',
      '2015-03-04T07:00:00.000Z',
      { freq: 'weekly', weekdays: [1, 3, 6], timeZone: BERLIN },
    ],
    ['monthly on the 31st, 50 years back', '1975-01-31T07:00:00.000Z', { freq: 'monthly', dayOfMonth: 31 }],
    ['yearly, 1 year back', '2024-03-08T12:00:00.000Z', { freq: 'yearly', dayOfMonth: 8, monthOfYear: 3 }],
  ])('finds the first occurrence after the instant: %s', (_name, anchor, rule) => {
    const after = '2025-03-08T12:00:00.000Z';
    const steps = occurrenceStepsAfter(anchor, rule, after);
    expect(Date.parse(nextOccurrence(anchor, rule, steps) ?? '')).toBeGreaterThan(Date.parse(after));
    if (steps > 1) {
      expect(Date.parse(nextOccurrence(anchor, rule, steps - 1) ?? '')).toBeLessThanOrEqual(
        Date.parse(after),
      );
    }
  });

  it('walks on to the count whose occurrence ends the series', () => {
    const rule: RecurrenceRule = { freq: 'daily', until: '2025-01-03T10:00:00.000Z' };
    expect(occurrenceStepsAfter('2025-01-01T10:00:00.000Z', rule, '2025-01-03T12:00:00.000Z')).toBe(3);
  });
});

describe('shiftByLocalDays', () => {
  it('keeps the day distance and the wall time across a change', () => {
    // 18:00 on the day after the anchor, moved with an anchor from Friday to Sunday in Berlin.
    expect(
      shiftByLocalDays(
        '2025-03-28T08:00:00.000Z',
        '2025-03-29T17:00:00.000Z',
        '2025-03-30T07:00:00.000Z',
        BERLIN,
      ),
    ).toBe('2025-03-31T16:00:00.000Z');
  });

  it('raises the platform error for a time that does not parse', () => {
    expect(() => shiftByLocalDays('2025-03-28T08:00:00.000Z', 'never', '2025-03-30T07:00:00.000Z')).toThrow(
      RangeError,
    );
  });
});

describe('nextSeriesDates', () => {
  function repeating(extra: Partial<Item>, rule: RecurrenceRule): Item {
    return makeItem('i1', { recurrence: rule, ...extra });
  }

  it.each<
    [string, Partial<Item>, RecurrenceRule, string, { scheduledFor: string | null; dueAt: string | null }]
  >([
    [
      'a daily series completed five days late continues on the day after the completion day',
      { scheduledFor: '2025-03-03' },
      { freq: 'daily', timeZone: BERLIN },
      '2025-03-08T09:00:00.000Z',
      { scheduledFor: '2025-03-09', dueAt: null },
    ],
    [
      'an after-completion weekly rule completed on a Thursday gives the next Thursday',
      { scheduledFor: '2025-03-03' },
      { freq: 'weekly', mode: 'after-completion', timeZone: BERLIN },
      '2025-03-06T15:00:00.000Z',
      { scheduledFor: '2025-03-13', dueAt: null },
    ],
    [
      'a due two days after the date keeps its distance and wall time across the spring change',
      { scheduledFor: '2025-03-28', dueAt: '2025-03-30T16:00:00.000Z' },
      { freq: 'daily', timeZone: BERLIN },
      '2025-03-28T12:00:00.000Z',
      { scheduledFor: '2025-03-29', dueAt: '2025-03-31T16:00:00.000Z' },
    ],
    [
      'a due alone moves by the rule from the due',
      { dueAt: '2025-03-03T16:00:00.000Z' },
      { freq: 'weekly', timeZone: BERLIN },
      '2025-03-20T10:00:00.000Z',
      { scheduledFor: null, dueAt: '2025-03-24T16:00:00.000Z' },
    ],
    [
      'an undated item is scheduled on the first occurrence after the completion',
      {},
      { freq: 'weekly', weekdays: [1, 5], timeZone: BERLIN },
      '2025-01-08T10:00:00.000Z',
      { scheduledFor: '2025-01-10', dueAt: null },
    ],
    [
      'a rule without zone reads the date in the device zone',
      { scheduledFor: '2025-03-03' },
      { freq: 'daily' },
      '2025-03-03T08:00:00.000Z',
      { scheduledFor: '2025-03-04', dueAt: null },
    ],
  ])('%s', (_name, extra, rule, completedAt, expected) => {
    expect(nextSeriesDates(repeating(extra, rule), completedAt)).toMatchObject(expected);
  });

  it('stores the anchor day on a monthly series, so the 31st survives February', () => {
    const rule: RecurrenceRule = { freq: 'monthly', timeZone: BERLIN };
    const first = nextSeriesDates(
      repeating({ scheduledFor: '2025-01-31' }, rule),
      '2025-01-31T12:00:00.000Z',
    );
    expect(first).toMatchObject({ scheduledFor: '2025-02-28', rule: { dayOfMonth: 31 } });
    const second = nextSeriesDates(
      repeating({ scheduledFor: first?.scheduledFor ?? '' }, first?.rule ?? rule),
      '2025-02-28T12:00:00.000Z',
    );
    expect(second).toMatchObject({ scheduledFor: '2025-03-31', rule: { dayOfMonth: 31 } });
  });

  it.each<[string, Partial<Item>]>([
    ['a dated series', { scheduledFor: '2025-01-01' }],
    ['a series with only a due', { dueAt: '2025-01-01T10:00:00.000Z' }],
    ['an undated series', {}],
  ])('ends %s after until', (_name, extra) => {
    const rule: RecurrenceRule = { freq: 'daily', timeZone: BERLIN, until: '2025-01-02T00:00:00.000Z' };
    expect(nextSeriesDates(repeating(extra, rule), '2025-01-05T10:00:00.000Z')).toBeNull();
  });

  it('is null without a recurrence', () => {
    expect(nextSeriesDates(makeItem('i1', { recurrence: null }), '2025-01-05T10:00:00.000Z')).toBeNull();
  });
});

describe('occurrenceId', () => {
  // Computed with Python's hashlib: SHA-256 of "quoma-occurrence-v1:" + key, first 16 bytes, 26 base32 digits.
  it.each([
    ['item-1', '4X046XTCNSP98FZ5RQM5HSPGEQ'],
    ['01JABCDEF0123456789XYZABCD', '2168Y3XWYCXHT48VKX42C6DPBR'],
    ['4X046XTCNSP98FZ5RQM5HSPGEQ:rem-1', '4KFKD4DHN6VEEERCZ23C48PYH6'],
    ['задача', '3HK0V8HCM4H91ZEFRS2392MFKP'],
  ])('derives the id of %s', (key, expected) => {
    expect(occurrenceId(key)).toBe(expected);
  });

  it('gives 26 digits of the ULID alphabet, the first 0 to 7', () => {
    fc.assert(
      fc.property(fc.string(), (key) => {
        expect(occurrenceId(key)).toMatch(/^[0-7][0-9A-HJKMNP-TV-Z]{25}$/);
      }),
    );
  });
});

describe('nextOccurrenceItem', () => {
  const engine = useTestEngines();

  it('copies the completed item with derived ids, the next dates, the first state and an appended order', async () => {
    const made = engine();
    const { ctx, clock } = made;
    await ctx.projects.put(
      makeProject('p1', { workflowId: 'linear', deletedAt: '2025-01-01T09:00:00.000Z' }),
    );
    await ctx.items.put(makeItem('sibling', { projectId: 'p1', order: 'k' }));
    const completed = makeItem('i1', {
      projectId: 'p1',
      headingId: 'h1',
      tags: ['home'],
      order: 'c',
      state: 'done',
      completedAt: '2025-03-03T10:00:00.000Z',
      scheduledFor: '2025-03-03',
      recurrence: { freq: 'daily', timeZone: BERLIN },
      reminders: [
        { id: 'r1', at: '2025-03-03T08:00:00.000Z' },
        { id: 'r2', at: '2025-03-04T17:30:00.000Z', seriesReminderId: 'series-r2' },
      ],
    });
    await ctx.items.put(completed);
    const next = await nextOccurrenceItem(made, completed);
    const id = occurrenceId('i1');
    expect(next).toEqual({
      ...withoutCompletion(completed),
      id,
      recurrenceParentId: 'i1',
      state: 'backlog',
      order: orderKeyBetween('k', null),
      scheduledFor: '2025-03-04',
      createdAt: clock.nowIso(),
      updatedAt: clock.nowIso(),
      reminders: [
        { id: occurrenceId(`${id}:r1`), seriesReminderId: 'r1', at: '2025-03-04T08:00:00.000Z' },
        {
          id: occurrenceId(`${id}:series-r2`),
          seriesReminderId: 'series-r2',
          at: '2025-03-05T17:30:00.000Z',
        },
      ],
    });
  });

  it.each<[string, Partial<Item> | undefined, boolean]>([
    ['makes one when no row has the id', undefined, true],
    ['makes none when a live row has the id', {}, false],
    [
      'makes none when the user deleted it',
      { deletedAt: '2025-01-01T09:00:00.000Z', deletionGroup: 'g1' },
      false,
    ],
    ['makes one again when an undo withdrew it', { deletedAt: '2025-01-01T09:00:00.000Z' }, true],
  ])('%s', async (_name, stored, expected) => {
    const made = engine();
    const completed = makeItem('i1', {
      completedAt: '2025-03-03T10:00:00.000Z',
      recurrence: { freq: 'daily', timeZone: BERLIN },
    });
    if (stored !== undefined) await made.ctx.items.put(makeItem(occurrenceId('i1'), stored));
    expect((await nextOccurrenceItem(made, completed)) !== undefined).toBe(expected);
  });
});

function withoutCompletion(item: Item): Item {
  const open = { ...item };
  delete open.completedAt;
  return open;
}
