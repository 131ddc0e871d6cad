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
  const reachesRoot = new Set<string>();
  const cache = new Map<string, StoredRow | undefined>();
  const liveRow = async (id: string): Promise<StoredRow | undefined> => {
    if (!cache.has(id)) {
      const row = await table.get(id);
      cache.set(id, isLiveRow(row) ? row : undefined);
    }
    return cache.get(id);
  };
  for (const start of starts) {
    let current = await liveRow(start);
    const walk = new Set<string>();
    while (current !== undefined && !reachesRoot.has(current.id)) {
      if (walk.has(current.id)) throw backupError('hierarchy contains a cycle');
      walk.add(current.id);
      const parentId: unknown = current.parentId;
      if (parentId === null || parentId === undefined) break;
      const parent = typeof parentId === 'string' ? await liveRow(parentId) : undefined;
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
    for (const archived of archive.manifest.tables[table]) {
      const stored = await store.get(archived.id);
      if (
        (table === 'attachments' || table === 'assets') &&
        stored !== undefined &&
        digestNamed(stored.checksum) !== digestNamed(archived.checksum)
      ) {
        throw backupError('existing file has different content');
      }
      if (stored !== undefined && storedIsCurrent(stored, archived)) continue;
      const copy = restoredCopy(table, archived, now);
      const revised = REVISED[table];
      if (
        revised !== undefined &&
        stored !== undefined &&
        compactJson(stored.body) !== compactJson(copy.body)
      ) {
        await recordRevision(ctx.db, revised, stored, 'restore', now);
      }
      await store.put(stampRow(stored, copy));
      if (SYNCED.has(table)) {
        const ticket: OutboxTicket = {
          id: `${table}:${archived.id}`,
          table,
          recordId: archived.id,
          version: randomUuid(),
        };
        await outbox.put(ticket);
      }
      ids.add(archived.id);
      imported += 1;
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
