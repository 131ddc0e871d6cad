/**
 * Soft delete and restore of subtrees. The recovery.put command sets the
 * deletion members of many rows at once and leaves every other member as
 * stored, so restoring a row never reverts an edit made while it was deleted.
 */

import type { EngineContext } from '../engine/context';
import type { JsonValue, SyncedRow } from '../model/records';
import { RECOVERY_TABLES, type RecoveryTableName } from '../model/tables';
import { stampRow } from '../repo/stamp';
import { randomUuid } from '../util/crypto';
import { copyOwn, hasOwn, isPlainObject, setOwn } from '../util/json';

/** One entry of a recovery.put payload: a row and the table it belongs to. */
export interface RecoveryEntry {
  table: RecoveryTableName;
  row: SyncedRow;
}

const DELETION_MEMBERS = ['deletedAt', 'deletionGroup'] as const;

function isRecoveryTable(name: unknown): name is RecoveryTableName {
  return typeof name === 'string' && (RECOVERY_TABLES as readonly string[]).includes(name);
}

function checkedEntry(entry: unknown): RecoveryEntry {
  const table = isPlainObject(entry) ? entry.table : undefined;
  if (!isRecoveryTable(table)) throw new Error('Invalid recovery table');
  const row = isPlainObject(entry) ? entry.row : undefined;
  if (!isPlainObject(row) || typeof row.id !== 'string') throw new Error('Invalid recovery id');
  return { table, row: row as SyncedRow };
}

/** The stored row (or the entry's row) with the entry's deletion members and a new `updatedAt`. */
function recoveredRow(stored: SyncedRow | undefined, entryRow: SyncedRow, now: string): SyncedRow {
  const next = copyOwn(stored ?? entryRow);
  for (const name of DELETION_MEMBERS) {
    const value = hasOwn(entryRow, name) ? entryRow[name] : undefined;
    if (value === undefined) delete next[name];
    else setOwn(next, name, value);
  }
  setOwn(next, 'updatedAt', now);
  return stampRow(stored, next);
}

/**
 * The recovery.put handler: in one transaction, writes each entry's
 * `deletedAt` and `deletionGroup` over the stored row and renews its outbox
 * ticket. A bad entry aborts the whole command.
 */
export async function applyRecoveryPut(payload: JsonValue, ctx: EngineContext): Promise<void> {
  if (!Array.isArray(payload)) throw new TypeError('recovery.put: the payload must be a list');
  const { db } = ctx;
  await db.transaction('rw', db.tables, async () => {
    for (const raw of payload) {
      const { table, row } = checkedEntry(raw);
      const store = db.table<SyncedRow, string>(table);
      const stored = await store.get(row.id);
      await store.put(recoveredRow(stored, row, ctx.clock.nowIso()));
      await db.syncOutbox.put({
        id: `${table}:${row.id}`,
        table,
        recordId: row.id,
        version: randomUuid(),
      });
    }
  });
}
