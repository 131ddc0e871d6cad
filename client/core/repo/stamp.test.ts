import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { deepEqual } from '../util/json';
import { fieldTimeOf, mergeRows, stampRow, tieBreakValue, wellFormedValue } from './stamp';

const T0 = '2025-01-01T10:00:00.000Z';
const T1 = '2025-01-01T10:01:00.000Z';
const T5 = '2025-01-01T10:05:00.000Z';

type Row = Record<string, unknown>;
const stamp = (stored: Row | undefined, next: Row): Row => stampRow(stored, next);

describe('stampRow', () => {
  const stored: Row = {
    id: 'a',
    title: 'Old',
    note: 'n',
    updatedAt: T0,
    _fieldTimes: { id: T0, title: T0, updatedAt: T0 },
  };

  it('keeps the time of an identical write and times the members that had none', () => {
    const next = stamp(stored, { id: 'a', title: 'Old', note: 'n', updatedAt: T0 });
    expect(next).toEqual({ ...stored, _fieldTimes: { id: T0, title: T0, updatedAt: T0, note: T0 } });
  });

  it('moves a change that carries the stored time 1 ms ahead', () => {
    const next = stamp(stored, { id: 'a', title: 'New', note: 'n', updatedAt: T0 });
    expect(next.updatedAt).toBe('2025-01-01T10:00:00.001Z');
    expect(next._fieldTimes).toMatchObject({ title: '2025-01-01T10:00:00.001Z', id: T0 });
  });

  it('never goes back: an older write that changes nothing keeps the stored time', () => {
    const next = stamp(stored, {
      id: 'a',
      title: 'Old',
      note: 'n',
      updatedAt: '2024-12-31T00:00:00.000Z',
    });
    expect(next.updatedAt).toBe(T0);
  });

  it('takes a newer time as given and stamps only the changed members with it', () => {
    const next = stamp(stored, { id: 'a', title: 'New', note: 'n', updatedAt: T1 });
    expect(next._fieldTimes).toEqual({ id: T0, title: T1, updatedAt: T1, note: T1 });
  });

  it('leaves a row without updatedAt unchanged', () => {
    const row = { id: 'a', title: 'x', _fieldTimes: { title: T0 } };
    expect(stamp(stored, row)).toBe(row);
    expect(stamp(undefined, { id: 'a', updatedAt: 5 })).toEqual({ id: 'a', updatedAt: 5 });
  });

  it('times every member of a new row and replaces the field times it carried', () => {
    expect(stamp(undefined, { id: 'a', title: 't', updatedAt: T1, _fieldTimes: { title: T0 } })).toEqual({
      id: 'a',
      title: 't',
      updatedAt: T1,
      _fieldTimes: { id: T1, title: T1, updatedAt: T1 },
    });
  });

  it('times a dropped member, which then wins a merge against an older remote value', () => {
    const done = stamp(undefined, { id: 'a', completedAt: T0, updatedAt: T0 });
    const reopened = stamp(done, { id: 'a', updatedAt: T5 });
    expect(reopened).not.toHaveProperty('completedAt');
    expect(fieldTimeOf(reopened, 'completedAt')).toBe(T5);
    const remote = { id: 'a', completedAt: T1, updatedAt: T1, _fieldTimes: { completedAt: T1 } };
    expect(mergeRows(reopened, remote)).not.toHaveProperty('completedAt');
  });

  it('does not bump a stored time that does not parse, yet never stamps below it', () => {
    const next = stamp({ id: 'a', title: 'x', updatedAt: 'zzz' }, { id: 'a', title: 'y', updatedAt: T0 });
    expect(next.updatedAt).toBe('zzz');
  });

  it('stamps monotonically: never older, and strictly newer when something changed', () => {
    const time = fc.integer({ min: 0, max: 10_000 }).map((ms) => new Date(Date.parse(T0) + ms).toISOString());
    const row = fc.record({ title: fc.constantFrom('a', 'b'), done: fc.boolean(), updatedAt: time });
    fc.assert(
      fc.property(row, row, (before, after) => {
        const stored = stampRow(undefined, { id: 'x', ...before });
        const next = stampRow(stored, { id: 'x', ...after });
        const changed = before.title !== after.title || before.done !== after.done;
        expect(next.updatedAt >= stored.updatedAt).toBe(true);
        if (changed) expect(next.updatedAt > stored.updatedAt).toBe(true);
      }),
    );
  });
});

