/**
 * A screen's view options over 10,000 items: sorted by title, by priority and by due day, each
 * grouped by place (loose, projects, areas). The goal is under 15 ms for each.
 */
import { bench, describe } from 'vitest';
import { applyListView } from './applyListView';
import type { ListItem, ListSort } from './types';

const PRIORITIES = ['urgent', 'high', 'normal', 'low', undefined] as const;
const WORDS = ['plan', 'Review', 'écrire', 'call', 'Отчёт', 'buy', 'fix', 'draft', 'ship', 'read'];

const items = Array.from({ length: 10_000 }, (_, index) => {
  const day =
    index % 3 === 0
      ? null
      : `2026-${String(1 + (index % 12)).padStart(2, '0')}-${String(1 + (index % 28)).padStart(2, '0')}`;
  const item: ListItem & { id: string } = {
    id: `i${index}`,
    type: index % 9 === 0 ? 'idea' : 'task',
    title: `${WORDS[index % WORDS.length]} ${WORDS[(index * 7) % WORDS.length]} ${index}`,
    state: 'open',
    order: `a${String((index * 7919) % 10_000).padStart(5, '0')}`,
    projectId: index % 4 === 0 ? null : `p${index % 40}`,
    areaId: index % 5 === 0 ? `a${index % 6}` : null,
    headingId: null,
    createdAt: new Date(Date.UTC(2026, 0, 1) + index * 60_000).toISOString(),
    scheduledFor: day,
  };
  const priority = PRIORITIES[index % PRIORITIES.length];
  if (priority) item.priority = priority;
  return item;
});

describe('applyListView, 10,000 items grouped by place', () => {
  for (const sort of ['title', 'priority', 'due'] satisfies ListSort[]) {
    bench(`sorted by ${sort}`, () => {
      const groups = applyListView(
        items,
        { filterType: null, filterPriority: null, sort, groupBy: 'place' },
        undefined,
        'en',
      );
      if (groups.reduce((sum, group) => sum + group.items.length, 0) !== items.length)
        throw new Error('an item was lost');
    });
  }
});
