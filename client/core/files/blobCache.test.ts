import { afterEach, describe, expect, it } from 'vitest';
import { BlobDatabase } from '../db/blobDatabase';
import type { LocalDatabase } from '../db/localDatabase';
import { dropDatabase, openTestDatabase, uniqueDatabaseName } from '../testing/fixtures/databases';
import { BlobCache, type BlobCacheOptions, blobKey, localFileBlob } from './blobCache';

type LogTuple = [string, string, string, Record<string, unknown>?];

const opened: { close(): void; name: string }[] = [];
afterEach(async () => {
  await Promise.all(opened.splice(0).map((db) => dropDatabase(db as BlobDatabase)));
});

function bytes(size: number, type = 'image/png'): Blob {
  return new Blob([new Uint8Array(size).fill(7)], { type });
}

function makeCache(options: BlobCacheOptions = {}): { cache: BlobCache; log: LogTuple[]; db: BlobDatabase } {
  const db = options.db ?? new BlobDatabase(uniqueDatabaseName('blobs'));
  opened.push(db);
  const log: LogTuple[] = [];
  let clock = 1_000;
  const cache = new BlobCache({
    now: () => clock++,
    ...options,
    db,
    log: (...entry) => log.push(entry as LogTuple),
  });
  return { cache, log, db };
}

async function keys(db: BlobDatabase): Promise<string[]> {
  return (await db.blobs.toCollection().primaryKeys()).sort();
}

async function text(blob: Blob | undefined): Promise<string | undefined> {
  return blob === undefined ? undefined : new TextDecoder().decode(await blob.arrayBuffer());
}

describe('blob keys and stamps', () => {
  it('names the full bytes by id and the thumbnail with "#thumb"', () => {
    expect([blobKey('a1'), blobKey('a1', 'full'), blobKey('a1', 'thumb')]).toEqual(['a1', 'a1', 'a1#thumb']);
  });

  it('two stamps within one millisecond differ by exactly 1', () => {
    const { cache } = makeCache({ now: () => 5_000 });
    const first = cache.nextStamp();
    expect([first, cache.nextStamp()]).toEqual([5_000, 5_001]);
  });
});

