import { Dexie } from 'dexie';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BlobDatabase } from '../db/blobDatabase';
import { LocalDatabase } from '../db/localDatabase';
import { createEngine } from '../createEngine';
import { ALL_TABLES } from '../model/tables';
import { SyncEngine } from '../sync/syncEngine';
import { createFakeLocks } from '../testing/fakeLocks';
import { createFakeSyncServer } from '../testing/fakeSyncServer';
import { makeItem } from '../testing/fixtures/rows';
import { createMemoryStorage } from '../testing/memoryStorage';
import { ANON_CLAIM_STORAGE_KEY, dbNameFor } from './accountKeys';
import { adoptAnonymousData, adoptUserData, copyDatabase } from './adoption';

let storage: Storage;

beforeEach(() => {
  storage = createMemoryStorage();
  vi.stubGlobal('localStorage', storage);
});

afterEach(async () => {
  vi.unstubAllGlobals();
  for (const name of await Dexie.getDatabaseNames()) await Dexie.delete(name);
});

/** Writes rows through a repository (so they carry tickets) and a local file into a key's database. */
async function seed(key: string, ids: string[] = ['a', 'b']): Promise<void> {
  const engine = createEngine({ dbName: dbNameFor(key), locks: null });
  for (const id of ids) await engine.ctx.items.put(makeItem(id));
  await engine.ctx.db.localFiles.put({
    id: 'f1',
    buffer: new Uint8Array([1, 2]),
    mime: 'x/y',
    checksum: 'c',
    size: 2,
  });
  await engine.ctx.db.meta.put({ key: 'sync.cursor', value: 9 });
  engine.ctx.db.close();
}

async function contents(key: string) {
  const db = new LocalDatabase(dbNameFor(key));
  try {
    return {
      items: (await db.items.toArray()).map((row) => row.id),
      tickets: await db.syncOutbox.count(),
      localFiles: await db.localFiles.count(),
      meta: Object.fromEntries((await db.meta.toArray()).map((row) => [row.key, row.value])),
    };
  } finally {
    db.close();
  }
}

describe('adoptAnonymousData', () => {
  it('does nothing under "anon"', async () => {
    await seed('anon');
    await adoptAnonymousData('anon');
    expect(storage.getItem(ANON_CLAIM_STORAGE_KEY)).toBeNull();
    expect(await Dexie.getDatabaseNames()).toEqual(['corvane']);
  });

  it('copies the anonymous rows into the first account, and their tickets are pushed by its first sync', async () => {
    await seed('anon');
    await adoptAnonymousData('w:personal:u1');
    expect(storage.getItem(ANON_CLAIM_STORAGE_KEY)).toBe('w:personal:u1');
    expect(await contents('w:personal:u1')).toEqual({
      items: ['a', 'b'],
      tickets: 2,
      localFiles: 1,
      meta: { 'account.adoptedFrom': 'anon' },
    });
    expect((await contents('anon')).items).toEqual(['a', 'b']);

    const server = createFakeSyncServer();
    const engine = createEngine({ dbName: dbNameFor('w:personal:u1'), locks: null });
    expect(await new SyncEngine(engine.ctx, server.transport()).sync()).toMatchObject({ pushed: 2 });
    expect(server.rows('items').map((row) => row.id)).toEqual(['a', 'b']);
    engine.ctx.db.close();
  });

  it('gives a second account nothing once the flag is set', async () => {
    await seed('anon');
    await adoptAnonymousData('w:first');
    await adoptAnonymousData('w:second');
    expect((await contents('w:second')).items).toEqual([]);
    expect(storage.getItem(ANON_CLAIM_STORAGE_KEY)).toBe('w:first');
  });

  it('sets the flag but writes nothing when the anonymous database is empty', async () => {
    await adoptAnonymousData('w:first');
    expect(storage.getItem(ANON_CLAIM_STORAGE_KEY)).toBe('w:first');
    expect(await contents('w:first')).toEqual({ items: [], tickets: 0, localFiles: 0, meta: {} });
  });

  it('skips the adoption when the flag cannot be written', async () => {
    await seed('anon');
    vi.stubGlobal('localStorage', createMemoryStorage({ refuseWrites: true }));
    await adoptAnonymousData('w:first');
    expect((await contents('w:first')).items).toEqual([]);
  });

  it('two adoptions at once copy into one account only, one after the other', async () => {
    await seed('anon');
    const locks = createFakeLocks();
    await Promise.all([adoptAnonymousData('w:one', { locks }), adoptAnonymousData('w:two', { locks })]);
    const one = await contents('w:one');
    const two = await contents('w:two');
    expect([one.items, two.items]).toEqual([['a', 'b'], []]);
    expect(storage.getItem(ANON_CLAIM_STORAGE_KEY)).toBe('w:one');
    expect(locks.requestedNames()).toEqual(['corvane-adopt-anon', 'corvane-adopt-anon']);
    expect(locks.events.map((e) => e.event)).toEqual([
      'request',
      'request',
      'acquire',
      'release',
      'acquire',
      'release',
    ]);
  });

  it('brings the staged blob records along, without the evictable ones', async () => {
    await seed('anon');
    const blobs = new BlobDatabase('corvane-blobs:anon');
    await blobs.blobs.bulkPut([
      { key: 'att1', buffer: new ArrayBuffer(3), type: 'x/y', size: 3, pinned: 1, lastAccess: 1 },
      { key: 'att2', buffer: new ArrayBuffer(3), type: 'x/y', size: 3, pinned: 0, lastAccess: 2 },
    ]);
    blobs.close();
    await adoptAnonymousData('w:first');
    const target = new BlobDatabase('corvane-blobs:w:first');
    expect(await target.blobs.toArray()).toEqual([
      { key: 'att1', buffer: new ArrayBuffer(3), type: 'x/y', size: 3, pinned: 1, lastAccess: 1 },
    ]);
    target.close();
  });
});

describe('copyDatabase', () => {
  it.each(ALL_TABLES.map((table) => [table]))(
    'copies nothing into a target whose %s holds a row',
    async (table) => {
      await seed('anon');
      const target = new LocalDatabase(dbNameFor('w:full'));
      await target.table(table).put({ id: 'present', key: 'present' });
      target.close();
      expect(await copyDatabase('anon', 'w:full', 'anon')).toBe(false);
      const after = await contents('w:full');
      expect(after.items).toEqual(table === 'items' ? ['present'] : []);
      expect(after.meta).toEqual({});
    },
  );
});

describe('adoptUserData', () => {
  it('copies the per-user data into an empty workspace database', async () => {
    await seed('u:u1');
    await adoptUserData('u1', 'w:team');
    expect(await contents('w:team')).toMatchObject({
      items: ['a', 'b'],
      meta: { 'account.adoptedFrom': 'u:u1' },
    });
  });

  it.each([
    ['without a user id', null, 'w:team'],
    ['for a key that is not a workspace', 'u1', 'u:u2'],
  ])('does nothing %s', async (_name, userId, key) => {
    await seed('u:u1');
    await adoptUserData(userId, key);
    expect(await Dexie.getDatabaseNames()).toEqual(['corvane:u:u1']);
  });
});
