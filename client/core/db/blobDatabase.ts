/**
 * The blob database beside each main database: the bytes of attachments
 * and icons, staged for upload (pinned) or downloaded (evictable).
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

export class BlobDatabase extends Dexie {
  declare blobs: Table<BlobRecord, string>;

  constructor(name: string = DEFAULT_BLOB_DATABASE_NAME) {
    super(name);
    this.version(1).stores({ blobs: 'key, lastAccess' });
    this.version(2).stores({ blobs: 'key, lastAccess, size, [pinned+lastAccess+size+key]' });
  }
}
