import { Dexie } from 'dexie';
import { afterEach, describe, expect, it } from 'vitest';
import { createRepositories } from '../repo/repositories';
import {
  createDatabaseAtVersion,
  dropDatabase,
  openTestDatabase,
  uniqueDatabaseName,
} from '../testing/fixtures/databases';
import { sha256HexAsync } from '../util/crypto';
import { LocalDatabase } from './localDatabase';
import { OPEN_DAY } from './openDayIndex';

const opened: Dexie[] = [];
afterEach(async () => {
  for (const db of opened.splice(0)) await dropDatabase(db);
});

describe('local database on the browser IndexedDB', () => {
  it('creates the 18 tables and writes rows, tickets and revisions in one transaction', async () => {
    const db = await openTestDatabase('browser');
    opened.push(db);
    expect(db.tables).toHaveLength(18);
    const repos = createRepositories(db);
    const row = {
      id: 'c',
      itemId: 'i',
      parentId: null,
      authorId: 'u',
      updatedAt: '2025-01-01T10:00:00.000Z',
    };
    await repos.comments.put({ ...row, body: { type: 'doc', content: [] } });
    await repos.comments.put({ ...row, body: { type: 'doc', content: [{ type: 'paragraph' }] } });
    expect(await db.revisions.count()).toBe(1);
    expect(await db.syncOutbox.count()).toBe(1);
  });

  it('upgrades a version-11 database with its tickets', async () => {
    const name = uniqueDatabaseName('browser-v11');
    await createDatabaseAtVersion(name, 11, async (old) => {
      await old
        .table('items')
        .bulkPut(Array.from({ length: 600 }, (_, i) => ({ id: `i${i}`, updatedAt: 'x' })));
    });
    const db = new LocalDatabase(name);
    opened.push(db);
    await db.open();
    expect(await db.syncOutbox.count()).toBe(600);
  });

  it('upgrades a version-13 database to the index of open days, every item read back as it was', async () => {
    const name = uniqueDatabaseName('browser-v13');
    const rows = [
      { id: 'done', title: 'done', dueAt: '2025-03-01', completedAt: '2025-03-02T08:00:00.000Z' },
      { id: 'late', title: 'late', scheduledFor: '2025-03-01' },
      { id: 'plain', title: 'plain' },
    ];
    await createDatabaseAtVersion(name, 13, async (old) => {
      await old.table('items').bulkPut(rows);
    });
    const db = new LocalDatabase(name);
    opened.push(db);
    await db.open();
    expect(await db.items.where(OPEN_DAY).belowOrEqual('2025-03-03').primaryKeys()).toEqual(['late']);
    const read: unknown[] = [];
    await db.items.each((row) => read.push(row));
    expect(read).toEqual(rows);
    expect(await db.items.where(OPEN_DAY).belowOrEqual('2025-03-03').toArray()).toEqual([rows[1]]);
  });

  it('keeps a transaction open across a tied WebCrypto digest', async () => {
    const db = await openTestDatabase('browser');
    opened.push(db);
    await db.transaction('rw', db.meta, async () => {
      const digest = await Dexie.waitFor(sha256HexAsync('abc'));
      await db.meta.put({ key: 'digest', value: digest });
    });
    expect((await db.meta.get('digest'))?.value).toBe(
      'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad',
    );
  });
});
