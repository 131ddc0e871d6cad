import { bench, describe } from 'vitest';
import { addDaysToKey, localDateKey, type Item } from '@core';
import { makeItem } from '@core/testing';
import { todaySections } from './todaySections';

const now = new Date();
const today = localDateKey(now);
const completedToday = now.toISOString();
const make = (prefix: string, count: number, fields: (index: number) => Partial<Item>) =>
  Array.from({ length: count }, (_, index) =>
    makeItem(`${prefix}-${index}`, { order: `a${index}`, ...fields(index) }),
  );

// 10,000 items in the store's day lists, as the store hands them over.
const overdue = make('late', 3_000, () => ({ scheduledFor: addDaysToKey(today, -2) }));
const evening = make('eve', 1_000, (index) => ({
  scheduledFor: index % 2 ? today : addDaysToKey(today, -1),
  evening: true,
}));
const plain = make('day', 3_000, (index) => ({ scheduledFor: today, type: index % 5 ? 'task' : 'idea' }));
const lists = {
  overdue: [...overdue, ...evening.filter((item) => item.scheduledFor !== today)],
  today: [...overdue, ...evening, ...plain],
  evening,
  doneToday: make('done', 2_000, () => ({ completedAt: completedToday })),
};

describe('today', () => {
  bench('sections over 10,000 items (goal: under 5 ms)', () => {
    todaySections(lists);
  });
});
