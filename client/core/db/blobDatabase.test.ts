import { Dexie } from 'dexie';
import { afterEach, describe, expect, it } from 'vitest';
import { uniqueDatabaseName } from '../testing/fixtures/databases';
import { BlobDatabase, blobDbNameFor } from './blobDatabase';

let name = '';
afterEach(async () => {
  await Dexie.delete(name);
});

describe('blob database', () => {
  it('names the database of an account key', () => {
    expect([blobDbNameFor('anon'), blobDbNameFor('w:team')]).toEqual([
      'corvane-blobs:anon',
      'corvane-blobs:w:team',
    ]);
  });

  it('upgrades a version 1 database by adding indexes only, keeping every record', async () => {
    name = uniqueDatabaseName('blobs');
    const old = new Dexie(name);
    old.version(1).stores({ blobs: 'key, lastAccess' });
    await old.table('blobs').bulkPut([
      { key: 'a', buffer: new ArrayBuffer(4), type: 'x/y', size: 4, pinned: 0, lastAccess: 5 },
      { key: 'legacy', blob: new Blob(['z']), lastAccess: 1 },
    ]);
    old.close();

    const db = new BlobDatabase(name);
    expect(await db.blobs.get('a')).toEqual({
      key: 'a',
      buffer: new ArrayBuffer(4),
      type: 'x/y',
      size: 4,
      pinned: 0,
      lastAccess: 5,
    });
    expect(await db.blobs.count()).toBe(2);
    expect(await db.blobs.orderBy('size').keys()).toEqual([4]);
    expect(await db.blobs.orderBy('[pinned+lastAccess+size+key]').keys()).toEqual([[0, 5, 4, 'a']]);
    db.close();
  });
});
