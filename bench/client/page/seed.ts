/**
 * Rows for the benchmarks, written straight into the tables (no commands,
 * no tickets), so seeding stays cheap and only the measured path runs the
 * core's operations.
 */

import type { Dexie } from 'dexie';
import { type AppEngine, createEngine, type Item } from '../../../client/core/index';
import { dropDatabase, uniqueDatabaseName } from '../../../client/core/testing/fixtures/databases';
import { makeArea, makeItem, makeProject } from '../../../client/core/testing/fixtures/rows';

export const PROJECT_COUNT = 50;
export const AREA_COUNT = 10;

export function itemId(index: number): string {
  return `item-${String(index).padStart(6, '0')}`;
}

/** A mix of placements like a long-used database: dated, due, evening, someday, done, projects, areas, subtasks. */
export function mixedItem(index: number, extra: Partial<Item> = {}): Item {
  const day = `2025-03-${String((index % 28) + 1).padStart(2, '0')}`;
  const row: Partial<Item> = { order: `V${(index * 7919) % 100_003}` };
  if (index % 5 === 0) row.scheduledFor = day;
  if (index % 7 === 0) row.dueAt = `${day}T12:00:00.000Z`;
  if (index % 11 === 0) row.evening = true;
  if (index % 13 === 0) row.someday = true;
  if (index % 4 === 0) row.completedAt = `${day}T18:00:00.000Z`;
  if (index % 3 === 0) row.projectId = `project-${index % PROJECT_COUNT}`;
  if (index % 9 === 0) row.areaId = `area-${index % AREA_COUNT}`;
  if (index % 6 === 1) row.parentId = itemId(index - 1);
  return makeItem(itemId(index), { ...row, ...extra });
}

/** Writes the rows in slices, each slice one transaction. */
export async function bulkWrite<T>(
  db: Dexie,
  table: string,
  rows: readonly T[],
  slice = 5_000,
): Promise<void> {
  for (let start = 0; start < rows.length; start += slice) {
    await db.table(table).bulkPut(rows.slice(start, start + slice));
  }
}

export function range<T>(count: number, make: (index: number) => T): T[] {
  return Array.from({ length: count }, (_, index) => make(index));
}

/** Projects and areas the mixed items point at, plus `count` items made by `make` (mixed items unless given). */
export async function seedMixedItems(
  db: Dexie,
  count: number,
  make: (index: number) => Item = mixedItem,
): Promise<void> {
  await bulkWrite(
    db,
    'areas',
    range(AREA_COUNT, (i) => makeArea(`area-${i}`)),
  );
  await bulkWrite(
    db,
    'projects',
    range(PROJECT_COUNT, (i) =>
      makeProject(`project-${i}`, { areaId: `area-${i % AREA_COUNT}`, someday: i % 17 === 0 }),
    ),
  );
  await bulkWrite(
    db,
    'items',
    range(count, make),
  );
}

/** A benchmark engine over a fresh database with the platform's Web Locks; `drop` deletes it. */
export interface BenchEngine extends AppEngine {
  drop(): Promise<void>;
}

export function benchEngine(prefix: string): BenchEngine {
  const engine = createEngine({ dbName: uniqueDatabaseName(`bench-${prefix}`) });
  return { ...engine, drop: () => dropDatabase(engine.ctx.db) };
}

/** Runs the body over a fresh engine and always deletes its database afterwards. */
export async function withEngine<T>(prefix: string, body: (engine: BenchEngine) => Promise<T>): Promise<T> {
  const engine = benchEngine(prefix);
  try {
    await engine.ctx.db.open();
    return await body(engine);
  } finally {
    await engine.drop();
  }
}