describe('BlobCache reads and writes', () => {
  it('stores typed bytes and answers them; a miss answers nothing', async () => {
    const { cache, log, db } = makeCache({ maxBytes: 100 });
    await cache.put('a', bytes(3, 'image/webp'));
    await cache.put('b', new Blob([new Uint8Array(2)]), { pinned: true });
    const a = await cache.get('a');
    expect([a?.type, a?.size]).toEqual(['image/webp', 3]);
    expect((await cache.get('b'))?.type).toBe('application/octet-stream');
    expect(await cache.get('none')).toBeUndefined();
    expect(await db.blobs.get('b')).toMatchObject({ size: 2, pinned: 1 });
    expect(log.slice(0, 5)).toEqual([
      ['open', 'info', 'BlobCache opened', { dbName: db.name, maxBytes: 100 }],
      ['put', 'info', 'storing blob', { key: 'a', size: 3, pinned: 0 }],
      ['put', 'info', 'blob stored', { key: 'a', size: 3, pinned: 0 }],
      ['evict', 'info', 'enforcing LRU limit', { total: 3, maxBytes: 100 }],
      ['put', 'info', 'storing blob', { key: 'b', size: 2, pinned: 1 }],
    ]);
    expect(log).toContainEqual(['get', 'info', 'blob hit', { key: 'a', size: 3, pinned: 0 }]);
    expect(log.at(-1)).toEqual(['get', 'warn', 'blob miss', { key: 'none' }]);
  });

  it('a hit moves the access stamp; has() touches nothing', async () => {
    const { cache, db } = makeCache();
    await cache.put('a', bytes(1));
    const before = (await db.blobs.get('a'))?.lastAccess;
    expect(await cache.has('a')).toBe(true);
    expect(await cache.has('b')).toBe(false);
    expect((await db.blobs.get('a'))?.lastAccess).toBe(before);
    await cache.get('a');
    expect((await db.blobs.get('a'))?.lastAccess).toBeGreaterThan(before ?? Infinity);
  });

  it('setPinned and delete of an absent key succeed and change nothing', async () => {
    const { cache, db } = makeCache();
    await cache.put('a', bytes(1));
    await cache.setPinned('absent', true);
    await cache.delete('absent');
    expect(await keys(db)).toEqual(['a']);
    await cache.setPinned('a', true);
    expect((await db.blobs.get('a'))?.pinned).toBe(1);
  });

  it('clear() removes staged bytes as well', async () => {
    const { cache, db, log } = makeCache();
    await cache.put('a', bytes(1), { pinned: true });
    await cache.put('b', bytes(1));
    await cache.clear();
    expect(await db.blobs.count()).toBe(0);
    expect(log.at(-1)).toEqual(['delete', 'info', 'clearing all blobs']);
  });

  it('a failed write is logged and raised', async () => {
    const { cache, db, log } = makeCache();
    db.close({ disableAutoOpen: true });
    await expect(cache.put('a', bytes(1))).rejects.toThrow();
    expect(log.at(-1)).toEqual([
      'put',
      'error',
      'failed to store blob',
      { key: 'a', size: 1, pinned: 0, error: expect.any(Error) },
    ]);
  });

  it('a hit whose new stamp cannot be written still answers its bytes, and says so', async () => {
    const { cache, db, log } = makeCache();
    await cache.put('a', bytes(3, 'text/plain'));
    const stamp = (await db.blobs.get('a'))?.lastAccess;
    const put = db.blobs.put.bind(db.blobs);
    db.blobs.put = () => Promise.reject(new Error('disk full')) as ReturnType<typeof put>;
    const answer = await cache.get('a');
    db.blobs.put = put;
    expect([answer?.size, answer?.type]).toEqual([3, 'text/plain']);
    expect((await db.blobs.get('a'))?.lastAccess).toBe(stamp);
    expect(log.slice(-2)).toEqual([
      ['get', 'info', 'blob hit', { key: 'a', size: 3, pinned: 0 }],
      ['get', 'warn', 'failed to touch recency', { key: 'a', error: expect.any(Error) }],
    ]);
  });

  it('a failed read is logged and raised', async () => {
    const { cache, db, log } = makeCache();
    await cache.put('a', bytes(1));
    db.close({ disableAutoOpen: true });
    await expect(cache.get('a')).rejects.toThrow();
    expect(log.at(-1)).toEqual([
      'get',
      'error',
      'failed to read blob',
      { key: 'a', error: expect.any(Error) },
    ]);
  });
});

describe('BlobCache fallback to restored files', () => {
  let main: LocalDatabase;
  afterEach(async () => {
    await dropDatabase(main);
  });

  async function withLocalFile(id: string, content: string, mime: string) {
    main = await openTestDatabase('main');
    const buffer = new TextEncoder().encode(content);
    await main.localFiles.put({ id, buffer, mime, checksum: 'sha256:x', size: buffer.length });
    return makeCache({ fallback: (key) => localFileBlob(main, key) });
  }

  it('a key in localFiles and in the cache answers the localFiles bytes and leaves the stamp', async () => {
    const { cache, db } = await withLocalFile('a', 'restored', 'text/plain');
    await cache.put('a', new Blob(['cached']));
    const stamp = (await db.blobs.get('a'))?.lastAccess;
    const answer = await cache.get('a');
    expect([await text(answer), answer?.type]).toEqual(['restored', 'text/plain']);
    expect((await db.blobs.get('a'))?.lastAccess).toBe(stamp);
    expect(await cache.has('a#thumb')).toBe(true);
  });

  it("a thumbnail key with only the attachment's localFiles row answers the full bytes with its mime", async () => {
    const { cache } = await withLocalFile('a', 'full bytes', 'video/mp4');
    const answer = await cache.get(blobKey('a', 'thumb'));
    expect([await text(answer), answer?.type]).toEqual(['full bytes', 'video/mp4']);
    expect(await localFileBlob(main, 'b#thumb')).toBeUndefined();
  });
});

