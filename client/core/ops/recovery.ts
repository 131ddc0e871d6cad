/**
 * Soft delete and restore of subtrees. The recovery.put command sets the
 * deletion members of many rows at once and leaves every other member as
 * stored, so restoring a row never reverts an edit made while it was deleted.
 */

import { writeTransaction } from '../db/writeTransaction';
import type { Command } from '../engine/commandBus';
import type { EngineContext } from '../engine/context';
import type { CommandHandler } from '../engine/handlers';
import type { AppEngine } from '../engine/engine';
import type { JsonValue, SyncedRow } from '../model/records';
import { RECOVERY_TABLES, type RecoveryTableName } from '../model/tables';
import { isLive, settledInOrder } from '../repo/repositories';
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
  const entries = payload.map(checkedEntry);
  const { db } = ctx;
  await writeTransaction(db, db.tables, async () => {
    const rows = await readRows(
      ctx,
      entries.map(({ table, row }) => ({ table, id: row.id })),
    );
    const written = new Map<string, RecoveryEntry>();
    for (const { table, row } of entries) {
      const key = refKey(table, row.id);
      const stored = written.get(key)?.row ?? rows.get(key);
      written.set(key, { table, row: recoveredRow(stored, row, ctx.clock.nowIso()) });
    }
    const perTable = new Map<RecoveryTableName, SyncedRow[]>();
    for (const { table, row } of written.values()) appendTo(perTable, table, row);
    // Every table's rows and their tickets are sent together and awaited once.
    const writes: Promise<unknown>[] = [];
    for (const [table, tableRows] of perTable)
      writes.push(db.table<SyncedRow, string>(table).bulkPut(tableRows));
    writes.push(
      db.syncOutbox.bulkPut(
        [...written.values()].map(({ table, row }) => ({
          id: `${table}:${row.id}`,
          table,
          recordId: row.id,
          version: randomUuid(),
        })),
      ),
    );
    await settledInOrder(writes);
  });
}

/** Up to this many owners are looked up one index range each; more with one range over them all. */
const RANGE_LOOKUPS = 256;

/**
 * The rows whose indexed member names one of the owners. A range read per owner reads each range
 * whole, which is fast however many rows it holds; for many owners, one read of the index from the
 * lowest owner to the highest, kept to the owners' rows, costs one request where a walk over the
 * owners one by one would cost one per owner.
 */
async function childrenWhere(
  ctx: EngineContext,
  table: RecoveryTableName,
  member: string,
  owners: readonly string[],
): Promise<SyncedRow[]> {
  const rows = ctx.db.table<SyncedRow, string>(table);
  if (owners.length > RANGE_LOOKUPS) {
    const sorted = [...owners].sort();
    const wanted = new Set(sorted);
    const spanned = await rows
      .where(member)
      .between(sorted[0], sorted[sorted.length - 1], true, true)
      .toArray();
    return spanned.filter((row) => wanted.has(row[member] as string));
  }
  const ranges = await Promise.all(owners.map((owner) => rows.where(member).equals(owner).toArray()));
  return ranges.flat();
}

function ruleKeyOf(table: string, childTable: string, member: string): string {
  return JSON.stringify([table, childTable, member]);
}

function appendTo<K, V>(lists: Map<K, V[]>, key: K, value: V): void {
  const list = lists.get(key);
  if (list === undefined) lists.set(key, [value]);
  else list.push(value);
}

/** The stored rows of the refs, read with one bulk read per table, by refKey. */
async function readRows(ctx: EngineContext, refs: readonly RecordRef[]): Promise<Map<string, SyncedRow>> {
  const ids = new Map<RecoveryTableName, Set<string>>();
  for (const { table, id } of refs) ids.set(table, (ids.get(table) ?? new Set()).add(id));
  const rows = new Map<string, SyncedRow>();
  for (const [table, wanted] of ids) {
    const list = [...wanted];
    const stored = await ctx.db.table<SyncedRow, string>(table).bulkGet(list);
    stored.forEach((row, index) => {
      if (row !== undefined) rows.set(refKey(table, list[index] as string), row);
    });
  }
  return rows;
}

/**
 * The live children of the rows, in the order a breadth-first walk meets
 * them: per row, per child rule, in primary-key order. One index query per
 * child rule covers all rows of a table.
 */
