/**
 * The device's cache of attachment and icon bytes over one blob database.
 * Pinned records (staged for upload) are kept; the others are evicted least
 * recently used first once the cache passes its size limit. A fallback
 * reader, asked first, lets restored local files take precedence.
 */

import type { LocalDatabase } from '../db/localDatabase';
import { BlobDatabase, type BlobRecord, DEFAULT_BLOB_DATABASE_NAME } from '../db/blobDatabase';

export const DEFAULT_BLOB_CACHE_BYTES = 209_715_200;
export const DEFAULT_BLOB_TYPE = 'application/octet-stream';
export const THUMB_SUFFIX = '#thumb';

export type BlobVariant = 'full' | 'thumb';
export type BlobLogScope = 'open' | 'put' | 'get' | 'delete' | 'pin' | 'evict';
export type BlobLogLevel = 'info' | 'warn' | 'error';
export type BlobLog = (
  scope: BlobLogScope,
  level: BlobLogLevel,
  message: string,
  data?: Record<string, unknown>,
) => void;
export type BlobFallback = (key: string) => Promise<Blob | undefined> | Blob | undefined;

export interface BlobCacheOptions {
  db?: BlobDatabase;
  dbName?: string;
  maxBytes?: number;
  fallback?: BlobFallback;
  log?: BlobLog;
  /** The clock of access stamps, in milliseconds; the device's by default. */
  now?: () => number;
}

/** The key of an attachment's or asset's bytes: the id, plus "#thumb" for a thumbnail. */
export function blobKey(id: string, variant: BlobVariant = 'full'): string {
  return variant === 'thumb' ? `${id}${THUMB_SUFFIX}` : id;
}

/**
 * The restored bytes of a key from the main database's localFiles; a
 * thumbnail key falls back to the full bytes of its id.
 */
export async function localFileBlob(mainDatabase: LocalDatabase, key: string): Promise<Blob | undefined> {
  let file = await mainDatabase.localFiles.get(key);
  if (file === undefined && key.endsWith(THUMB_SUFFIX)) {
    file = await mainDatabase.localFiles.get(key.slice(0, -THUMB_SUFFIX.length));
  }
  return file === undefined ? undefined : new Blob([file.buffer as BlobPart], { type: file.mime });
}

/** The meta entry holding the sum of `size` over the records. */
export const TOTAL_BYTES_KEY = 'totalBytes';

/** The size a record counts with: its `size`, or 0 without one. */
function sizeOf(record: BlobRecord | undefined): number {
  return typeof record?.size === 'number' ? record.size : 0;
}

function contentOf(record: BlobRecord): Blob | undefined {
  if (record.buffer !== undefined)
    return new Blob([record.buffer], { type: record.type ?? DEFAULT_BLOB_TYPE });
  return record.blob;
}

export class BlobCache {
  readonly db: BlobDatabase;
  readonly maxBytes: number;
  private lastStamp = 0;
  private readonly fallback: BlobFallback | undefined;
  private readonly log: BlobLog;
  private readonly now: () => number;

  constructor(options: BlobCacheOptions = {}) {
    this.db = options.db ?? new BlobDatabase(options.dbName ?? DEFAULT_BLOB_DATABASE_NAME);
    this.maxBytes = options.maxBytes ?? DEFAULT_BLOB_CACHE_BYTES;
    this.fallback = options.fallback;
    this.log = options.log ?? (() => undefined);
    this.now = options.now ?? Date.now;
    this.log('open', 'info', 'BlobCache opened', { dbName: this.db.name, maxBytes: this.maxBytes });
  }

  /** An access stamp strictly greater than every earlier one of this instance. */
  nextStamp(): number {
    this.lastStamp = Math.max(this.now(), this.lastStamp + 1);
    return this.lastStamp;
  }

  async put(key: string, bytes: Blob, options: { pinned?: boolean } = {}): Promise<void> {
    const pinned = options.pinned === true ? 1 : 0;
    const size = bytes.size;
    this.log('put', 'info', 'storing blob', { key, size, pinned });
    let total: number;
    try {
      const buffer = await bytes.arrayBuffer();
      const record: BlobRecord = {
        key,
        buffer,
        type: bytes.type || DEFAULT_BLOB_TYPE,
        size: buffer.byteLength,
        pinned,
        lastAccess: this.nextStamp(),
      };
      total = await this.db.transaction('rw', this.db.blobs, this.db.meta, async () => {
        const replaced = sizeOf(await this.db.blobs.get(key));
        await this.db.blobs.put(record);
        return this.addToTotal(buffer.byteLength - replaced);
      });
    } catch (error) {
      this.log('put', 'error', 'failed to store blob', { key, size, pinned, error });
      throw error;
    }
    this.log('put', 'info', 'blob stored', { key, size, pinned });
    await this.limitTo(total);
  }

