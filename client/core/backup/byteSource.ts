/**
 * Byte sources of known size read at any offset: what the archive reader
 * takes, so that a large file is read in pieces and never whole.
 */

export interface ByteSource {
  readonly size: number;
  /** The bytes from `offset`, at most `length` of them (fewer at the end). */
  read(offset: number, length: number): Promise<Uint8Array>;
}

/** What callers may hand to the reader: a file, a blob, bytes, or a source of their own. */
export type BackupInput = Blob | Uint8Array | ArrayBuffer | ByteSource;

/** A source over a blob or file, reading each range through a slice. */
export function blobByteSource(blob: Blob): ByteSource {
  return {
    size: blob.size,
    async read(offset, length) {
      const end = Math.min(blob.size, offset + Math.max(0, length));
      if (offset >= end) return new Uint8Array(0);
      return new Uint8Array(await blob.slice(offset, end).arrayBuffer());
    },
  };
}

/**
 * A source over a copy of the bytes, so a caller changing its array
 * afterwards cannot change what is read.
 */
export function memoryByteSource(bytes: Uint8Array | ArrayBuffer): ByteSource {
  const copy = bytes instanceof Uint8Array ? bytes.slice() : new Uint8Array(bytes.slice(0));
  return {
    size: copy.length,
    async read(offset, length) {
      return copy.slice(offset, Math.min(copy.length, offset + Math.max(0, length)));
    },
  };
}

function isByteSource(input: BackupInput): input is ByteSource {
  return (
    typeof (input as ByteSource).read === 'function' &&
    typeof (input as ByteSource).size === 'number' &&
    !(input instanceof Blob)
  );
}

export function toByteSource(input: BackupInput): ByteSource {
  if (input instanceof Uint8Array || input instanceof ArrayBuffer) return memoryByteSource(input);
  if (isByteSource(input)) return input;
  return blobByteSource(input);
}