describe('BlobCache eviction', () => {
  it('evicts the least recently used unpinned records until the total fits', async () => {
    const { cache, db, log } = makeCache({ maxBytes: 100 });
    await cache.put('a', bytes(40));
    await cache.put('b', bytes(40));
    await cache.get('a');
    const start = log.length;
    await cache.put('c', bytes(40));
    expect(await keys(db)).toEqual(['a', 'c']);
    expect(log.slice(start)).toEqual([
      ['put', 'info', 'storing blob', { key: 'c', size: 40, pinned: 0 }],
      ['put', 'info', 'blob stored', { key: 'c', size: 40, pinned: 0 }],
      ['evict', 'info', 'enforcing LRU limit', { total: 120, maxBytes: 100 }],
      ['evict', 'warn', 'evicted unpinned blobs', { evicted: 1, evictedBytes: 40, remaining: 80 }],
    ]);
  });

  it('an unpinned record above the limit evicts every other unpinned record and then itself', async () => {
    const { cache, db, log } = makeCache({ maxBytes: 100 });
    await cache.put('staged', bytes(30), { pinned: true });
    await cache.put('a', bytes(20));
    await cache.put('b', bytes(20));
    const big = bytes(150);
    await cache.put('big', big);
    expect(await keys(db)).toEqual(['staged']);
    expect(big.size).toBe(150);
    expect(log.at(-1)).toEqual([
      'evict',
      'warn',
      'evicted unpinned blobs',
      { evicted: 3, evictedBytes: 190, remaining: 30 },
    ]);
  });

  it('never evicts pinned records, even above the limit, and then logs no eviction', async () => {
    const { cache, db, log } = makeCache({ maxBytes: 100 });
    await cache.put('p1', bytes(80), { pinned: true });
    await cache.put('p2', bytes(80), { pinned: true });
    expect(await keys(db)).toEqual(['p1', 'p2']);
    expect(await cache.totalSize()).toBe(160);
    expect(log.at(-1)).toEqual(['evict', 'info', 'enforcing LRU limit', { total: 160, maxBytes: 100 }]);
  });

  it('breaks equal stamps by size, then by key', async () => {
    const { cache, db } = makeCache({ maxBytes: 30 });
    const record = (key: string, size: number) => ({
      key,
      buffer: new ArrayBuffer(size),
      type: 'x/y',
      size,
      pinned: 0 as const,
      lastAccess: 10,
    });
    await db.blobs.bulkPut([record('a', 20), record('m', 10), record('b', 10), record('z', 5)]);
    await cache.enforceLimit();
    // z (the smallest) goes first, then b before m: 45 - 5 - 10 fits.
    expect(await keys(db)).toEqual(['a', 'm']);
  });

  it('answers an older record from its blob member', async () => {
    const { cache, db } = makeCache();
    await db.blobs.put({ key: 'old', blob: new Blob(['legacy'], { type: 'text/plain' }), lastAccess: 1 });
    const answer = await cache.get('old');
    expect([await text(answer), answer?.type]).toEqual(['legacy', 'text/plain']);
  });

  it('counts only records with a size, from the index and not the content', async () => {
    const { cache, db } = makeCache();
    await db.blobs.bulkPut([
      { key: 'sized-no-content', size: 70 },
      { key: 'unsized', buffer: new ArrayBuffer(500), type: 'x/y' },
      { key: 'normal', buffer: new ArrayBuffer(5), type: 'x/y', size: 5, pinned: 0, lastAccess: 1 },
    ]);
    expect(await cache.totalSize()).toBe(75);
  });
});
