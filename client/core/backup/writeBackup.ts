/**
 * Writes one local database as a backup archive: a snapshot of its live
 * rows taken inside the engine's write queue, then every attachment and
 * icon file once, the manifest and its digest, streamed to a sink.
 */

import type { EngineContext } from '../engine/context';
import { accountPort } from '../ports/account';
import { sha256HexAsync } from '../util/crypto';
import { compactJson, copyOwn, setOwn } from '../util/json';
import { crc32 } from './crc32';
import {
  ARCHIVE_FORMAT,
  ARCHIVE_TABLES,
  ARCHIVE_VERSION,
  type ArchiveRow,
  type ArchiveTable,
  archiveSizeLimit,
  BACKUP_LIMITS,
  type BackupFileEntry,
  type BackupLimits,
  type BackupManifest,
  backupError,
  blobPath,
  digestNamed,
  validateBackupManifest,
} from './manifest';
import {
  type ArchiveSink,
  ArchiveOutput,
  centralDirectory,
  dataDescriptor,
  type DosTime,
  dosTime,
  localHeader,
  type WrittenEntry,
} from './zipWriter';

/** The largest piece of file data handed to the sink at once. */
export const ARCHIVE_SLICE_BYTES = 65_536;

export type FileBytes = Blob | ArrayBuffer | Uint8Array;

/** Where the writer gets the full bytes of each attachment and icon; nothing when they cannot be had. */
export interface BackupFileSource {
  getAttachment(row: ArchiveRow): Promise<FileBytes | null | undefined> | FileBytes | null | undefined;
  getAsset(row: ArchiveRow): Promise<FileBytes | null | undefined> | FileBytes | null | undefined;
}

export type BackupProgress = (done: number, total: number) => void;

export interface BackupWriteOptions {
  progress?: BackupProgress;
  limits?: BackupLimits;
  /** Receives a line for each kind of row left out of the archive. */
  log?: (message: string) => void;
}

const textEncoder = new TextEncoder();

function isEmptyDeletion(value: unknown): boolean {
  return value === undefined || value === null || value === '';
}

async function takeSnapshot(ctx: EngineContext): Promise<Record<ArchiveTable, ArchiveRow[]>> {
  const db = ctx.db;
  return ctx.runMutation(() =>
    db.transaction(
      'r',
      ARCHIVE_TABLES.map((table) => db.table(table)),
      async () => {
        const tables = {} as Record<ArchiveTable, ArchiveRow[]>;
        for (const table of ARCHIVE_TABLES) {
          const rows = (await db.table(table).toArray()) as ArchiveRow[];
          tables[table] = rows.filter((row) => isEmptyDeletion(row.deletedAt));
        }
        return tables;
      },
    ),
  );
}

function namesMissing(value: unknown, ids: ReadonlySet<string>): boolean {
  return typeof value === 'string' && value !== '' && !ids.has(value);
}

function withNulled(row: ArchiveRow, references: [string, ReadonlySet<string>][]): ArchiveRow {
  const dangling = references.filter(([name, ids]) => namesMissing(row[name], ids));
  if (dangling.length === 0) return row;
  const copy = copyOwn(row);
  for (const [name] of dangling) setOwn(copy, name, null);
  return copy;
}

/**
 * The owner members of a row name rows that are not archived: a row whose
 * owner was deleted while it lived on. Rows with no owner set, or two, are
 * kept, so the manifest check reports them.
 */
function ownerGone(row: ArchiveRow, owners: [string, ReadonlySet<string>][]): boolean {
  const set = owners.filter(([name]) => typeof row[name] === 'string' && row[name] !== '');
  return set.length === 1 && set.every(([name, ids]) => namesMissing(row[name], ids));
}

/**
 * The archived copies of the snapshot: a parent, project or area that is
 * no longer live reads as none, and comments, headings, attachments and
 * icons whose owner is not archived are left out. The local rows stay as
 * they are; only the archive is made consistent.
 */
export function archivedCopies(snapshot: Record<ArchiveTable, ArchiveRow[]>): {
  tables: Record<ArchiveTable, ArchiveRow[]>;
  omitted: Partial<Record<ArchiveTable, number>>;
} {
  const ids = (rows: readonly ArchiveRow[]): Set<string> => new Set(rows.map((row) => row.id));
  const tables = { ...snapshot };
  const omitted: Partial<Record<ArchiveTable, number>> = {};
  const areas = ids(snapshot.areas);
  const projects = ids(snapshot.projects);
  const items = ids(snapshot.items);
  tables.areas = snapshot.areas.map((row) => withNulled(row, [['parentId', areas]]));
  tables.projects = snapshot.projects.map((row) =>
    withNulled(row, [
      ['parentId', projects],
      ['areaId', areas],
    ]),
  );
  tables.items = snapshot.items.map((row) =>
    withNulled(row, [
      ['parentId', items],
      ['projectId', projects],
      ['areaId', areas],
    ]),
  );
  const keep = (table: ArchiveTable, owners: [string, ReadonlySet<string>][]): void => {
    const kept = tables[table].filter((row) => !ownerGone(row, owners));
    if (kept.length !== tables[table].length) omitted[table] = tables[table].length - kept.length;
    tables[table] = kept;
  };
  keep('headings', [['projectId', projects]]);
  keep('comments', [['itemId', items]]);
  const comments = ids(tables.comments);
  keep('attachments', [
    ['itemId', items],
    ['commentId', comments],
  ]);
  keep('assets', [
    ['projectId', projects],
    ['areaId', areas],
  ]);
  return { tables, omitted };
}