  async get(key: string): Promise<Blob | undefined> {
    const restored = await this.fallback?.(key);
    if (restored !== undefined) return restored;
    // The read and the new access stamp share one transaction: a stored value is written whole,
    // so stamping the record as it was read saves reading its bytes a second time. A stamp that
    // fails (its write, or the commit after the read) leaves the bytes read.
    const hit: { read: boolean; record?: BlobRecord; touchError?: unknown } = { read: false };
    try {
      await this.db.transaction('rw', this.db.blobs, async () => {
        hit.record = await this.db.blobs.get(key);
        hit.read = true;
        if (hit.record === undefined) return;
        try {
          await this.db.blobs.put({ ...hit.record, lastAccess: this.nextStamp() });
        } catch (error) {
          hit.touchError = error;
        }
      });
    } catch (error) {
      if (!hit.read) {
        this.log('get', 'error', 'failed to read blob', { key, error });
        throw error;
      }
      hit.touchError ??= error;
    }
    const record = hit.record;
    if (record === undefined) {
      this.log('get', 'warn', 'blob miss', { key });
      return undefined;
    }
    this.log('get', 'info', 'blob hit', { key, size: record.size, pinned: record.pinned });
    if (hit.touchError !== undefined)
      this.log('get', 'warn', 'failed to touch recency', { key, error: hit.touchError });
    return contentOf(record);
  }

  async has(key: string): Promise<boolean> {
    if ((await this.fallback?.(key)) !== undefined) return true;
    return (await this.db.blobs.where('key').equals(key).count()) > 0;
  }

  async delete(key: string): Promise<void> {
    this.log('delete', 'info', 'deleting blob', { key });
    try {
      await this.db.transaction('rw', this.db.blobs, this.db.meta, async () => {
        const removed = sizeOf(await this.db.blobs.get(key));
        await this.db.blobs.delete(key);
        if (removed !== 0) await this.addToTotal(-removed);
      });
    } catch (error) {
      this.log('delete', 'warn', 'failed to delete blob', { key, error });
      throw error;
    }
  }

  async setPinned(key: string, pinned: boolean): Promise<void> {
    this.log('pin', 'info', 'setting pinned', { key, pinned });
    try {
      await this.db.blobs.update(key, { pinned: pinned ? 1 : 0 });
    } catch (error) {
      this.log('pin', 'warn', 'failed to set pinned', { key, pinned, error });
      throw error;
    }
  }

  /** The sum of `size` over the records that have one, read from the size index. */
  async totalSize(): Promise<number> {
    const sizes = await this.db.blobs.orderBy('size').keys();
    return sizes.reduce<number>((sum, size) => sum + Number(size), 0);
  }

  /** Deletes unpinned records, least recently used first, until the total fits `maxBytes`. */
  async enforceLimit(): Promise<void> {
    await this.limitTo(await this.totalSize());
  }

  /**
   * Evicts when `total` (the running total, or the sum just read) passes the
   * limit. Only then is the eviction index walked; the sum is read again
   * from the size index first, in case writers outside the cache changed it.
   */
  private async limitTo(total: number): Promise<void> {
    this.log('evict', 'info', 'enforcing LRU limit', { total, maxBytes: this.maxBytes });
    if (total <= this.maxBytes) return;
    const { doomed, evictedBytes, remaining } = await this.db.transaction(
      'rw',
      this.db.blobs,
      this.db.meta,
      async () => {
        let left = await this.totalSize();
        const victims: string[] = [];
        let bytes = 0;
        if (left > this.maxBytes) {
          const order = await this.db.blobs.orderBy('[pinned+lastAccess+size+key]').keys();
          for (const entry of order) {
            if (left <= this.maxBytes) break;
            const [pinned, , size, key] = entry as unknown as [number, number, number, string];
            if (pinned === 1) continue;
            victims.push(key);
            left -= size;
            bytes += size;
          }
          await this.db.blobs.bulkDelete(victims);
        }
        await this.db.meta.put({ key: TOTAL_BYTES_KEY, value: left });
        return { doomed: victims, evictedBytes: bytes, remaining: left };
      },
    );
    if (doomed.length === 0) return;
    this.log('evict', 'warn', 'evicted unpinned blobs', {
      evicted: doomed.length,
      evictedBytes,
      remaining,
    });
  }

  /**
   * Adds to the running total inside the caller's transaction and answers
   * it; a database without one starts from the size index.
   */
  private async addToTotal(delta: number): Promise<number> {
    const stored = await this.db.meta.get(TOTAL_BYTES_KEY);
    const total = (stored === undefined ? (await this.totalSize()) - delta : stored.value) + delta;
    await this.db.meta.put({ key: TOTAL_BYTES_KEY, value: total });
    return total;
  }

  async clear(): Promise<void> {
    this.log('delete', 'info', 'clearing all blobs');
    await this.db.transaction('rw', this.db.blobs, this.db.meta, async () => {
      await this.db.blobs.clear();
      await this.db.meta.put({ key: TOTAL_BYTES_KEY, value: 0 });
    });
  }
}
