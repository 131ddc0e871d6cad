import { Dexie } from 'dexie';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createDatabaseAtVersion,
  dropDatabase,
  openTestDatabase,
  uniqueDatabaseName,
} from '../testing/fixtures/databases';
import { sha256HexAsync } from '../util/crypto';
import { LocalDatabase } from './localDatabase';

const opened: Dexie[] = [];
async function open(name?: string): Promise<LocalDatabase> {
  const db = name === undefined ? await openTestDatabase('localdb') : new LocalDatabase(name);
  await db.open();
  opened.push(db);
  return db;
}

afterEach(async () => {
  vi.restoreAllMocks();
  for (const db of opened.splice(0)) await dropDatabase(db);
});

describe('a new database', () => {
  it('has the 18 tables of version 14 with their indexes and an empty outbox', async () => {
    const db = await open();
    expect(db.verno).toBe(14);
    expect(db.tables.map((t) => t.name).sort()).toEqual(
      [
        'actions',
        'activity',
        'areas',
        'assets',
        'attachments',
        'comments',
        'conversations',
        'headings',
        'items',
        'localFiles',
        'memories',
        'messages',
        'meta',
        'projects',
        'reminders',
        'revisions',
        'syncOutbox',
        'workflows',
      ].sort(),
    );
    const indexes = (table: string) => db.table(table).schema.indexes.map((i) => i.name);
    expect(indexes('items')).toEqual([
      'projectId',
      'areaId',
      'parentId',
      'state',
      'scheduledFor',
      '[projectId+state]',
      'order',
      'deletedAt',
      'headingId',
      '_openDay',
      'completedAt',
    ]);
    expect(indexes('revisions')).toEqual(['recordId', '[sourceTable+recordId+createdAt]', 'createdAt']);
    expect(db.meta.schema.primKey.name).toBe('key');
    expect(await db.syncOutbox.count()).toBe(0);
    expect(db.name).toMatch(/^localdb-/);
  });
});

describe('upgrades', () => {
  it('tickets every row of a version-11 database in slices of 500', async () => {
    const name = uniqueDatabaseName('v11');
    await createDatabaseAtVersion(name, 11, async (old) => {
      const items = Array.from({ length: 1234 }, (_, i) => ({
        id: `item-${String(i).padStart(4, '0')}`,
        title: `t${i}`,
        updatedAt: '2025-01-01T10:00:00.000Z',
      }));
      await old.table('items').bulkPut(items);
      await old.table('areas').bulkPut([
        { id: 'area-stamped', parentId: null, updatedAt: '2025-01-01T10:00:00.000Z' },
        { id: 'area-unstamped', parentId: null },
        { id: 'area-empty', parentId: null, updatedAt: '' },
      ]);
      await old.table('reminders').put({ id: 'r1', updatedAt: '2025-01-01T10:00:00.000Z' });
    });

    const db = new LocalDatabase(name);
    // Every table handle, the upgrade transaction's included, inherits Dexie's shared table prototype.
    const tablePrototype = Object.getPrototypeOf(Object.getPrototypeOf(db.items)) as {
      bulkGet: () => unknown;
    };
    const bulkGet = vi.spyOn(tablePrototype, 'bulkGet');
    await open(name);

    const itemSlices = bulkGet.mock.calls
      .filter((_call, i) => (bulkGet.mock.contexts[i] as { name: string }).name === 'items')
      .map((call) => (call as unknown[] as [unknown[]])[0].length);
    expect(itemSlices).toEqual([500, 500, 234]);
    const tickets = await db.syncOutbox.toArray();
    const byTable = (table: string) => tickets.filter((t) => t.table === table);
    expect(byTable('items')).toHaveLength(1234);
    expect(byTable('areas').map((t) => t.id)).toEqual(['areas:area-stamped']);
    expect(byTable('reminders')).toEqual([
      { id: 'reminders:r1', table: 'reminders', recordId: 'r1', version: expect.any(String) },
    ]);
    expect(byTable('headings')).toEqual([]);
    expect(new Set(tickets.map((t) => t.version)).size).toBe(tickets.length);
    expect(await db.items.get('item-0007')).toMatchObject({ title: 't7' });
  }, 30_000);

  it('gives every area of a version-2 database a parentId', async () => {
    const name = uniqueDatabaseName('v2');
    await createDatabaseAtVersion(name, 2, async (old) => {
      await old.table('areas').bulkPut([
        { id: 'a1', name: 'Home' },
        { id: 'a2', name: 'Child', parentId: 'a1' },
      ]);
    });
    const db = await open(name);
    expect(await db.areas.get('a1')).toEqual({ id: 'a1', name: 'Home', parentId: null });
    expect(await db.areas.get('a2')).toEqual({ id: 'a2', name: 'Child', parentId: 'a1' });
    expect(await db.syncOutbox.count()).toBe(0);
  });
});

