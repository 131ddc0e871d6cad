/**
 * The strict reader of backup archives: it accepts exactly the ZIP layout
 * the writer produces (stored entries with the archive's own names) and
 * refuses anything else before reading any entry's data.
 */

import { type BackupInput, type ByteSource, toByteSource } from './byteSource';
import { archiveSizeLimit, BACKUP_LIMITS, type BackupLimits, backupError } from './manifest';
import { CENTRAL_RECORD_SIZE, END_RECORD_SIZE, LOCAL_HEADER_SIZE } from './zipWriter';

const END_RECORD = 0x06054b50;
const CENTRAL_RECORD = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
/** The end record with the longest comment a ZIP file can carry. */
const MAX_TAIL = END_RECORD_SIZE + 65_535;
const MAX_DIRECTORY_BYTES = 8_388_608;
const ENTRY_NAME = /^(?:manifest\.json|manifest\.sha256|blobs\/[0-9a-f]{64})$/;

/** Where one entry's data lie in the input. */
export interface ArchiveEntry {
  offset: number;
  length: number;
}

export type ArchiveEntries = Map<string, ArchiveEntry>;

const utf8 = new TextDecoder('utf-8');

function viewOf(bytes: Uint8Array): DataView {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

/** The position of the end record that, with its comment, ends exactly at the end of `tail`. */
function findEndRecord(tail: Uint8Array): number {
  const view = viewOf(tail);
  for (let p = tail.length - END_RECORD_SIZE; p >= 0; p -= 1) {
    if (
      view.getUint32(p, true) === END_RECORD &&
      p + END_RECORD_SIZE + view.getUint16(p + 20, true) === tail.length
    ) {
      return p;
    }
  }
  return -1;
}

/** Reads and checks the directory of an archive over a byte source; raises on the first fault. */
export async function readArchiveDirectory(
  source: ByteSource,
  limits: BackupLimits = BACKUP_LIMITS,
): Promise<ArchiveEntries> {
  const archiveLimit = archiveSizeLimit(limits);
  if (source.size > archiveLimit || source.size < END_RECORD_SIZE) {
    throw backupError('archive is too large or incomplete');
  }
  const tailStart = Math.max(0, source.size - MAX_TAIL);
  const tail = await source.read(tailStart, source.size - tailStart);
  const p = findEndRecord(tail);
  if (p < 0) throw backupError('missing ZIP directory');
  const end = viewOf(tail);
  const endPosition = tailStart + p;
  const recordsHere = end.getUint16(p + 8, true);
  const total = end.getUint16(p + 10, true);
  const directorySize = end.getUint32(p + 12, true);
  const directoryOffset = end.getUint32(p + 16, true);
  if (
    end.getUint16(p + 4, true) !== 0 ||
    end.getUint16(p + 6, true) !== 0 ||
    recordsHere !== total ||
    total > limits.files + 2 ||
    directorySize > MAX_DIRECTORY_BYTES ||
    directoryOffset + directorySize > endPosition
  ) {
    throw backupError('invalid ZIP directory');
  }

  const directory = await source.read(directoryOffset, directorySize);
  const view = viewOf(directory);
  const entries: ArchiveEntries = new Map();
  let sizes = 0;
  let cursor = 0;
  for (let index = 0; index < total; index += 1) {
    if (directory.length - cursor < CENTRAL_RECORD_SIZE || view.getUint32(cursor, true) !== CENTRAL_RECORD) {
      throw backupError('invalid ZIP entry');
    }
    const flags = view.getUint16(cursor + 8, true);
    const method = view.getUint16(cursor + 10, true);
    const compressed = view.getUint32(cursor + 20, true);
    const size = view.getUint32(cursor + 24, true);
    const nameLength = view.getUint16(cursor + 28, true);
    const extraLength = view.getUint16(cursor + 30, true);
    const commentLength = view.getUint16(cursor + 32, true);
    const headerOffset = view.getUint32(cursor + 42, true);
    const recordEnd = cursor + CENTRAL_RECORD_SIZE + nameLength + extraLength + commentLength;
    if (recordEnd > directory.length || (flags & 1) !== 0 || method !== 0 || compressed !== size) {
      throw backupError('unsupported or invalid ZIP entry');
    }
    const name = utf8.decode(
      directory.subarray(cursor + CENTRAL_RECORD_SIZE, cursor + CENTRAL_RECORD_SIZE + nameLength),
    );
    sizes += size;
    if (
      !ENTRY_NAME.test(name) ||
      entries.has(name) ||
      sizes > archiveLimit ||
      (name === 'manifest.json' && size > limits.manifest) ||
      (name === 'manifest.sha256' && size !== 64) ||
      headerOffset + LOCAL_HEADER_SIZE > directoryOffset
    ) {
      throw backupError('invalid archive entries');
    }
    const header = await source.read(headerOffset, LOCAL_HEADER_SIZE);
    const headerView = viewOf(header);
    if (
      header.length < LOCAL_HEADER_SIZE ||
      headerView.getUint32(0, true) !== LOCAL_HEADER ||
      headerView.getUint16(8, true) !== 0
    ) {
      throw backupError('invalid local file header');
    }
    const localNameLength = headerView.getUint16(26, true);
    const localExtraLength = headerView.getUint16(28, true);
    const localName = utf8.decode(await source.read(headerOffset + LOCAL_HEADER_SIZE, localNameLength));
    const dataOffset = headerOffset + LOCAL_HEADER_SIZE + localNameLength + localExtraLength;
    if (localName !== name || dataOffset + size > directoryOffset) {
      throw backupError('invalid local file bounds');
    }
    entries.set(name, { offset: dataOffset, length: size });
    cursor = recordEnd;
  }
  if (cursor !== directory.length || !entries.has('manifest.json') || !entries.has('manifest.sha256')) {
    throw backupError('incomplete archive');
  }
  return entries;
}

/** The entries of an archive: where each entry's data lie; nothing of them is read yet. */
export function readBackupArchive(input: BackupInput): Promise<ArchiveEntries> {
  return readArchiveDirectory(toByteSource(input));
}
