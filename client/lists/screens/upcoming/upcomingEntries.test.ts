import { describe, expect, it } from 'vitest';
import type { Item } from '@core';
import { makeItem } from '@core/testing';
import { upcomingEntries } from './upcomingEntries';

// Berlin time: 11:00 on Wednesday 2025-03-12.
const NOW = new Date('2025-03-12T10:00:00.000Z');

const linesOf = (items: Item[]) =>
  upcomingEntries(items, NOW).map((entry) => [entry.item.id, entry.day, entry.at, entry.deadline]);

describe('upcomingEntries', () => {
  it.each<[string, Partial<Item>, [string, string, boolean][]]>([
    [
      'tomorrow with a deadline tomorrow at 17:00 gives one deadline line at the deadline time',
      { scheduledFor: '2025-03-13', dueAt: '2025-03-13T16:00:00.000Z' },
      [['2025-03-13', '2025-03-13T16:00:00.000Z', true]],
    ],
    [
      'today with a deadline in three days gives only the deadline line',
      { scheduledFor: '2025-03-12', dueAt: '2025-03-15T09:00:00.000Z' },
      [['2025-03-15', '2025-03-15T09:00:00.000Z', true]],
    ],
    [
      'a start in two days and a deadline in five give two lines',
      { scheduledFor: '2025-03-14', dueAt: '2025-03-17T09:00:00.000Z' },
      [
        ['2025-03-14', '2025-03-14', false],
        ['2025-03-17', '2025-03-17T09:00:00.000Z', true],
      ],
    ],
    [
      'a start instant falls on its local day',
      { startAt: '2025-03-13T23:30:00.000Z' },
      [['2025-03-14', '2025-03-13T23:30:00.000Z', false]],
    ],
    ['someday with a future date is left out', { scheduledFor: '2025-03-14', someday: true }, []],
    ['completed is left out', { scheduledFor: '2025-03-14', completedAt: '2025-03-11T09:00:00.000Z' }, []],
    ['deleted is left out', { scheduledFor: '2025-03-14', deletedAt: '2025-03-11T09:00:00.000Z' }, []],
    [
      'an unreadable deadline is skipped',
      { scheduledFor: '2025-03-14', dueAt: 'soon' },
      [['2025-03-14', '2025-03-14', false]],
    ],
    ['yesterday is not upcoming', { scheduledFor: '2025-03-11' }, []],
  ])('%s', (_, fields, expected) => {
    expect(linesOf([makeItem('x', fields)])).toEqual(expected.map((line) => ['x', ...line]));
  });

  it('orders by day, then value, then order key under the locale collation', () => {
    const lines = linesOf([
      makeItem('upper', { scheduledFor: '2025-03-14', order: 'B' }),
      makeItem('lower', { scheduledFor: '2025-03-14', order: 'a' }),
      makeItem('later', { scheduledFor: '2025-03-13', dueAt: '2025-03-13T15:00:00.000Z', order: '0' }),
      makeItem('early', { dueAt: '2025-03-13T08:00:00.000Z', order: 'z' }),
    ]).map(([id]) => id);
    // By code points "B" would come before "a"; the locale comparison puts "a" first.
    expect(lines).toEqual(['early', 'later', 'lower', 'upper']);
  });
});