describe('well-formed texts', () => {
  const cut = 'cut 😀'.slice(0, 5);
  it.each<[string, Row, Row]>([
    ['a text cut after the high half of an emoji', { title: cut }, { title: 'cut \uFFFD' }],
    ['a low half without its high half', { title: 'x\uDE00y' }, { title: 'x\uFFFDy' }],
    ['two high halves in a row', { title: '\uD83D\uD83D\uDE00' }, { title: '\uFFFD😀' }],
    [
      'texts inside bodies and lists',
      { body: { a: [cut, 1, null] } },
      { body: { a: ['cut \uFFFD', 1, null] } },
    ],
    ['member names', { tags: { [cut]: true } }, { tags: { 'cut \uFFFD': true } }],
    ['whole emoji stay', { title: '😀 ok' }, { title: '😀 ok' }],
  ])('stamps %s as well-formed text', (_name, members, expected) => {
    const next = stamp(undefined, { id: 'w', ...members, updatedAt: T0 });
    expect(next).toMatchObject({ id: 'w', ...expected, updatedAt: T0 });
    expect(JSON.stringify(next)).not.toMatch(/\\ud[89a-f]/i);
  });

  it('sees a cut text and its replacement as the same stored value', () => {
    const stored = stamp(undefined, { id: 'w', title: cut, updatedAt: T0 });
    const again = stamp(stored, { id: 'w', title: cut, updatedAt: T0 });
    expect(again.updatedAt).toBe(T0);
    expect(again).toEqual(stored);
  });

  it('returns values without lone halves as they are', () => {
    const value = { a: ['x', { b: '😀' }] };
    expect(wellFormedValue(value)).toBe(value);
  });
});

describe('fieldTimeOf', () => {
  it.each<[string, Row, string, string]>([
    ['the recorded time', { title: 'x', updatedAt: T5, _fieldTimes: { title: T1 } }, 'title', T1],
    ['the row time for an untimed member', { title: 'x', updatedAt: T5, _fieldTimes: {} }, 'title', T5],
    ['the row time for a null member', { title: null, updatedAt: T5 }, 'title', T5],
    ['nothing for a missing member', { updatedAt: T5 }, 'title', ''],
    ['nothing without a text updatedAt', { title: 'x', updatedAt: 5 }, 'title', ''],
    [
      'the row time when the recorded one is no text',
      { title: 'x', updatedAt: T5, _fieldTimes: { title: 1 } },
      'title',
      T5,
    ],
    ['the removal time of a missing member', { updatedAt: T5, _fieldTimes: { title: T1 } }, 'title', T1],
  ])('gives %s', (_name, row, member, expected) => {
    expect(fieldTimeOf(row, member)).toBe(expected);
  });
});

describe('tieBreakValue', () => {
  it.each<[unknown, unknown, 'local' | 'other']>([
    ['Alpha', 'Beta', 'other'],
    ['Beta', 'Alpha', 'local'],
    [1, '1', 'local'],
    [null, undefined, 'local'],
    [{ a: 1 }, { a: 1 }, 'local'],
    [[2], [10], 'local'],
    [[10], [2], 'other'],
  ])('%j against %j keeps the %s value', (local, other, winner) => {
    expect(tieBreakValue(local, other)).toBe(winner === 'local' ? local : other);
  });
});

