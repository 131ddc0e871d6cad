import { describe, expect, it } from 'vitest';
import { useTestDatabases } from '../testing/fixtures/testDatabases';
import { makeItem } from '../testing/fixtures/rows';
import type { LocalDatabase } from './localDatabase';
import { writeTransaction } from './writeTransaction';

const database = useTestDatabases('write-transaction');

/** Two puts one after the other, as a repository's read and write are. */
function twoPuts(db: LocalDatabase, steps: string[]): Promise<void> {
  return writeTransaction(db, [db.items, 'syncOutbox'], async () => {
    await db.items.put(makeItem('a'));
    await db.items.put(makeItem('b'));
    steps.push('work');
  });
}

describe('a write inside the transaction of its caller', () => {
  it('leaves the requests of the caller free while it runs', async () => {
    const db = await database();
    const steps: string[] = [];
    await db.transaction('rw', db.tables, async () => {
      const work = twoPuts(db, steps);
      await db.items.put(makeItem('c'));
      steps.push('caller');
      await work;
    });
    // A transaction of its own would have held the caller's put back until it ended.
    expect(steps).toEqual(['caller', 'work']);
    expect(await db.items.count()).toBe(3);
  });

  it('is taken back with the transaction of its caller', async () => {
    const db = await database();
    await expect(
      db.transaction('rw', db.tables, async () => {
        await twoPuts(db, []);
        throw new Error('the caller fails after the write');
      }),
    ).rejects.toThrow('the caller fails after the write');
    expect(await db.items.count()).toBe(0);
  });

  it('runs in a transaction of its own outside one, all or nothing', async () => {
    const db = await database();
    await twoPuts(db, []);
    expect(await db.items.count()).toBe(2);
    await expect(
      writeTransaction(db, [db.items], async () => {
        await db.items.put(makeItem('c'));
        throw new Error('the write fails');
      }),
    ).rejects.toThrow('the write fails');
    expect(await db.items.get('c')).toBeUndefined();
  });

  it('is refused in a transaction that does not write its tables', async () => {
    const db = await database();
    await expect(db.transaction('rw', db.items, () => twoPuts(db, []))).rejects.toMatchObject({
      name: 'SubTransactionError',
    });
    await expect(db.transaction('r', db.tables, () => twoPuts(db, []))).rejects.toMatchObject({
      name: 'SubTransactionError',
    });
    expect(await db.items.count()).toBe(0);
  });
});
