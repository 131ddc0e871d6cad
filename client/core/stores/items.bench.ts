import { createPinia, setActivePinia } from 'pinia';
import { bench, describe } from 'vitest';
import { createEngine } from '../createEngine';
import { setEngine } from '../engine/engine';
import type { Item } from '../model/records';
import { createFakeClock } from '../testing/fakeClock';
import { readAllLists } from '../testing/fixtures/itemLists';
import { uniqueDatabaseName } from '../testing/fixtures/databases';
import { makeItem } from '../testing/fixtures/rows';
import { useItemsStore } from './items';

/** A mix of placements: dated, due, evening, someday, done, in projects and areas, subtasks. */
function sampleItems(count: number): Item[] {
  const rows: Item[] = [];
  for (let i = 0; i < count; i += 1) {
    const id = `item-${String(i).padStart(6, '0')}`;
    const day = `2025-03-${String((i % 28) + 1).padStart(2, '0')}`;
    const extra: Partial<Item> = { order: `V${(i * 7919) % count}` };
    if (i % 5 === 0) extra.scheduledFor = day;
    if (i % 7 === 0) extra.dueAt = `${day}T12:00:00.000Z`;
    if (i % 11 === 0) extra.evening = true;
    if (i % 13 === 0) extra.someday = true;
    if (i % 4 === 0) extra.completedAt = `${day}T18:00:00.000Z`;
    if (i % 3 === 0) extra.projectId = `project-${i % 50}`;
    if (i % 9 === 0) extra.areaId = `area-${i % 10}`;
    if (i % 6 === 1 && i > 0) extra.parentId = `item-${String(i - 1).padStart(6, '0')}`;
    rows.push(makeItem(id, extra));
  }
  return rows;
}

describe.each([10_000, 50_000])('items store derived lists over %i rows', (count) => {
  const rows = sampleItems(count);
  setEngine(
    createEngine({ dbName: uniqueDatabaseName('bench'), clock: createFakeClock('2025-03-15T10:00:00.000Z') }),
  );
  setActivePinia(createPinia());
  const store = useItemsStore();

  bench('replace the rows and recompute every list', () => {
    store.items = Object.freeze([...rows]);
    readAllLists(store);
  });
});