describe('mergeRows', () => {
  const local: Row = {
    id: 'a',
    title: 'Local title',
    note: 'Local note',
    updatedAt: T5,
    _fieldTimes: { id: T0, title: T0, note: T5, updatedAt: T5 },
  };
  const remote: Row = {
    id: 'a',
    title: 'Remote title',
    note: 'Remote note',
    tags: ['x'],
    updatedAt: T1,
    _fieldTimes: { id: T0, title: T1, note: T1, tags: T1, updatedAt: T1 },
  };

  it('decides every member by its own change time', () => {
    expect(mergeRows(local, remote)).toEqual({
      id: 'a',
      title: 'Remote title',
      note: 'Local note',
      tags: ['x'],
      updatedAt: T5,
      _fieldTimes: { id: T0, title: T1, note: T5, tags: T1, updatedAt: T5 },
    });
  });

  it.each<[string, Row, Row, Row]>([
    [
      'an exact tie goes to the greater JSON text',
      { id: 'a', title: 'Alpha', updatedAt: T0 },
      { id: 'a', title: 'Beta', updatedAt: T0 },
      { id: 'a', title: 'Beta', updatedAt: T0, _fieldTimes: { id: T0, title: T0, updatedAt: T0 } },
    ],
    [
      'a newer local removal wins',
      { id: 'a', updatedAt: T5, _fieldTimes: { id: T0, due: T5, updatedAt: T5 } },
      { id: 'a', due: '2025-02-01', updatedAt: T1 },
      { id: 'a', updatedAt: T5, _fieldTimes: { id: T1, due: T5, updatedAt: T5 } },
    ],
    [
      'on equal times a member only one row has is kept',
      { id: 'a', updatedAt: T0 },
      { id: 'a', extra: 1, updatedAt: T0 },
      { id: 'a', extra: 1, updatedAt: T0, _fieldTimes: { id: T0, extra: T0, updatedAt: T0 } },
    ],
    [
      'untimed rows record no times',
      { id: 'a', x: 1 },
      { id: 'a', x: 2 },
      { id: 'a', x: 2, _fieldTimes: {} },
    ],
    [
      'a removal both rows agree on keeps its time',
      { id: 'a', updatedAt: T5, _fieldTimes: { gone: T5 } },
      { id: 'a', updatedAt: T1, _fieldTimes: { gone: T1 } },
      { id: 'a', updatedAt: T5, _fieldTimes: { id: T5, gone: T5, updatedAt: T5 } },
    ],
  ])('%s', (_name, a, b, expected) => {
    expect(mergeRows(a, b)).toEqual(expected);
  });

  const time = fc.constantFrom(T0, T1, T5);
  const value = fc.oneof(
    fc.constantFrom(null, true, 0, 1, 'a', 'b'),
    fc.array(fc.integer({ min: 0, max: 3 }), { maxLength: 2 }),
  );
  const members = ['title', 'note', 'tags', 'done'];
  /** Rows as the stamp rule leaves them: every member and every removal timed, none after the row time. */
  const stampedRow = fc
    .tuple(
      fc.dictionary(fc.constantFrom(...members), fc.tuple(fc.option(value, { nil: undefined }), time)),
      time,
    )
    .map(([entries, rowTime]) => {
      const row: Row = { id: 'a' };
      const times: Record<string, string> = { id: T0 };
      let latest = rowTime;
      for (const [name, [v, t]] of Object.entries(entries)) {
        if (v !== undefined) row[name] = v;
        times[name] = t;
        if (t > latest) latest = t;
      }
      times.updatedAt = latest;
      return { ...row, updatedAt: latest, _fieldTimes: times };
    });

  it('is symmetric and idempotent', () => {
    fc.assert(
      fc.property(stampedRow, stampedRow, (a, b) => {
        const merged = mergeRows(a, b);
        expect(deepEqual(merged, mergeRows(b, a))).toBe(true);
        expect(deepEqual(mergeRows(merged, merged), merged)).toBe(true);
        expect(deepEqual(mergeRows(merged, b), merged)).toBe(true);
        expect(deepEqual(mergeRows(a, a), a)).toBe(true);
      }),
      { numRuns: 500 },
    );
  }, 30_000);
});