async function liveChildren(ctx: EngineContext, rows: readonly RecoveryEntry[]): Promise<RecordRef[]> {
  const byRule = new Map<string, Map<string, SyncedRow[]>>();
  const parentIds = new Map<RecoveryTableName, string[]>();
  for (const { table, row } of rows) appendTo(parentIds, table, row.id);
  for (const [table, ids] of parentIds) {
    for (const [childTable, member] of CHILDREN[table]) {
      const found = await childrenWhere(ctx, childTable, member, ids);
      const byOwner = new Map<string, SyncedRow[]>();
      for (const child of found) {
        const owner = child[member];
        if (!isLive(child) || typeof owner !== 'string') continue;
        appendTo(byOwner, owner, child);
      }
      for (const group of byOwner.values()) group.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
      byRule.set(ruleKeyOf(table, childTable, member), byOwner);
    }
  }
  const children: RecordRef[] = [];
  for (const { table, row } of rows) {
    for (const [childTable, member] of CHILDREN[table]) {
      for (const child of byRule.get(ruleKeyOf(table, childTable, member))?.get(row.id) ?? []) {
        children.push({ table: childTable, id: child.id });
      }
    }
  }
  return children;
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
    if (!roots.every(({ table }) => isRecoveryTable(table))) throw new Error('Invalid recovery table');
    const seen = new Set<string>();
    const read: RecoveryEntry[] = [];
    // Level by level: one bulk read per table for the rows of a level, one index query per child rule.
    for (let level: readonly RecordRef[] = roots; level.length > 0;) {
      const stored = await readRows(ctx, level);
      const found: RecoveryEntry[] = [];
      for (const { table, id } of level) {
        const key = refKey(table, id);
        if (seen.has(key)) continue;
        seen.add(key);
        const row = stored.get(key);
        if (row !== undefined && isLive(row)) found.push({ table, row });
      }
      read.push(...found);
      level = await liveChildren(ctx, found);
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
    if (!isRecoveryTable(table)) throw new Error('Invalid recovery table');
    // Every row the walk can meet is read first, in bulk: the target, its deletion group (one
    // query per table) and, level by level, the owners of the rows read.
    const known = await readRows(ctx, [{ table, id }]);
    const target = known.get(refKey(table, id));
    const groups: [RecoveryTableName, SyncedRow[]][] = [];
    if (target?.deletedAt && target.deletionGroup) {
      for (const groupTable of RECOVERY_TABLES) {
        const rows = await ctx.db
          .table<SyncedRow, string>(groupTable)
          .where('deletedAt')
          .equals(target.deletedAt)
          .toArray();
        const members = rows.filter((row) => row.deletionGroup === target.deletionGroup);
        for (const row of members) known.set(refKey(groupTable, row.id), row);
        groups.push([groupTable, members]);
      }
    }
    await readOwners(ctx, known);

    const collected: RecoveryEntry[] = [];
    const visited = new Set<string>();
    const path = new Set<string>();
    const visit = (rowTable: RecoveryTableName, rowId: string): void => {
      const key = refKey(rowTable, rowId);
      if (path.has(key)) throw new Error('Recovery hierarchy contains a cycle');
      if (visited.has(key)) return;
      const row = known.get(key);
      if (row === undefined) throw new Error('Recovery parent is missing');
      path.add(key);
      for (const [ownerTable, ownerId] of ownersOf(rowTable, row)) visit(ownerTable, ownerId);
      path.delete(key);
      if (row.deletedAt) collected.push({ table: rowTable, row });
      visited.add(key);
    };
    visit(table, id);
    for (const [groupTable, members] of groups) {
      for (const row of members) visit(groupTable, row.id);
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

/** The owners a row names, as the restore follows them. */
function ownersOf(table: RecoveryTableName, row: SyncedRow): [RecoveryTableName, string][] {
  const owners: [RecoveryTableName, string][] = [];
  for (const [member, ownerTable] of OWNERS[table]) {
    const ownerId = hasOwn(row, member) ? row[member] : undefined;
    if (typeof ownerId === 'string' && ownerId !== '') owners.push([ownerTable, ownerId]);
  }
  return owners;
}

/** Adds to `known` the owners of its rows, and theirs, one bulk read per table and level. */
async function readOwners(ctx: EngineContext, known: Map<string, SyncedRow>): Promise<void> {
  const tried = new Set(known.keys());
  let level = [...known.entries()];
  while (level.length > 0) {
    const wanted: RecordRef[] = [];
    for (const [key, row] of level) {
      const rowTable = (JSON.parse(key) as [RecoveryTableName, string])[0];
      for (const [ownerTable, ownerId] of ownersOf(rowTable, row)) {
        const ownerKey = refKey(ownerTable, ownerId);
        if (tried.has(ownerKey)) continue;
        tried.add(ownerKey);
        wanted.push({ table: ownerTable, id: ownerId });
      }
    }
    const found = await readRows(ctx, wanted);
    for (const [key, row] of found) known.set(key, row);
    level = [...found.entries()];
  }
}
