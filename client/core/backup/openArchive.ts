/**
 * Opening a backup archive: its directory, the manifest against its digest
 * and every rule, every file against its size and digest; and the preview
 * of what a restore would change.
 */

import type { EngineContext } from '../engine/context';
import { sha256HexAsync } from '../util/crypto';
import { type BackupInput, type ByteSource, toByteSource } from './byteSource';
import {
  ARCHIVE_TABLES,
  BACKUP_LIMITS,
  type BackupLimits,
  type BackupManifest,
  backupError,
  validateBackupManifest,
} from './manifest';
import { type ArchiveEntries, type ArchiveEntry, readArchiveDirectory } from './zipReader';

export interface OpenedArchive {
  entries: ArchiveEntries;
  manifest: BackupManifest;
  /** Where the entries' bytes are read from. */
  source: ByteSource;
}

export interface BackupPreview {
  exportedAt: string;
  added: number;
  updated: number;
  kept: number;
  files: number;
}

/** Stored rows read per bulk read while previewing. */
export const PREVIEW_SLICE = 500;

const utf8 = new TextDecoder('utf-8');
const ascii = new TextDecoder('latin1');

export function readEntry(source: ByteSource, entry: ArchiveEntry): Promise<Uint8Array> {
  return source.read(entry.offset, entry.length);
}

/** Opens an archive over a byte source with the given limits; raises on the first fault. */
export async function openArchiveSource(
  source: ByteSource,
  limits: BackupLimits = BACKUP_LIMITS,
): Promise<OpenedArchive> {
  const entries = await readArchiveDirectory(source, limits);
  const manifestBytes = await readEntry(source, entries.get('manifest.json') as ArchiveEntry);
  const recorded = ascii.decode(await readEntry(source, entries.get('manifest.sha256') as ArchiveEntry));
  if ((await sha256HexAsync(manifestBytes)) !== recorded) throw backupError('manifest checksum mismatch');
  const manifest = validateBackupManifest(JSON.parse(utf8.decode(manifestBytes)) as unknown, limits);
  const paths = new Set(manifest.files.map((file) => file.path));
  for (const name of entries.keys()) {
    if (name.startsWith('blobs/') && !paths.has(name)) throw backupError('unreferenced file');
  }
  const hashed = new Set<string>();
  for (const file of manifest.files) {
    const entry = entries.get(file.path);
    if (entry === undefined || entry.length !== file.size) throw backupError('file size mismatch');
    if (hashed.has(file.path)) continue;
    if ((await sha256HexAsync(await readEntry(source, entry))) !== file.checksum) {
      throw backupError('file checksum mismatch');
    }
    hashed.add(file.path);
  }
  return { entries, manifest, source };
}

/** Reads and verifies an archive whole before anything uses it. */
export function openBackupArchive(input: BackupInput): Promise<OpenedArchive> {
  return openArchiveSource(toByteSource(input));
}

function updatedAtText(row: Readonly<Record<string, unknown>>): string {
  return typeof row.updatedAt === 'string' ? row.updatedAt : '';
}

/** Whether a stored row is at least as new as the archive's copy, so a restore keeps it. */
export function storedIsCurrent(
  stored: Readonly<Record<string, unknown>>,
  archived: Readonly<Record<string, unknown>>,
): boolean {
  return updatedAtText(stored) >= updatedAtText(archived);
}

/** What a restore of the archive would do to the engine's database; writes nothing. */
export async function previewBackup(ctx: EngineContext, input: BackupInput): Promise<BackupPreview> {
  const { manifest } = await openBackupArchive(input);
  const preview: BackupPreview = { exportedAt: manifest.exportedAt, added: 0, updated: 0, kept: 0, files: 0 };
  for (const table of ARCHIVE_TABLES) {
    const rows = manifest.tables[table];
    for (let start = 0; start < rows.length; start += PREVIEW_SLICE) {
      const slice = rows.slice(start, start + PREVIEW_SLICE);
      const stored = (await ctx.db.table(table).bulkGet(slice.map((row) => row.id))) as (
        { updatedAt?: unknown } | undefined
      )[];
      slice.forEach((row, index) => {
        const current = stored[index];
        if (current === undefined) preview.added += 1;
        else if (storedIsCurrent(current, row)) preview.kept += 1;
        else preview.updated += 1;
      });
    }
  }
  preview.files = manifest.files.length;
  return preview;
}
