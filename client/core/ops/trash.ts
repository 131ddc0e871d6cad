/**
 * What the Trash lists: the newest deleted rows of each table that holds
 * user-visible records, read through the `deletedAt` index, and how many
 * items each deletion group took with it.
 */

import type { AppEngine } from '../engine/engine';
import type { SyncedRow } from '../model/records';

/** The tables the Trash reads, in the order their rows are listed before sorting. */
export const TRASH_TABLES = Object.freeze([
  'items',
  'projects',
  'headings',
  'areas',
  'attachments',
  'comments',
] as const);
export type TrashTableName = (typeof TRASH_TABLES)[number];

export interface DeletedRow {
  table: TrashTableName;
  row: SyncedRow;
}

export interface DeletedRows {
  /** Up to `limit` rows per table, newest deletion first within a table, tables in `TRASH_TABLES` order. */
  rows: DeletedRow[];
  /** Some table holds more deleted rows than the limit. */
  hasMore: boolean;
  /**
   * Per deletion group among the rows: the items of the whole table deleted
   * in that group at the deletion time of the group's first listed row.
   */
  groupItems: ReadonlyMap<string, number>;
}

/** The deleted rows of every Trash table, at most `limit` per table, with the item counts of their groups. */
export async function readDeletedRows(engine: AppEngine, limit: number): Promise<DeletedRows> {
  const { db } = engine.ctx;
  // One read transaction with every request issued at once: the tables and the group counts are
  // read side by side instead of one round trip after another.
  return db.transaction('r', [...TRASH_TABLES], async () => {
    const found = await Promise.all(
      TRASH_TABLES.map((table) =>
        db
          .table<SyncedRow, string>(table)
          .where('deletedAt')
          .above('')
          .reverse()
          .limit(limit + 1)
          .toArray(),
      ),
    );
    const rows: DeletedRow[] = [];
    let hasMore = false;
    found.forEach((tableRows, index) => {
      const table = TRASH_TABLES[index]!;
      if (tableRows.length > limit) hasMore = true;
      for (const row of tableRows.slice(0, limit)) rows.push({ table, row });
    });
    const groupTimes = new Map<string, string>();
    for (const { row } of rows) {
      const group = row.deletionGroup;
      if (
        typeof group === 'string' &&
        group !== '' &&
        !groupTimes.has(group) &&
        typeof row.deletedAt === 'string'
      )
        groupTimes.set(group, row.deletedAt);
    }
    const counts = await Promise.all(
      [...groupTimes].map(async ([group, deletedAt]) => {
        const count = await db
          .table<SyncedRow, string>('items')
          .where('deletedAt')
          .equals(deletedAt)
          .filter((row) => row.deletionGroup === group)
          .count();
        return [group, count] as const;
      }),
    );
    return { rows, hasMore, groupItems: new Map(counts) };
  });
}
