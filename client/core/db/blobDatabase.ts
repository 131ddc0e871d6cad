/**
 * The blob database beside each main database: the bytes of attachments
 * and icons, staged for upload (pinned) or downloaded (evictable), and a
 * meta table with the running total of their sizes.
 */

import { Dexie, type Table } from 'dexie';

export const DEFAULT_BLOB_DATABASE_NAME = 'corvane-blobs';

export interface BlobRecord {
  key: string;
  buffer?: ArrayBuffer;
  /** Older records hold their content here instead of `buffer`. */
  blob?: Blob;
  type?: string;
  size?: number;
  /** 1: staged bytes, never evicted. */
  pinned?: 0 | 1;
  lastAccess?: number;
}

/** The blob database of an account key: "corvane-blobs:" followed by the key. */
export function blobDbNameFor(accountKey: string): string {
  return `${DEFAULT_BLOB_DATABASE_NAME}:${accountKey}`;
}

/** A bookkeeping value of the blob database, such as the running byte total. */
export interface BlobMetaEntry {
  key: string;
  value: number;
}

export class BlobDatabase extends Dexie {
  declare blobs: Table<BlobRecord, string>;
  declare meta: Table<BlobMetaEntry, string>;

  constructor(name: string = DEFAULT_BLOB_DATABASE_NAME) {
    super(name);
    this.version(1).stores({ blobs: 'key, lastAccess' });
    this.version(2).stores({ blobs: 'key, lastAccess, size, [pinned+lastAccess+size+key]' });
    this.version(3).stores({ meta: 'key' });
  }
}
