/**
 * The raw IndexedDB references the paths are measured against in the same
 * run: single-row put transactions, bulk puts in pages of 500 and a getAll
 * of a table, over a database of their own so they leave the measured one
 * alone.
 */

import { dropDatabase, uniqueDatabaseName } from '../../../client/core/testing/fixtures/databases';
import { LocalDatabase } from '../../../client/core/index';
import { check, type Measurement, ms, timed } from './measure';
import { bulkWrite } from './seed';

export const REFERENCE_PAGE = 500;

/** Runs `body` over a database of its own, dropped afterwards. */
export async function withScratch<T>(body: (db: LocalDatabase) => Promise<T>): Promise<T> {
  const db = new LocalDatabase(uniqueDatabaseName('bench-reference'));
  try {
    await db.open();
    return await body(db);
  } finally {
    await dropDatabase(db);
  }
}

/** `rows` written one put transaction each. */
export function singlePuts<T extends { id: string }>(
  id: string,
  label: string,
  table: string,
  rows: readonly T[],
): Promise<Measurement> {
  return withScratch(async (db) => {
    const run = await timed(async () => {
      for (const row of rows) await db.table(table).put(row);
    });
    check(
      (await db.table(table).count()) === new Set(rows.map((row) => row.id)).size,
      'every reference row stored',
    );
    return ms(id, label, run.ms);
  });
}

/** `rows` written with bulkPut in pages of 500, one transaction each. */
export function pagedBulkPuts<T>(
  id: string,
  label: string,
  table: string,
  rows: readonly T[],
): Promise<Measurement> {
  return withScratch(async (db) => {
    const run = await timed(() => bulkWrite(db, table, rows, REFERENCE_PAGE));
    check((await db.table(table).count()) === rows.length, 'every reference row stored');
    return ms(id, label, run.ms);
  });
}

/** One raw IndexedDB getAll of the table of an open database (the median of `rounds`). */
export async function getAllOf(db: LocalDatabase, table: string, rounds: number): Promise<number> {
  const backend = db.backendDB();
  const samples: number[] = [];
  for (let round = 0; round < rounds; round += 1) {
    const run = await timed(
      () =>
        new Promise<unknown[]>((resolve, reject) => {
          const request = backend.transaction(table, 'readonly').objectStore(table).getAll();
          request.onsuccess = () => resolve(request.result as unknown[]);
          request.onerror = () => reject(request.error);
        }),
    );
    check(run.result.length > 0, 'the reference read rows');
    samples.push(run.ms);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)] as number;
}
