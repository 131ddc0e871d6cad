/**
 * Adoption: the data made on this device before sign-in (or in the per-user
 * database) is copied once into an account's empty database, rows, tickets,
 * history and staged file bytes alike, so its first sync pushes them.
 */

import { Dexie } from 'dexie';
import { BlobDatabase, blobDbNameFor } from '../db/blobDatabase';
import { LocalDatabase } from '../db/localDatabase';
import { ALL_TABLES } from '../model/tables';
import { type NamedLockManager, withNamedLock } from '../util/locks';
import {
  ANON_ACCOUNT,
  ANON_CLAIM_STORAGE_KEY,
  type AccountKey,
  dbNameFor,
  isWorkspaceKey,
  readStored,
  userAccountKey,
  writeStored,
} from './accountKeys';

export const ADOPT_LOCK_NAME = 'corvane-adopt-anon';
export const ADOPTED_FROM_META_KEY = 'account.adoptedFrom';

export interface AdoptionOptions {
  /** Replaces the platform's lock manager; null forces the in-process lock. */
  locks?: NamedLockManager | null;
}

async function holdsAnyRow(db: LocalDatabase): Promise<boolean> {
  for (const table of ALL_TABLES) if ((await db.table(table).count()) > 0) return true;
  return false;
}

/**
 * Copies the pinned (staged, not yet uploaded) blob records of one key's
 * blob database into another's, so adopted attachment and icon rows keep
 * their bytes. A source blob database that does not exist is not created.
 */
async function copyPinnedBlobs(fromKey: AccountKey, toKey: AccountKey): Promise<void> {
  const sourceName = blobDbNameFor(fromKey);
  if (!(await Dexie.exists(sourceName))) return;
  const source = new BlobDatabase(sourceName);
  const target = new BlobDatabase(blobDbNameFor(toKey));
  try {
    const pinned = await source.blobs.filter((record) => record.pinned === 1).toArray();
    if (pinned.length > 0) await target.blobs.bulkPut(pinned);
  } finally {
    source.close();
    target.close();
  }
}

/**
 * Copies every row of one key's database into another key's empty database
 * and notes where they came from. Returns whether anything was copied.
 */
export async function copyDatabase(
  fromKey: AccountKey,
  toKey: AccountKey,
  adoptedFrom: AccountKey,
): Promise<boolean> {
  const source = new LocalDatabase(dbNameFor(fromKey));
  const target = new LocalDatabase(dbNameFor(toKey));
  try {
    await Promise.all([source.open(), target.open()]);
    if (await holdsAnyRow(target)) return false;
    const rows = await source.transaction('r', ALL_TABLES, () =>
      Promise.all(ALL_TABLES.map((table) => source.table(table).toArray())),
    );
    if (rows.every((tableRows) => tableRows.length === 0)) return false;
    // Bytes first: rows without their staged bytes could never upload.
    await copyPinnedBlobs(fromKey, toKey);
    await target.transaction('rw', [...ALL_TABLES, 'meta'], async () => {
      for (const [index, table] of ALL_TABLES.entries()) {
        const tableRows = rows[index] ?? [];
        if (tableRows.length > 0) await target.table(table).bulkPut(tableRows);
      }
      await target.meta.put({ key: ADOPTED_FROM_META_KEY, value: adoptedFrom });
    });
    return true;
  } finally {
    source.close();
    target.close();
  }
}

/**
 * At start, before the engine opens: the first account to start on this
 * device takes the anonymous data. The claim flag is written before the
 * copy, so the data is never offered to a second account.
 */
export async function adoptAnonymousData(key: AccountKey, options: AdoptionOptions = {}): Promise<void> {
  if (key === ANON_ACCOUNT || readStored(ANON_CLAIM_STORAGE_KEY) !== null) return;
  await withNamedLock(
    ADOPT_LOCK_NAME,
    async () => {
      if (readStored(ANON_CLAIM_STORAGE_KEY) !== null) return;
      if (!writeStored(ANON_CLAIM_STORAGE_KEY, key)) return;
      await copyDatabase(ANON_ACCOUNT, key, ANON_ACCOUNT);
    },
    options.locks,
  );
}

/** On a switch to a workspace: its empty database takes the per-user data. */
export async function adoptUserData(
  userId: string | null | undefined,
  key: AccountKey,
  options: AdoptionOptions = {},
): Promise<void> {
  if (!userId || !isWorkspaceKey(key)) return;
  const userKey = userAccountKey(userId);
  await withNamedLock(
    ADOPT_LOCK_NAME,
    async () => {
      await copyDatabase(userKey, key, userKey);
    },
    options.locks,
  );
}
