/** The blob cache: put and get latency, and the LRU limit over many records. */

import { BlobCache, type BlobRecord } from '../../../../client/core/index';
import { dropDatabase, uniqueDatabaseName } from '../../../../client/core/testing/fixtures/databases';
import { check, type Measurement, ms, percentiles, quantile, type Report, timed, within } from '../measure';
import { range } from '../seed';

async function withCache<T>(maxBytes: number, body: (cache: BlobCache) => Promise<T>): Promise<T> {
  const cache = new BlobCache({
    dbName: uniqueDatabaseName('bench-blobs'),
    maxBytes,
  });
  try {
    return await body(cache);
  } finally {
    await dropDatabase(cache.db);
  }
}

async function putAndGet(records: number, bytes: number, report: Report): Promise<Measurement[]> {
  return withCache(1 << 30, async (cache) => {
    const content = new Uint8Array(bytes).map((_, i) => i % 251);
    const puts: number[] = [];
    for (let i = 0; i < records; i += 1) {
      const blob = new Blob([content], { type: 'application/octet-stream' });
      puts.push((await timed(() => cache.put(`blob-${i}`, blob))).ms);
    }
    const gets: number[] = [];
    for (let i = 0; i < records; i += 1) {
      const got = await timed(() => cache.get(`blob-${(i * 7) % records}`));
      check(got.result?.size === bytes, 'every get is a hit');
      gets.push(got.ms);
    }
    report(`blob put p50 ${quantile(puts, 0.5).toFixed(2)} ms, get p50 ${quantile(gets, 0.5).toFixed(2)} ms`);
    const kb = `${bytes / 1024}KiB`;
    return [
      ...percentiles(`p6.put.${kb}`, `blob cache put, ${records} x ${kb}`, puts),
      ...percentiles(`p6.get.${kb}`, `blob cache get (hit, with recency stamp), ${kb}`, gets),
    ];
  });
}

function record(index: number, size: number): BlobRecord {
  return {
    key: `blob-${String(index).padStart(6, '0')}`,
    buffer: new ArrayBuffer(size),
    type: 'application/octet-stream',
    size,
    pinned: index % 10 === 0 ? 1 : 0,
    lastAccess: index + 1,
  };
}

/** enforceLimit over `records` records: once when everything fits, once evicting about half. */
async function enforceLimit(records: number, size: number, report: Report): Promise<Measurement[]> {
  return withCache(records * size, async (cache) => {
    const rows = range(records, (i) => record(i, size));
    for (let start = 0; start < rows.length; start += 2_000)
      await cache.db.blobs.bulkPut(rows.slice(start, start + 2_000));
    const fits = await timed(() => cache.enforceLimit());
    check((await cache.db.blobs.count()) === records, 'nothing evicted while the cache fits');
    const roomy = new BlobCache({ db: cache.db, maxBytes: 1 << 30 });
    const puts: number[] = [];
    for (let i = 0; i < 50; i += 1)
      puts.push((await timed(() => roomy.put(`extra-${i}`, new Blob([new Uint8Array(size)])))).ms);
    await Promise.all(range(50, (i) => cache.delete(`extra-${i}`)));
    const limited = new BlobCache({
      db: cache.db,
      maxBytes: (records * size) / 2,
    });
    const evicting = await timed(() => limited.enforceLimit());
    check((await limited.totalSize()) <= (records * size) / 2, 'the cache fits its limit after eviction');
    report(
      `enforceLimit over ${records}: ${fits.ms.toFixed(0)} ms when it fits, ${evicting.ms.toFixed(0)} ms evicting half`,
    );
    const k = `${records / 1000}k`;
    return [
      ms(`p6.enforceLimit.${k}.fits`, `enforceLimit over ${k} records, nothing to evict`, fits.ms),
      ms(`p6.enforceLimit.${k}.evictHalf`, `enforceLimit over ${k} records, evicting half`, evicting.ms),
      ...percentiles(
        `p6.put.among${k}`,
        `blob cache put among ${k} records (limit check included)`,
        puts,
      ).map((measurement) => (measurement.id.endsWith('.p50') ? within(measurement, 20) : measurement)),
    ];
  });
}

export async function blobCache(report: Report): Promise<Measurement[]> {
  return [...(await putAndGet(200, 64 * 1024, report)), ...(await enforceLimit(10_000, 1024, report))];
}