describe('store contract', () => {
  it('does not index null: equality queries miss it, a scan finds it', async () => {
    const db = await open();
    await db.items.bulkPut([
      { id: 'top', parentId: null },
      { id: 'sub', parentId: 'top' },
    ] as never);
    expect(await db.items.where('parentId').equals('top').primaryKeys()).toEqual(['sub']);
    await expect(
      db.items
        .where('parentId')
        .equals(null as never)
        .toArray(),
    ).rejects.toThrow();
    expect(await db.items.where('parentId').above('').primaryKeys()).toEqual(['sub']);
    expect(await db.items.filter((i) => i.parentId === null).primaryKeys()).toEqual(['top']);
  });

  it('joins an inner transaction over a subset and refuses one over another table', async () => {
    const db = await open();
    await db.transaction('rw', [db.items, db.syncOutbox], async () => {
      const outer = Dexie.currentTransaction;
      await db.transaction('rw', db.items, async () => {
        expect(Dexie.currentTransaction?.parent ?? Dexie.currentTransaction).toBe(outer);
        await db.items.put({ id: 'joined' } as never);
      });
      await expect(
        db.transaction('rw', db.meta, () => db.meta.put({ key: 'k', value: 1 })),
      ).rejects.toMatchObject({
        name: 'SubTransactionError',
      });
    });
    expect(await db.items.get('joined')).toBeDefined();
    expect(await db.meta.count()).toBe(0);
  });

  it('aborts every write when the work raises and passes the original error on', async () => {
    const db = await open();
    const failure = new Error('work failed');
    await expect(
      db.transaction('rw', [db.items, db.syncOutbox], async () => {
        await db.items.put({ id: 'lost' } as never);
        await db.transaction('rw', db.syncOutbox, () =>
          db.syncOutbox.put({ id: 'items:lost', table: 'items', recordId: 'lost', version: 'v' }),
        );
        throw failure;
      }),
    ).rejects.toBe(failure);
    expect(await db.items.count()).toBe(0);
    expect(await db.syncOutbox.count()).toBe(0);
  });

  it('runs detached work in its own transaction and holds a transaction open for tied work', async () => {
    const db = await open();
    let detached: Promise<void> | undefined;
    await db.transaction('rw', db.items, async () => {
      // Over a table outside this transaction: joining would raise, detached work runs on its own.
      detached = Dexie.ignoreTransaction(() =>
        db.transaction('rw', db.meta, async () => {
          expect(Dexie.currentTransaction?.storeNames).toEqual(['meta']);
          await db.meta.put({ key: 'detached', value: true });
        }),
      );
      const digest = await Dexie.waitFor(sha256HexAsync('abc'));
      await db.items.put({ id: digest.slice(0, 8) } as never);
    });
    await detached;
    expect(await db.meta.get('detached')).toEqual({ key: 'detached', value: true });
    expect(await db.items.get('ba7816bf')).toBeDefined();
  });
});
