/**
 * Standard base64 (RFC 4648 alphabet, padded) for bytes that cross the
 * native command channel. Uses the engine's own Uint8Array codec when it has
 * one, else btoa/atob over 32 KiB slices so no argument list or intermediate
 * string grows with the input.
 */

interface NativeBase64Uint8Array extends Uint8Array {
  toBase64(): string;
}

interface NativeBase64Constructor {
  fromBase64(text: string): Uint8Array;
}

/** 32 KiB, rounded down to whole 3-byte groups so slices concatenate without padding. */
const ENCODE_SLICE_BYTES = 32_766;
/** 32 KiB of base64 text: a whole number of 4-character groups. */
const DECODE_SLICE_CHARS = 32_768;

function hasNativeEncoder(bytes: Uint8Array): bytes is NativeBase64Uint8Array {
  return typeof (bytes as Partial<NativeBase64Uint8Array>).toBase64 === 'function';
}

function nativeDecoder(): NativeBase64Constructor | null {
  const ctor = Uint8Array as unknown as Partial<NativeBase64Constructor>;
  return typeof ctor.fromBase64 === 'function' ? (ctor as NativeBase64Constructor) : null;
}

export function toBase64(bytes: Uint8Array, useNative = true): string {
  if (useNative && hasNativeEncoder(bytes)) return bytes.toBase64();
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += ENCODE_SLICE_BYTES) {
    const slice = bytes.subarray(start, start + ENCODE_SLICE_BYTES);
    parts.push(btoa(String.fromCharCode(...slice)));
  }
  return parts.join('');
}

export function fromBase64(text: string, useNative = true): Uint8Array {
  const native = useNative ? nativeDecoder() : null;
  if (native) return native.fromBase64(text);
  const out = new Uint8Array(decodedLength(text));
  let offset = 0;
  for (let start = 0; start < text.length; start += DECODE_SLICE_CHARS) {
    const binary = atob(text.slice(start, start + DECODE_SLICE_CHARS));
    for (let i = 0; i < binary.length; i += 1) out[offset + i] = binary.charCodeAt(i);
    offset += binary.length;
  }
  return offset === out.length ? out : out.subarray(0, offset);
}

/** Number of bytes a padded base64 text of this length decodes to. */
export function decodedLength(text: string): number {
  let padding = 0;
  if (text.endsWith('==')) padding = 2;
  else if (text.endsWith('=')) padding = 1;
  return Math.max(0, Math.floor((text.length * 3) / 4) - padding);
}

/** Length of the padded base64 text for this many bytes. */
export function encodedLength(byteCount: number): number {
  return Math.ceil(byteCount / 3) * 4;
}
