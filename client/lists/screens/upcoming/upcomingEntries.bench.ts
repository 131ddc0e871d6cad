import { bench, describe } from 'vitest';
import { addDaysToKey, localDateKey, type Item } from '@core';
import { makeItem } from '@core/testing';
import { UPCOMING_PAGE, upcomingDays } from './upcomingDays';
import { upcomingEntries } from './upcomingEntries';

const now = new Date();
const today = localDateKey(now);
// 10,000 items: half dated over the next 60 days, a quarter with deadlines, the rest undated.
const items: Item[] = Array.from({ length: 10_000 }, (_, index) =>
  makeItem(`item-${index}`, {
    order: `a${index}`,
    ...(index % 2 === 0 ? { scheduledFor: addDaysToKey(today, (index % 60) + 1) } : {}),
    ...(index % 4 === 1 ? { dueAt: new Date(now.getTime() + (index % 90) * 86_400_000).toISOString() } : {}),
  }),
);

describe('upcoming', () => {
  bench('entries and day sections over 10,000 items (goal: under 20 ms)', () => {
    upcomingDays(upcomingEntries(items, now), {
      now,
      filterDay: null,
      limit: UPCOMING_PAGE,
      locale: 'en',
      tomorrowLabel: 'Tomorrow',
    });
  });
});
