/**
 * Pixel sizes read from the first bytes of PNG, JPEG, WebP and GIF files, without decoding them,
 * and the limits a picture must keep before anything decodes it.
 */

export type HeaderImageType = 'png' | 'jpeg' | 'webp' | 'gif';

export interface HeaderSize {
  type: HeaderImageType;
  width: number;
  height: number;
}

export interface ImageLimits {
  maxBytes: number;
  maxSide: number;
  maxPixels: number;
}

/** What an uploaded picture may be before it is decoded: 20 MiB, 8,192 px a side, 40 megapixels. */
export const IMAGE_LIMITS: ImageLimits = Object.freeze({
  maxBytes: 20 * 1024 * 1024,
  maxSide: 8192,
  maxPixels: 40_000_000,
});

/** How many leading bytes `imageHeaderSize` needs at most for the usual files. */
export const IMAGE_HEADER_BYTES = 64 * 1024;

const u16be = (b: Uint8Array, at: number) => (b[at]! << 8) | b[at + 1]!;
const u16le = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8);
const u24le = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8) | (b[at + 2]! << 16);
const u32be = (b: Uint8Array, at: number) =>
  ((b[at]! << 24) >>> 0) + (b[at + 1]! << 16) + (b[at + 2]! << 8) + b[at + 3]!;
const ascii = (b: Uint8Array, at: number, text: string) =>
  b.length >= at + text.length && [...text].every((char, i) => b[at + i] === char.charCodeAt(0));

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function pngSize(b: Uint8Array): HeaderSize | null {
  if (b.length < 24 || !ascii(b, 12, 'IHDR')) return null;
  return { type: 'png', width: u32be(b, 16), height: u32be(b, 20) };
}

function gifSize(b: Uint8Array): HeaderSize | null {
  if (b.length < 10) return null;
  return { type: 'gif', width: u16le(b, 6), height: u16le(b, 8) };
}

function webpSize(b: Uint8Array): HeaderSize | null {
  if (ascii(b, 12, 'VP8 ')) {
    // A key frame: a 3-byte tag, the start code 9d 01 2a, then 14-bit sizes.
    if (b.length < 30 || b[23] !== 0x9d || b[24] !== 0x01 || b[25] !== 0x2a) return null;
    return { type: 'webp', width: u16le(b, 26) & 0x3fff, height: u16le(b, 28) & 0x3fff };
  }
  if (ascii(b, 12, 'VP8L')) {
    if (b.length < 25 || b[20] !== 0x2f) return null;
    const bits = (b[21]! | (b[22]! << 8) | (b[23]! << 16) | (b[24]! << 24)) >>> 0;
    return { type: 'webp', width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  if (ascii(b, 12, 'VP8X')) {
    if (b.length < 30) return null;
    return { type: 'webp', width: u24le(b, 24) + 1, height: u24le(b, 27) + 1 };
  }
  return null;
}

const JPEG_FRAME_MARKERS: ReadonlySet<number> = new Set([
  0xc0, 0xc1, 0xc2, 0xc3, 0xc5, 0xc6, 0xc7, 0xc9, 0xca, 0xcb, 0xcd, 0xce, 0xcf,
]);

function jpegSize(b: Uint8Array): HeaderSize | null {
  let at = 2;
  while (at + 3 < b.length) {
    if (b[at] !== 0xff) return null;
    const marker = b[at + 1]!;
    if (marker === 0xff) {
      at += 1;
      continue;
    }
    if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    if (marker === 0xd9 || marker === 0xda) return null;
    const length = u16be(b, at + 2);
    if (length < 2) return null;
    if (JPEG_FRAME_MARKERS.has(marker)) {
      if (at + 9 > b.length) return null;
      return { type: 'jpeg', height: u16be(b, at + 5), width: u16be(b, at + 7) };
    }
    at += 2 + length;
  }
  return null;
}

/** The declared pixel size of a PNG, JPEG, WebP or GIF file's bytes; null for others or truncated ones. */
export function imageHeaderSize(bytes: Uint8Array): HeaderSize | null {
  if (PNG_SIGNATURE.every((value, i) => bytes[i] === value)) return pngSize(bytes);
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return jpegSize(bytes);
  if (ascii(bytes, 0, 'GIF87a') || ascii(bytes, 0, 'GIF89a')) return gifSize(bytes);
  if (ascii(bytes, 0, 'RIFF') && ascii(bytes, 8, 'WEBP')) return webpSize(bytes);
  return null;
}

/** True when a picture of this many pixels a side stays within the limits. */
export function withinPixelLimits(
  width: number,
  height: number,
  limits: ImageLimits = IMAGE_LIMITS,
): boolean {
  return (
    width > 0 &&
    height > 0 &&
    width <= limits.maxSide &&
    height <= limits.maxSide &&
    width * height <= limits.maxPixels
  );
}
