/**
 * The records of the sync protocol as the sync engine sees them. The HTTP
 * transport implements `SyncTransport` over the wire format.
 */

import type { JsonValue } from '../model/records';

/** The server's feed epoch, stored as received: opaque to the client. */
export type SyncEpoch = number | string;

/** One row of one table: sent by a push, received from a pull or as a push conflict. */
export interface SyncChange {
  table: string;
  id: string;
  /** The row as stored. Rows from the server are checked before they are written. */
  data: JsonValue;
  /** Sent with every pushed change: the row's `updatedAt`. */
  updatedAt?: string;
}

export interface SyncPushRequest {
  changes: SyncChange[];
}

export interface SyncPushResult {
  applied: number;
  cursor: number;
  /** The server's version of rows it merged differently or refused. */
  conflicts: SyncChange[];
}

export interface SyncPullResult {
  changes: SyncChange[];
  cursor: number;
  hasMore: boolean;
  epoch?: SyncEpoch | null;
  /** The server dropped its feed: the client must clear its synced tables and pull from 0. */
  reset?: boolean;
}

export interface SyncTransport {
  push(request: SyncPushRequest): Promise<SyncPushResult>;
  /** `epoch` is 0 while the client knows none. */
  pull(since: number, epoch: SyncEpoch): Promise<SyncPullResult>;
}

export interface SyncRunResult {
  /** Changes sent by the push. */
  pushed: number;
  /** Changes received over all pages, skipped ones included. */
  pulled: number;
  /** Conflict rows the push returned. */
  conflicts: number;
  /** The feed position reached. */
  cursor: number;
}
