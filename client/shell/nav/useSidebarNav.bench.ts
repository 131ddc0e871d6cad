/**
 * The sidebar's Today and Inbox counts over a long-used database: one pass over 10,000 and 50,000
 * items of every kind (dated, due, evening, someday, done, in projects and areas, subtasks).
 */
import { bench, describe } from 'vitest';
import type { Item } from '@core';
import { makeItem } from '@core/testing';
import { countSections } from './useSidebarNav';

function sampleItems(count: number): Item[] {
  return Array.from({ length: count }, (_, i) => {
    const day = `2025-03-${String((i % 28) + 1).padStart(2, '0')}`;
    const extra: Partial<Item> = { order: `V${(i * 7919) % count}` };
    if (i % 5 === 0) extra.scheduledFor = day;
    if (i % 7 === 0) extra.dueAt = `${day}T12:00:00.000Z`;
    if (i % 11 === 0) extra.evening = true;
    if (i % 13 === 0) extra.someday = true;
    if (i % 4 === 0) extra.completedAt = `${day}T18:00:00.000Z`;
    if (i % 3 === 0) extra.projectId = `project-${i % 50}`;
    if (i % 9 === 0) extra.areaId = `area-${i % 10}`;
    if (i % 6 === 1) extra.parentId = `item-${String(i - 1).padStart(6, '0')}`;
    return makeItem(`item-${String(i).padStart(6, '0')}`, extra);
  });
}

const now = new Date('2025-03-15T10:00:00.000Z');

describe.each([10_000, 50_000])('sidebar counts over %i items', (count) => {
  const items = sampleItems(count);
  bench('countSections', () => {
    const counts = countSections(items, now);
    if (counts.today + counts.inbox === 0) throw new Error('nothing was counted');
  });
});
