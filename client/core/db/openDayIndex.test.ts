import { Dexie } from 'dexie';
import { afterEach, describe, expect, it } from 'vitest';
import { createRepositories } from '../repo/repositories';
import {
  createDatabaseAtVersion,
  dropDatabase,
  openTestDatabase,
  uniqueDatabaseName,
} from '../testing/fixtures/databases';
import { makeItem } from '../testing/fixtures/rows';
import type { Item } from '../model/records';
import { LocalDatabase } from './localDatabase';
import { OPEN_DAY, openDayBound, openDayOf } from './openDayIndex';

const opened: Dexie[] = [];
afterEach(async () => {
  for (const db of opened.splice(0)) await dropDatabase(db);
});

async function fresh(): Promise<LocalDatabase> {
  const db = await openTestDatabase('open-day');
  opened.push(db);
  return db;
}

/** The ids the index holds, with their keys, read from the store below the middleware. */
async function indexed(db: Dexie): Promise<Record<string, string>> {
  const idb = db.backendDB();
  type Entry = { key: IDBValidKey; primaryKey: IDBValidKey };
  const keys = await new Promise<Entry[]>((resolve, reject) => {
    const found: Entry[] = [];
    const request = idb.transaction('items').objectStore('items').index(OPEN_DAY).openKeyCursor();
    request.onsuccess = () => {
      const cursor = request.result;
      if (cursor === null) resolve(found);
      else {
        found.push({ key: cursor.key, primaryKey: cursor.primaryKey });
        cursor.continue();
      }
    };
    request.onerror = () => reject(request.error);
  });
  return Object.fromEntries(keys.map((entry) => [String(entry.primaryKey), String(entry.key)]));
}

describe('the key of an item in the index of open days', () => {
  it.each<[string, Partial<Item>, string | null]>([
    ['a scheduled day', { scheduledFor: '2025-03-12' }, '2025-03-12'],
    [
      'the earlier of start and deadline',
      { scheduledFor: '2025-03-12', dueAt: '2025-03-10T09:00:00.000Z' },
      '2025-03-10',
    ],
    ['a start instant, by the date of its text', { startAt: '2025-03-12T23:30:00-05:00' }, '2025-03-12'],
    [
      'a start instant beside a later scheduled day',
      { scheduledFor: '2025-04-01', startAt: '2025-03-01' },
      '2025-03-01',
    ],
    ['a deadline that does not begin with a date', { dueAt: 'next friday' }, ''],
    ['no date at all', {}, null],
    ['an empty deadline', { dueAt: '' }, null],
    ['completed', { scheduledFor: '2025-03-12', completedAt: '2025-03-12T08:00:00.000Z' }, null],
    ['deleted', { scheduledFor: '2025-03-12', deletedAt: '2025-03-12T08:00:00.000Z' }, null],
    ['an empty deletion mark, so live', { scheduledFor: '2025-03-12', deletedAt: '' }, '2025-03-12'],
    ['parked for some day', { scheduledFor: '2025-03-12', someday: true }, null],
  ])('%s', (_, fields, key) => {
    expect(openDayOf(makeItem('x', fields))).toBe(key);
  });

  it('is read up to two days past the local today', () => {
    expect(openDayBound('2025-03-12')).toBe('2025-03-14');
  });
});

describe('the index of open days', () => {
  it('is kept by every write and never seen by a reader', async () => {
    const db = await fresh();
    const repos = createRepositories(db);
    await repos.items.put(makeItem('repo', { scheduledFor: '2025-03-12' }));
    // Rows pulled by the sync or restored from a backup are put raw.
    await db.items.bulkPut([
      makeItem('raw', { dueAt: '2025-03-20T10:00:00.000Z' }),
      makeItem('undated'),
      makeItem('done', { scheduledFor: '2025-03-01', completedAt: '2025-03-02T10:00:00.000Z' }),
    ]);
    expect(await indexed(db)).toEqual({ repo: '2025-03-12', raw: '2025-03-20' });

    await db.items.update('raw', { completedAt: '2025-03-12T10:00:00.000Z' });
    await repos.items.put(makeItem('undated', { startAt: '2025-03-11T10:00:00.000Z' }));
    await db.items.update('repo', { scheduledFor: '2025-03-09' });
    expect(await indexed(db)).toEqual({ repo: '2025-03-09', undated: '2025-03-11' });

    const reads: unknown[] = [
      await db.items.get('repo'),
      ...(await db.items.bulkGet(['repo', 'undated'])),
      ...(await db.items.toArray()),
      ...(await db.items.where(OPEN_DAY).belowOrEqual('2025-12-31').toArray()),
      ...(await repos.items.all()),
    ];
    await db.items.each((row) => reads.push(row));
    await db.items.filter(() => true).each((row) => reads.push(row));
    expect(reads.length).toBeGreaterThan(10);
    for (const row of reads) expect(row).not.toHaveProperty(OPEN_DAY);
  });

  it('does not change the row its writer holds', async () => {
    const db = await fresh();
    const row = makeItem('held', { scheduledFor: '2025-03-12' });
    const copy = structuredClone(row);
    await db.items.put(row);
    expect(row).toEqual(copy);
    expect(await db.items.get('held')).toEqual(copy);
  });

  it('is built when a version-13 database upgrades, every row kept as it was', async () => {
    const name = uniqueDatabaseName('v13');
    const rows = [
      makeItem('a-late', { scheduledFor: '2025-03-01' }),
      makeItem('b-due', { dueAt: '2025-03-12T18:00:00.000Z', body: { type: 'doc', content: [] } }),
      makeItem('c-done', { scheduledFor: '2025-03-01', completedAt: '2025-03-12T06:00:00.000Z' }),
      makeItem('d-someday', { scheduledFor: '2025-03-01', someday: true }),
      makeItem('e-plain'),
    ];
    await createDatabaseAtVersion(name, 13, async (old) => {
      await old.table('items').bulkPut(rows);
      await old
        .table('syncOutbox')
        .put({ id: 'items:a-late', table: 'items', recordId: 'a-late', version: 'v' });
    });
    const db = new LocalDatabase(name);
    opened.push(db);
    await db.open();
    expect(db.verno).toBe(14);
    expect(await db.items.toArray()).toEqual(rows);
    expect(await indexed(db)).toEqual({ 'a-late': '2025-03-01', 'b-due': '2025-03-12' });
    expect(await db.items.where('completedAt').aboveOrEqual('2025-03-12').primaryKeys()).toEqual(['c-done']);
    expect(await db.syncOutbox.toArray()).toEqual([
      { id: 'items:a-late', table: 'items', recordId: 'a-late', version: 'v' },
    ]);
  });
});