async function bytesOf(file: FileBytes): Promise<Uint8Array> {
  if (file instanceof Uint8Array) return file;
  if (file instanceof ArrayBuffer) return new Uint8Array(file);
  return new Uint8Array(await file.arrayBuffer());
}

class ArchiveStream {
  private readonly entries: WrittenEntry[] = [];

  constructor(
    private readonly output: ArchiveOutput,
    private readonly at: DosTime,
  ) {}

  /** One entry: header, data in slices (each awaited), descriptor (awaited). */
  async writeEntry(name: string, bytes: Uint8Array): Promise<void> {
    const offset = this.output.offset;
    this.output.emit(localHeader(name, this.at));
    let crc = 0;
    for (let start = 0; start < bytes.length; start += ARCHIVE_SLICE_BYTES) {
      const slice = bytes.subarray(start, start + ARCHIVE_SLICE_BYTES);
      crc = crc32(slice, crc);
      this.output.emit(slice);
      await this.output.drain();
    }
    this.output.emit(dataDescriptor(crc, bytes.length));
    await this.output.drain();
    this.entries.push({ name, crc, size: bytes.length, offset });
  }

  async close(): Promise<void> {
    this.output.emit(centralDirectory(this.entries, this.at, this.output.offset));
    await this.output.drain();
  }
}

/** The writer with its limits and log as parameters; `writeBackup` is this with the product's limits. */
export async function writeBackupArchive(
  ctx: EngineContext,
  source: BackupFileSource,
  sink: ArchiveSink,
  options: BackupWriteOptions = {},
): Promise<void> {
  const limits = options.limits ?? BACKUP_LIMITS;
  const { tables, omitted } = archivedCopies(await takeSnapshot(ctx));
  for (const [table, count] of Object.entries(omitted)) {
    options.log?.(`left ${count} ${table} out of the backup: their owner is deleted`);
  }
  const manifest: BackupManifest = {
    format: ARCHIVE_FORMAT,
    version: ARCHIVE_VERSION,
    exportedAt: ctx.clock.nowIso(),
    tables,
    files: [],
  };
  const fileRows: ['attachments' | 'assets', ArchiveRow][] = [
    ...tables.attachments.map((row): ['attachments', ArchiveRow] => ['attachments', row]),
    ...tables.assets.map((row): ['assets', ArchiveRow] => ['assets', row]),
  ];
  const declared = fileRows.reduce((sum, [, row]) => sum + Number(row.size), 0);
  if (!Number.isFinite(declared) || declared > limits.bytes) {
    throw backupError('archive exceeds the 512 MiB safety limit');
  }

  const stream = new ArchiveStream(
    new ArchiveOutput(sink, archiveSizeLimit(limits)),
    dosTime(ctx.clock.now()),
  );
  const total = fileRows.length;
  options.progress?.(0, total);
  const blobsWritten = new Set<string>();
  let fileBytes = 0;
  for (const [kind, row] of fileRows) {
    const file = await (kind === 'attachments' ? source.getAttachment(row) : source.getAsset(row));
    if (file === null || file === undefined)
      throw backupError('a file is unavailable; connect to sync and retry');
    const bytes = await bytesOf(file);
    fileBytes += bytes.length;
    if (fileBytes > limits.bytes) throw backupError('archive exceeds the 512 MiB safety limit');
    const digest = await sha256HexAsync(bytes);
    if (digestNamed(row.checksum) !== digest || row.size !== bytes.length) {
      throw backupError('file integrity mismatch');
    }
    const path = blobPath(digest);
    if (!blobsWritten.has(path)) {
      await stream.writeEntry(path, bytes);
      blobsWritten.add(path);
    }
    const entry: BackupFileEntry = {
      id: row.id,
      kind,
      path,
      checksum: digest,
      size: bytes.length,
      mime: typeof row.mime === 'string' ? row.mime : String(row.mime),
    };
    manifest.files.push(entry);
    options.progress?.(manifest.files.length, total);
  }

  validateBackupManifest(manifest, limits);
  const manifestBytes = textEncoder.encode(compactJson(manifest));
  if (manifestBytes.length > limits.manifest) throw backupError('manifest is too large');
  await stream.writeEntry('manifest.json', manifestBytes);
  await stream.writeEntry('manifest.sha256', textEncoder.encode(await sha256HexAsync(manifestBytes)));
  await stream.close();
}

/**
 * Writes the archive of the engine's database to `sink`, piece by piece,
 * reporting (files done, files in all) to `progress`.
 */
export function writeBackup(
  ctx: EngineContext,
  source: BackupFileSource,
  sink: ArchiveSink,
  progress?: BackupProgress,
): Promise<void> {
  return writeBackupArchive(ctx, source, sink, { progress, log: backupLog });
}

/** The whole archive in memory, for platforms that save a file in one piece. */
export async function exportBackupBytes(ctx: EngineContext, source: BackupFileSource): Promise<Uint8Array> {
  const pieces: Uint8Array[] = [];
  await writeBackupArchive(ctx, source, (piece) => void pieces.push(piece), { log: backupLog });
  const archive = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let offset = 0;
  for (const piece of pieces) {
    archive.set(piece, offset);
    offset += piece.length;
  }
  return archive;
}

function backupLog(message: string): void {
  accountPort().debugLog('general', 'info', message);
}
