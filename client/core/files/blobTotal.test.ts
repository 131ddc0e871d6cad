import { afterEach, describe, expect, it, vi } from 'vitest';
import { BlobDatabase } from '../db/blobDatabase';
import { dropDatabase, uniqueDatabaseName } from '../testing/fixtures/databases';
import { BlobCache, TOTAL_BYTES_KEY } from './blobCache';

const opened: BlobDatabase[] = [];
afterEach(async () => {
  await Promise.all(opened.splice(0).map((db) => dropDatabase(db)));
});

function makeCache(maxBytes = 1_000): { cache: BlobCache; db: BlobDatabase } {
  const db = new BlobDatabase(uniqueDatabaseName('blob-total'));
  opened.push(db);
  let clock = 1;
  return { cache: new BlobCache({ db, maxBytes, now: () => clock++ }), db };
}

const bytes = (size: number): Blob => new Blob([new Uint8Array(size)]);

async function runningTotal(db: BlobDatabase): Promise<number | undefined> {
  return (await db.meta.get(TOTAL_BYTES_KEY))?.value;
}

type Step = (cache: BlobCache) => Promise<void>;

describe('the running byte total', () => {
  it.each<[string, Step[], number]>([
    ['puts add their sizes', [(c) => c.put('a', bytes(10)), (c) => c.put('b', bytes(20))], 30],
    [
      'a replaced record counts once, with its new size',
      [(c) => c.put('a', bytes(10)), (c) => c.put('a', bytes(4))],
      4,
    ],
    [
      'a delete takes its size off; an absent key changes nothing',
      [(c) => c.put('a', bytes(10)), (c) => c.delete('a'), (c) => c.delete('none')],
      0,
    ],
    [
      'eviction takes the evicted sizes off',
      [(c) => c.put('a', bytes(600)), (c) => c.put('b', bytes(600))],
      600,
    ],
    ['clear sets it to 0', [(c) => c.put('a', bytes(10), { pinned: true }), (c) => c.clear()], 0],
  ])('%s, and always equals the size index', async (_, steps, expected) => {
    const { cache, db } = makeCache();
    for (const step of steps) await step(cache);
    expect(await runningTotal(db)).toBe(expected);
    expect(await cache.totalSize()).toBe(expected);
  });

  it('lets a put that fits skip the size index and the eviction order', async () => {
    const { cache, db } = makeCache();
    await cache.put('first', bytes(10));
    const indexReads = vi.spyOn(db.blobs, 'orderBy');
    await cache.put('second', bytes(10));
    expect(indexReads).not.toHaveBeenCalled();
    expect(await runningTotal(db)).toBe(20);
  });

  it('starts from the size index in a database written without a total', async () => {
    const { cache, db } = makeCache(100);
    await db.blobs.bulkPut([
      { key: 'old-1', buffer: new ArrayBuffer(50), size: 50, pinned: 0, lastAccess: 1 },
      { key: 'old-2', buffer: new ArrayBuffer(40), size: 40, pinned: 0, lastAccess: 2 },
    ]);
    // 110 bytes in all: the oldest stamp with the smallest size (the new record) goes.
    await cache.put('new', bytes(20));
    expect(await db.blobs.toCollection().primaryKeys()).toEqual(['old-1', 'old-2']);
    expect(await runningTotal(db)).toBe(90);
  });

  it('is set right by enforceLimit after rows were written around the cache', async () => {
    const { cache, db } = makeCache(100);
    await cache.put('a', bytes(10));
    await db.blobs.put({ key: 'outside', buffer: new ArrayBuffer(200), size: 200, pinned: 0, lastAccess: 0 });
    await cache.enforceLimit();
    expect(await db.blobs.toCollection().primaryKeys()).toEqual(['a']);
    expect(await runningTotal(db)).toBe(10);
  });
});
