/**
 * Soft delete and restore of subtrees. The recovery.put command sets the
 * deletion members of many rows at once and leaves every other member as
 * stored, so restoring a row never reverts an edit made while it was deleted.
 */

import type { Command } from '../engine/commandBus';
import type { EngineContext } from '../engine/context';
import type { CommandHandler } from '../engine/handlers';
import type { AppEngine } from '../engine/engine';
import type { JsonValue, SyncedRow } from '../model/records';
import { RECOVERY_TABLES, type RecoveryTableName } from '../model/tables';
import { isLive, type Repository } from '../repo/repositories';
import { stampRow } from '../repo/stamp';
import { randomUuid } from '../util/crypto';
import { copyOwn, hasOwn, isPlainObject, overlayOwn, setOwn } from '../util/json';
import { type CommandFlags, commandFlags } from './rowCommands';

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

/** The handlers this module's commands need. */
export const recoveryHandlers: readonly CommandHandler[] = Object.freeze([
  { id: 'recovery.put', apply: applyRecoveryPut },
]);

/** One row named by its table and id. */
export interface RecordRef {
  table: RecoveryTableName;
  id: string;
}

/** The children a soft delete follows: per table, the child tables and the member that names the row. */
const CHILDREN: Readonly<Record<RecoveryTableName, readonly (readonly [RecoveryTableName, string])[]>> = {
  areas: [
    ['areas', 'parentId'],
    ['projects', 'areaId'],
    ['items', 'areaId'],
    ['assets', 'areaId'],
  ],
  projects: [
    ['projects', 'parentId'],
    ['headings', 'projectId'],
    ['items', 'projectId'],
    ['assets', 'projectId'],
  ],
  items: [
    ['items', 'parentId'],
    ['comments', 'itemId'],
    ['attachments', 'itemId'],
  ],
  comments: [
    ['comments', 'parentId'],
    ['attachments', 'commentId'],
  ],
  headings: [],
  attachments: [],
  assets: [],
};

/** The owners a restore follows: per table, the members that name an owner and the owner's table. */
const OWNERS: Readonly<Record<RecoveryTableName, readonly (readonly [string, RecoveryTableName])[]>> = {
  areas: [['parentId', 'areas']],
  projects: [
    ['parentId', 'projects'],
    ['areaId', 'areas'],
  ],
  headings: [['projectId', 'projects']],
  items: [
    ['parentId', 'items'],
    ['projectId', 'projects'],
    ['areaId', 'areas'],
  ],
  comments: [
    ['itemId', 'items'],
    ['parentId', 'comments'],
  ],
  attachments: [
    ['itemId', 'items'],
    ['commentId', 'comments'],
  ],
  assets: [
    ['projectId', 'projects'],
    ['areaId', 'areas'],
  ],
};

function repositoryOf(ctx: EngineContext, table: RecoveryTableName): Repository<SyncedRow> {
  return ctx[table] as unknown as Repository<SyncedRow>;
}

function refKey(table: string, id: string): string {
  return JSON.stringify([table, id]);
}

function recoveryCommand(
  payload: readonly RecoveryEntry[],
  inverse: readonly RecoveryEntry[],
  flags: CommandFlags = {},
): Command {
  return {
    kind: 'recovery.put',
    payload: payload as unknown as JsonValue,
    inverse: { kind: 'recovery.put', payload: inverse as unknown as JsonValue },
    ...commandFlags(flags),
  };
}

/**
 * Soft-deletes the roots with their live descendants, breadth first, all
 * with one deletion time and one deletion group. Rows already deleted keep
 * their own group and are not followed. Answers the first row as marked.
 */
export async function removeRecords(
  engine: AppEngine,
  roots: readonly RecordRef[],
  options: CommandFlags = {},
): Promise<SyncedRow> {
  const { ctx, bus } = engine;
  let first: SyncedRow | undefined;
  await bus.dispatchPrepared(async () => {
    const queue = [...roots];
    const seen = new Set<string>();
    const read: RecoveryEntry[] = [];
    for (let next = queue.shift(); next !== undefined; next = queue.shift()) {
      const { table, id } = next;
      if (!isRecoveryTable(table)) throw new Error('Invalid recovery table');
      const key = refKey(table, id);
      if (seen.has(key)) continue;
      seen.add(key);
      const row = await repositoryOf(ctx, table).get(id);
      if (row === undefined || !isLive(row)) continue;
      read.push({ table, row });
      for (const [childTable, member] of CHILDREN[table]) {
        for (const child of await repositoryOf(ctx, childTable).liveWhere(member, id)) {
          queue.push({ table: childTable, id: child.id });
        }
      }
    }
    if (read.length === 0) throw new Error('Record is unavailable');
    const deletedAt = ctx.clock.nowIso();
    const deletionGroup = ctx.ids.next();
    const marked = read.map(({ table, row }) => ({
      table,
      row: overlayOwn(row, { deletedAt, deletionGroup, updatedAt: deletedAt }),
    }));
    first = marked[0]?.row;
    return recoveryCommand(marked, read, options);
  });
  return first as SyncedRow;
}

/** Soft-deletes one row with its subtree. */
export function removeRecord(
  engine: AppEngine,
  table: RecoveryTableName,
  id: string,
  options: CommandFlags = {},
): Promise<SyncedRow> {
  return removeRecords(engine, [{ table, id }], options);
}

/**
 * Restores a deleted row with every row of its deletion group, and for each
 * restored row its deleted owners, even when those were deleted in other
 * groups (the other members of those groups stay deleted). Owners come
 * before the rows that belong to them.
 */
export async function restoreDeleted(engine: AppEngine, table: RecoveryTableName, id: string): Promise<void> {
  const { ctx, bus } = engine;
  await bus.dispatchPrepared(async () => {
    const collected: RecoveryEntry[] = [];
    const visited = new Set<string>();
    const path = new Set<string>();

    const visit = async (rowTable: RecoveryTableName, rowId: string): Promise<void> => {
      const key = refKey(rowTable, rowId);
      if (path.has(key)) throw new Error('Recovery hierarchy contains a cycle');
      if (visited.has(key)) return;
      const row = await repositoryOf(ctx, rowTable).get(rowId);
      if (row === undefined) throw new Error('Recovery parent is missing');
      path.add(key);
      for (const [member, ownerTable] of OWNERS[rowTable]) {
        const ownerId = hasOwn(row, member) ? row[member] : undefined;
        if (typeof ownerId === 'string' && ownerId !== '') await visit(ownerTable, ownerId);
      }
      path.delete(key);
      if (row.deletedAt) collected.push({ table: rowTable, row });
      visited.add(key);
    };

    if (!isRecoveryTable(table)) throw new Error('Invalid recovery table');
    await visit(table, id);
    const target = await repositoryOf(ctx, table).get(id);
    if (target?.deletedAt && target.deletionGroup) {
      for (const groupTable of RECOVERY_TABLES) {
        const rows = await ctx.db
          .table<SyncedRow, string>(groupTable)
          .where('deletedAt')
          .equals(target.deletedAt)
          .toArray();
        for (const row of rows) {
          if (row.deletionGroup === target.deletionGroup) await visit(groupTable, row.id);
        }
      }
    }
    const now = ctx.clock.nowIso();
    const restored = collected.map(({ table: rowTable, row }) => {
      const live = copyOwn(row);
      for (const name of DELETION_MEMBERS) delete live[name];
      setOwn(live, 'updatedAt', now);
      return { table: rowTable, row: live };
    });
    return recoveryCommand(restored, collected);
  });
}
