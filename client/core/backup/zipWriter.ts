/**
 * The ZIP writer of backup archives: stored entries with data descriptors,
 * the central directory and the end record, streamed piece by piece to a
 * sink that is never more than one piece behind.
 */

import { backupError } from './manifest';

const LOCAL_HEADER = 0x04034b50;
const DATA_DESCRIPTOR = 0x08074b50;
const CENTRAL_RECORD = 0x02014b50;
const END_RECORD = 0x06054b50;
const VERSION = 20;
const FLAG_DESCRIPTOR = 0x0008;

export const LOCAL_HEADER_SIZE = 30;
export const DESCRIPTOR_SIZE = 16;
export const CENTRAL_RECORD_SIZE = 46;
export const END_RECORD_SIZE = 22;

export interface DosTime {
  time: number;
  date: number;
}

/** A local time in the ZIP form: two-second steps, years from 1980; raises outside 1980-2099. */
export function dosTime(at: Date): DosTime {
  const year = at.getFullYear();
  if (year < 1980 || year > 2099) {
    throw backupError(`the device's date (${year}) cannot be written into an archive`);
  }
  return {
    time: (at.getHours() << 11) | (at.getMinutes() << 5) | (at.getSeconds() >> 1),
    date: ((year - 1980) << 9) | ((at.getMonth() + 1) << 5) | at.getDate(),
  };
}

function asciiBytes(name: string): Uint8Array {
  const bytes = new Uint8Array(name.length);
  for (let i = 0; i < name.length; i += 1) bytes[i] = name.charCodeAt(i) & 0x7f;
  return bytes;
}

export function localHeader(name: string, at: DosTime): Uint8Array {
  const nameBytes = asciiBytes(name);
  const bytes = new Uint8Array(LOCAL_HEADER_SIZE + nameBytes.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, LOCAL_HEADER, true);
  view.setUint16(4, VERSION, true);
  view.setUint16(6, FLAG_DESCRIPTOR, true);
  view.setUint16(8, 0, true);
  view.setUint16(10, at.time, true);
  view.setUint16(12, at.date, true);
  view.setUint16(26, nameBytes.length, true);
  bytes.set(nameBytes, LOCAL_HEADER_SIZE);
  return bytes;
}

export function dataDescriptor(crc: number, size: number): Uint8Array {
  const bytes = new Uint8Array(DESCRIPTOR_SIZE);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, DATA_DESCRIPTOR, true);
  view.setUint32(4, crc, true);
  view.setUint32(8, size, true);
  view.setUint32(12, size, true);
  return bytes;
}

/** What the central directory keeps of one written entry. */
export interface WrittenEntry {
  name: string;
  crc: number;
  size: number;
  offset: number;
}

/** The central directory with the end record after it, as one piece. */
export function centralDirectory(entries: readonly WrittenEntry[], at: DosTime, offset: number): Uint8Array {
  const names = entries.map((entry) => asciiBytes(entry.name));
  const directorySize = names.reduce((sum, name) => sum + CENTRAL_RECORD_SIZE + name.length, 0);
  const bytes = new Uint8Array(directorySize + END_RECORD_SIZE);
  const view = new DataView(bytes.buffer);
  let cursor = 0;
  entries.forEach((entry, index) => {
    const name = names[index] as Uint8Array;
    view.setUint32(cursor, CENTRAL_RECORD, true);
    view.setUint8(cursor + 4, VERSION);
    view.setUint8(cursor + 5, 0);
    view.setUint16(cursor + 6, VERSION, true);
    view.setUint16(cursor + 8, FLAG_DESCRIPTOR, true);
    view.setUint16(cursor + 10, 0, true);
    view.setUint16(cursor + 12, at.time, true);
    view.setUint16(cursor + 14, at.date, true);
    view.setUint32(cursor + 16, entry.crc, true);
    view.setUint32(cursor + 20, entry.size, true);
    view.setUint32(cursor + 24, entry.size, true);
    view.setUint16(cursor + 28, name.length, true);
    view.setUint32(cursor + 42, entry.offset, true);
    bytes.set(name, cursor + CENTRAL_RECORD_SIZE);
    cursor += CENTRAL_RECORD_SIZE + name.length;
  });
  view.setUint32(cursor, END_RECORD, true);
  view.setUint16(cursor + 8, entries.length, true);
  view.setUint16(cursor + 10, entries.length, true);
  view.setUint32(cursor + 12, directorySize, true);
  view.setUint32(cursor + 16, offset, true);
  return bytes;
}

export type ArchiveSink = (bytes: Uint8Array) => Promise<void> | void;

/**
 * The archive's output: counts every piece, refuses the piece that would
 * pass the size limit, and hands pieces to the sink one after another.
 * After the first failure (the limit or the sink's own) nothing more
 * reaches the sink.
 */
export class ArchiveOutput {
  private written = 0;
  private chain: Promise<void> = Promise.resolve();
  private failure: { error: unknown } | undefined;

  constructor(
    private readonly sink: ArchiveSink,
    private readonly limit: number,
  ) {}

  /** Bytes counted so far: the offset of the next piece in the file. */
  get offset(): number {
    return this.written;
  }

  emit(piece: Uint8Array): void {
    if (this.failure !== undefined) return;
    this.written += piece.length;
    if (this.written > this.limit) {
      this.failure = { error: backupError('archive exceeds the safety limit') };
      return;
    }
    const copy = piece.slice();
    this.chain = this.chain.then(async () => {
      if (this.failure !== undefined) return;
      try {
        await this.sink(copy);
      } catch (error) {
        this.failure ??= { error };
      }
    });
  }

  /** Waits until the sink has taken every piece so far; raises the first failure. */
  async drain(): Promise<void> {
    await this.chain;
    if (this.failure !== undefined) throw this.failure.error;
  }
}
