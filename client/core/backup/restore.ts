/**
 * Restoring a backup archive into the engine's database: newer archived
 * rows win, files land on the device for the upload driver, and all of it
 * happens in one transaction, so a refused restore leaves nothing behind.
 */

import { Dexie, type Table } from 'dexie';
import type { EngineContext } from '../engine/context';
import type { LocalFile, OutboxTicket, RevisionSourceTable } from '../model/records';
import { SYNCED_TABLES } from '../model/tables';
import { recordRevision } from '../repo/revisions';
import { stampRow } from '../repo/stamp';
import { randomUuid, sha256HexAsync } from '../util/crypto';
import { compactJson, copyOwn, setOwn } from '../util/json';
import { type BackupInput, toByteSource } from './byteSource';
import { ARCHIVE_TABLES, type ArchiveRow, type ArchiveTable, backupError, digestNamed } from './manifest';
import { openArchiveSource, type OpenedArchive, readEntry, storedIsCurrent } from './openArchive';

export interface RestoreResult {
  /** Rows written. */
  imported: number;
  /** File byte records written. */
  files: number;
}

type StoredRow = Record<string, unknown> & { id: string };

const SYNCED = new Set<string>(SYNCED_TABLES);
const REVISED: Partial<Record<ArchiveTable, RevisionSourceTable>> = { items: 'items', comments: 'comments' };
const HIERARCHY_TABLES: readonly ArchiveTable[] = ['areas', 'projects', 'items'];
/** Rows read and written per request: a large table is restored in bulk, a slice at a time. */
const RESTORE_SLICE = 2_000;

function isLiveRow(row: StoredRow | undefined): row is StoredRow {
  return row !== undefined && !row.deletedAt;
}

/** The archived row as it is written: a fresh change time, and files pending upload again. */
function restoredCopy(table: ArchiveTable, archived: ArchiveRow, now: string): StoredRow {
  const copy = copyOwn(archived) as StoredRow;
  if (typeof copy.updatedAt === 'string' && copy.updatedAt !== '') setOwn(copy, 'updatedAt', now);
  if (table === 'attachments' || table === 'assets') {
    setOwn(copy, 'status', 'local');
    setOwn(copy, 'storageKey', null);
    if (table === 'attachments') setOwn(copy, 'thumbKey', null);
  }
  return copy;
}

/**
 * The live rows of the ids and of every ancestor they name, read in bulk a generation at a time;
 * an id without a live row maps to undefined.
 */
async function liveRowsWithAncestors(
  table: Table<StoredRow, string>,
  ids: readonly string[],
): Promise<Map<string, StoredRow | undefined>> {
  const rows = new Map<string, StoredRow | undefined>();
  let wanted = [...new Set(ids)];
  while (wanted.length > 0) {
    const next = new Set<string>();
    for (let from = 0; from < wanted.length; from += RESTORE_SLICE) {
      const slice = wanted.slice(from, from + RESTORE_SLICE);
      const found = await table.bulkGet(slice);
      slice.forEach((id, index) => {
        const row = found[index];
        rows.set(id, isLiveRow(row) ? row : undefined);
        const parentId = isLiveRow(row) ? row.parentId : undefined;
        if (typeof parentId === 'string' && !rows.has(parentId)) next.add(parentId);
      });
    }
    wanted = [...next].filter((id) => !rows.has(id));
  }
  return rows;
}

/**
 * Walks the parent chains that start at the archive's rows through the
 * rows now in the table. A cycle on such a chain is refused, and so is a
 * missing parent of a row this restore wrote; a local row whose parent is
 * gone counts as a root, as it does everywhere else.
 */
async function checkRestoredChains(
  table: Table<StoredRow, string>,
  starts: readonly string[],
  written: ReadonlySet<string>,
): Promise<void> {
  // Read first, then walk without awaiting: the transaction stays with this code only across
  // its own requests.
  const rows = await liveRowsWithAncestors(table, starts);
  const reachesRoot = new Set<string>();
  for (const start of starts) {
    let current = rows.get(start);
    const walk = new Set<string>();
    while (current !== undefined && !reachesRoot.has(current.id)) {
      if (walk.has(current.id)) throw backupError('hierarchy contains a cycle');
      walk.add(current.id);
      const parentId: unknown = current.parentId;
      if (parentId === null || parentId === undefined) break;
      const parent = typeof parentId === 'string' ? rows.get(parentId) : undefined;
      if (parent === undefined) {
        if (written.has(current.id)) throw backupError('parent missing');
        break;
      }
      current = parent;
    }
    for (const id of walk) reachesRoot.add(id);
  }
}

