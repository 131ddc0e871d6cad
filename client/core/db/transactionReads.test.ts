import type { DBCore } from 'dexie';
import { afterEach, describe, expect, it } from 'vitest';
import { dropDatabase, uniqueDatabaseName } from '../testing/fixtures/databases';
import { makeItem } from '../testing/fixtures/rows';
import { LocalDatabase } from './localDatabase';

const opened: LocalDatabase[] = [];
afterEach(async () => {
  await Promise.all(opened.splice(0).map((db) => dropDatabase(db)));
});

/** A database and the number of rows its store hands out below the transaction's memory. */
function countedDatabase(): { db: LocalDatabase; storeReads: () => number } {
  const db = new LocalDatabase(uniqueDatabaseName('reads'));
  opened.push(db);
  let reads = 0;
  db.use({
    stack: 'dbcore',
    name: 'storeReads',
    level: 0,
    create: (down: DBCore) => ({
      ...down,
      table: (name) => {
        const table = down.table(name);
        return {
          ...table,
          get: (request) => {
            reads += 1;
            return table.get(request);
          },
          getMany: (request) => {
            reads += request.keys.length;
            return table.getMany(request);
          },
        };
      },
    }),
  });
  return { db, storeReads: () => reads };
}

describe('rows within one transaction', () => {
  it('are read from the store once, and again once written', async () => {
    const { db, storeReads } = countedDatabase();
    await db.items.bulkPut([makeItem('a', { title: 'one' }), makeItem('b', { title: 'two' })]);
    const seen = await db.transaction('rw', db.items, async () => {
      const first = await db.items.get('a');
      first!.title = 'changed by the reader';
      const again = await db.items.get('a');
      await db.items.put(makeItem('a', { title: 'written' }));
      const written = await db.items.get('a');
      await db.items.delete('b');
      const [a, b, c] = await db.items.bulkGet(['a', 'b', 'c']);
      return [again?.title, written?.title, a?.title, b, c];
    });
    expect(seen).toEqual(['one', 'written', 'written', undefined, undefined]);
    // Two reads of a, before and after its write, and c, which nothing in the transaction had named.
    expect(storeReads()).toBe(3);
  });

  it('are read again in the next transaction, which may follow writes of others', async () => {
    const { db, storeReads } = countedDatabase();
    await db.items.put(makeItem('a', { title: 'one' }));
    await db.transaction('r', db.items, () => db.items.get('a'));
    await db.items.put(makeItem('a', { title: 'two' }));
    const title = await db.transaction('r', db.items, async () => (await db.items.get('a'))?.title);
    expect([title, storeReads()]).toEqual(['two', 2]);
  });

  it('forget a table cleared in the transaction', async () => {
    const { db } = countedDatabase();
    await db.items.put(makeItem('a'));
    const after = await db.transaction('rw', db.items, async () => {
      await db.items.get('a');
      await db.items.clear();
      return db.items.get('a');
    });
    expect(after).toBeUndefined();
  });
});
