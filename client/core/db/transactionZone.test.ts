import { Dexie } from 'dexie';
import { afterEach, describe, expect, it } from 'vitest';
import { dropDatabase, openTestDatabase } from '../testing/fixtures/databases';
import { makeItem } from '../testing/fixtures/rows';
import type { LocalDatabase } from './localDatabase';

const opened: LocalDatabase[] = [];
afterEach(async () => {
  await Promise.all(opened.splice(0).map((db) => dropDatabase(db)));
});

/** A step of the transaction's own code that awaits nothing of the database, as a command's build has. */
async function ownStep<T>(value: T): Promise<T> {
  return value;
}

/** Runs `start` after `depth` microtasks. */
function afterMicrotasks(depth: number, start: () => void): void {
  if (depth === 0) start();
  else queueMicrotask(() => afterMicrotasks(depth - 1, start));
}

/** Work of someone else on the database, outside the transaction. */
const BESIDE: [string, (db: LocalDatabase) => Promise<unknown>][] = [
  ['a read', (db) => db.items.get('b')],
  ['a bulk read', (db) => db.items.bulkGet(['b'])],
  ['a write', (db) => db.items.put(makeItem('b', { title: 'beside' }))],
  ['a read in a transaction of its own', (db) => db.transaction('r', db.items, () => db.items.get('b'))],
];

describe('a transaction with work beside it', () => {
  it.each(BESIDE)(
    'keeps its reads and writes in itself across awaits of its own code while %s runs',
    async (_, beside) => {
      const db = await openTestDatabase('zone');
      opened.push(db);
      await db.items.bulkPut([makeItem('a'), makeItem('b')]);
      // The work beside starts at each of the first microtasks of the transaction in turn.
      for (let depth = 0; depth < 8; depth += 1) {
        let besideDone: Promise<unknown> = Promise.resolve();
        afterMicrotasks(depth, () => (besideDone = beside(db)));
        const inTransaction: boolean[] = [];
        const title = `written at ${depth}`;
        await db.transaction('rw', db.tables, async (transaction) => {
          for (const first of [() => db.items.get('a'), () => db.items.put(makeItem('a'))]) {
            const value = await first();
            await ownStep(await ownStep(value));
            inTransaction.push(Dexie.currentTransaction === transaction);
          }
          const row = await db.items.get('a');
          await db.items.put(makeItem('a', { ...row, title }));
        });
        await besideDone;
        expect({ depth, inTransaction }).toEqual({ depth, inTransaction: [true, true] });
        expect((await db.items.get('a'))?.title).toBe(title);
      }
    },
  );
});
