import { describe, expect, it } from 'vitest';
import { hasIdForm, isStrictInstant, isValidPersonalReminder } from './reminderRules';

describe('isStrictInstant', () => {
  it.each([
    ['2025-03-01T10:00:00Z', true],
    ['2025-03-01T10:00:00.5Z', true],
    ['2025-03-01T10:00:00.123Z', true],
    ['2024-02-29T00:00:00Z', true],
    ['2025-02-29T00:00:00Z', false],
    ['2025-02-30T10:00:00.000Z', false],
    ['2025-03-01T24:00:00Z', false],
    ['2025-03-01T10:00:00.1234Z', false],
    ['2025-03-01T10:00:00+00:00', false],
    ['2025-03-01T10:00Z', false],
    ['2025-03-01 10:00:00Z', false],
    [1740823200000, false],
  ])('%j gives %s', (value, expected) => {
    expect(isStrictInstant(value)).toBe(expected);
  });
});

describe('hasIdForm', () => {
  it.each([
    ['01J0ABCDEF', true],
    ['item:01J0_series-1', true],
    ['a'.repeat(200), true],
    ['a'.repeat(201), false],
    ['', false],
    ['personal%3Au.1', false],
    ['white space', false],
    [42, false],
  ])('%j gives %s', (value, expected) => {
    expect(hasIdForm(value)).toBe(expected);
  });
});

describe('isValidPersonalReminder', () => {
  const valid = {
    id: 'r1',
    itemId: 'i1',
    scopeId: null,
    at: '2025-03-01T10:00:00.000Z',
    createdAt: '2025-02-01T10:00:00.000Z',
    updatedAt: '2025-02-01T10:00:00.000Z',
  };

  it.each<[string, Record<string, unknown>, boolean]>([
    ['the minimal record', {}, true],
    ['a shared scope', { scopeId: 'w1' }, true],
    [
      'every optional member',
      {
        anchor: 'dueAt',
        offsetMinutes: -5_256_000,
        deviceId: 'd-1',
        seriesReminderId: null,
        itemWorkspaceId: 'w:1',
        deletedAt: '2025-02-02T00:00:00Z',
      },
      true,
    ],
    ['an absent scope', { scopeId: undefined }, false],
    ['a scope outside the id form', { scopeId: 'w 1' }, false],
    ['a bad id', { id: 'r.1' }, false],
    ['no item id', { itemId: undefined }, false],
    ['an impossible at', { at: '2025-02-30T10:00:00Z' }, false],
    ['an unknown anchor', { anchor: 'startAt' }, false],
    ['an offset beyond ten years', { offsetMinutes: 5_256_001 }, false],
    ['an infinite offset', { offsetMinutes: Infinity }, false],
    ['an offset as text', { offsetMinutes: '5' }, false],
    ['a bad deletedAt', { deletedAt: 'yesterday' }, false],
    ['a bad device id', { deviceId: '' }, false],
    ['no createdAt', { createdAt: undefined }, false],
    ['a local-time updatedAt', { updatedAt: '2025-02-01T10:00:00' }, false],
  ])('%s', (_name, change, expected) => {
    expect(isValidPersonalReminder({ ...valid, ...change })).toBe(expected);
  });

  it('skips the creation and change times when asked', () => {
    expect(isValidPersonalReminder({ ...valid, createdAt: undefined, updatedAt: 'x' }, false)).toBe(true);
    expect(isValidPersonalReminder({ ...valid, at: 'x' }, false)).toBe(false);
  });

  it.each([[[]], [null], ['r1']])('refuses %j, which is not an object', (value) => {
    expect(isValidPersonalReminder(value)).toBe(false);
  });
});