async function restoreRows(
  ctx: EngineContext,
  archive: OpenedArchive,
  written: Map<ArchiveTable, Set<string>>,
): Promise<number> {
  const now = ctx.clock.nowIso();
  const outbox = ctx.db.syncOutbox;
  let imported = 0;
  for (const table of ARCHIVE_TABLES) {
    const store = ctx.db.table<StoredRow, string>(table);
    const ids = new Set<string>();
    written.set(table, ids);
    const archivedRows = archive.manifest.tables[table];
    const revised = REVISED[table];
    // The manifest holds each id once, so a slice's stored rows are read before any of them is
    // written and written together once each has been decided.
    for (let from = 0; from < archivedRows.length; from += RESTORE_SLICE) {
      const slice = archivedRows.slice(from, from + RESTORE_SLICE);
      const storedRows = await store.bulkGet(slice.map((archived) => archived.id));
      const rows: StoredRow[] = [];
      const tickets: OutboxTicket[] = [];
      for (const [index, archived] of slice.entries()) {
        const stored = storedRows[index];
        if (
          (table === 'attachments' || table === 'assets') &&
          stored !== undefined &&
          digestNamed(stored.checksum) !== digestNamed(archived.checksum)
        ) {
          throw backupError('existing file has different content');
        }
        if (stored !== undefined && storedIsCurrent(stored, archived)) continue;
        const copy = restoredCopy(table, archived, now);
        if (
          revised !== undefined &&
          stored !== undefined &&
          compactJson(stored.body) !== compactJson(copy.body)
        ) {
          await recordRevision(ctx.db, revised, stored, 'restore', now);
        }
        rows.push(stampRow(stored, copy));
        if (SYNCED.has(table)) {
          tickets.push({
            id: `${table}:${archived.id}`,
            table,
            recordId: archived.id,
            version: randomUuid(),
          });
        }
        ids.add(archived.id);
        imported += 1;
      }
      if (rows.length > 0) await store.bulkPut(rows);
      if (tickets.length > 0) await outbox.bulkPut(tickets);
    }
  }
  return imported;
}

async function restoreFiles(ctx: EngineContext, archive: OpenedArchive): Promise<number> {
  let files = 0;
  for (const file of archive.manifest.files) {
    const row = await ctx.db.table<StoredRow, string>(file.kind).get(file.id);
    if (!isLiveRow(row) || digestNamed(row.checksum) !== file.checksum) continue;
    const entry = archive.entries.get(file.path);
    if (entry === undefined) throw backupError('file changed while restoring');
    const bytes = await Dexie.waitFor(readEntry(archive.source, entry));
    if ((await Dexie.waitFor(sha256HexAsync(bytes))) !== file.checksum) {
      throw backupError('file changed while restoring');
    }
    const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
    const record: LocalFile = {
      id: file.id,
      buffer,
      mime: file.mime,
      checksum: file.checksum,
      size: file.size,
    };
    await ctx.db.localFiles.put(record);
    files += 1;
  }
  return files;
}

/**
 * Verifies the archive whole, then merges it into the engine's database in
 * one transaction. Notifies no listener: the caller reloads its views.
 */
export async function restoreBackup(ctx: EngineContext, input: BackupInput): Promise<RestoreResult> {
  const archive = await openArchiveSource(toByteSource(input));
  const db = ctx.db;
  const tables = [...ARCHIVE_TABLES.map((table) => db.table(table)), db.localFiles, db.syncOutbox];
  return ctx.runMutation(() =>
    db.transaction('rw', tables, async () => {
      const written = new Map<ArchiveTable, Set<string>>();
      const imported = await restoreRows(ctx, archive, written);
      for (const table of HIERARCHY_TABLES) {
        await checkRestoredChains(
          db.table<StoredRow, string>(table),
          archive.manifest.tables[table].map((row) => row.id),
          written.get(table) ?? new Set(),
        );
      }
      const files = await restoreFiles(ctx, archive);
      return { imported, files };
    }),
  );
}
