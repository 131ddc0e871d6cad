/**
 * File helpers the attachment and icon screens share: the checksum, the pixel size and
 * thumbnail of an image, a byte count as text, and handing bytes to the user as a download.
 */
import { sha256HexAsync } from '../util/crypto';

export const CHECKSUM_PREFIX = 'sha256:';
export const THUMBNAIL_MAX_SIDE = 320;
export const THUMBNAIL_QUALITY = 0.82;
/** How long the temporary address of a download stays valid. */
export const DOWNLOAD_URL_LIFETIME_MS = 10_000;

type Bytes = Blob | ArrayBuffer | Uint8Array;

async function bufferOf(bytes: Bytes): Promise<ArrayBuffer | Uint8Array> {
  return bytes instanceof Blob ? bytes.arrayBuffer() : bytes;
}

/** "sha256:" and the 64 lowercase hexadecimal digits of the bytes' SHA-256 digest. */
export async function fileChecksum(bytes: Bytes): Promise<string> {
  return CHECKSUM_PREFIX + (await sha256HexAsync(await bufferOf(bytes)));
}

export interface ImageInfo {
  width: number;
  height: number;
  /** Absent when the platform has no drawing surface. */
  thumbnail?: Blob;
}

interface DecodedImage {
  source: CanvasImageSource;
  width: number;
  height: number;
  release(): void;
}

const SVG_TYPE = 'image/svg+xml';

/** An SVG through an image element (createImageBitmap refuses SVG); undefined without a document. */
async function decodeSvg(bytes: Blob): Promise<DecodedImage | undefined> {
  if (typeof Image === 'undefined' || typeof URL.createObjectURL !== 'function') return undefined;
  const url = URL.createObjectURL(bytes);
  const release = () => URL.revokeObjectURL(url);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return { source: image, width: image.naturalWidth, height: image.naturalHeight, release };
  } catch (error) {
    release();
    throw error;
  }
}

async function decodeBitmap(bytes: Blob): Promise<DecodedImage | undefined> {
  if (typeof createImageBitmap !== 'function') return undefined;
  const bitmap = await createImageBitmap(bytes);
  return { source: bitmap, width: bitmap.width, height: bitmap.height, release: () => bitmap.close() };
}

function baseType(type: string): string {
  return type.split(';')[0]?.trim().toLowerCase() ?? '';
}

async function drawThumbnail(image: DecodedImage, type: string, maxSide: number): Promise<Blob | undefined> {
  if (typeof OffscreenCanvas === 'undefined') return undefined;
  const scale = Math.min(1, maxSide / Math.max(image.width, image.height));
  const width = Math.max(1, Math.round(image.width * scale));
  const height = Math.max(1, Math.round(image.height * scale));
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  if (context === null) return undefined;
  context.drawImage(image.source, 0, 0, width, height);
  // A type without an encoder comes out as PNG.
  return canvas.convertToBlob({ type: type === SVG_TYPE ? 'image/png' : type, quality: THUMBNAIL_QUALITY });
}

/**
 * The pixel size of an image and a thumbnail no larger than `maxSide` on either side (never
 * enlarged), in the image's own type (an SVG as PNG). Nothing for bytes that are not an image
 * or cannot be decoded here.
 */
export async function imageInfo(bytes: Blob, maxSide = THUMBNAIL_MAX_SIDE): Promise<ImageInfo | undefined> {
  const type = baseType(bytes.type);
  if (!type.startsWith('image/')) return undefined;
  let image: DecodedImage | undefined;
  try {
    image = type === SVG_TYPE ? await decodeSvg(bytes) : await decodeBitmap(bytes);
    if (image === undefined || image.width <= 0 || image.height <= 0) return undefined;
    const thumbnail = await drawThumbnail(image, type, maxSide);
    const info: ImageInfo = { width: image.width, height: image.height };
    if (thumbnail !== undefined) info.thumbnail = thumbnail;
    return info;
  } catch {
    return undefined;
  } finally {
    image?.release();
  }
}

const UNITS = {
  ru: ['Б', 'КБ', 'МБ', 'ГБ'],
  en: ['B', 'KB', 'MB', 'GB'],
} as const;

/** A byte count as text: "1023 Б", "1,5 КБ", "10 КБ"; English with locale "en". */
export function formatBytes(count: number, locale = 'ru'): string {
  const english = locale.toLowerCase().startsWith('en');
  const units = english ? UNITS.en : UNITS.ru;
  if (!(count >= 1024)) return `${Math.round(Number.isFinite(count) ? count : 0)} ${units[0]}`;
  let value = count / 1024;
  let unit = 1;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const digits = value < 10 ? 1 : 0;
  const text = new Intl.NumberFormat(english ? 'en-US' : 'ru-RU', {
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
  }).format(value);
  return `${text} ${units[unit]}`;
}

/**
 * Offers the bytes as a download under the name: a temporary address on an anchor with the
 * download attribute, clicked and removed; the address is released 10 s later. The page itself
 * never navigates to it.
 */
export function downloadBlob(bytes: Blob, filename: string): void {
  const url = URL.createObjectURL(bytes);
  const anchor = document.createElement('a');
  anchor.href = url;
  anchor.download = filename;
  anchor.rel = 'noopener';
  anchor.style.display = 'none';
  document.body.append(anchor);
  try {
    anchor.click();
  } finally {
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFETIME_MS);
  }
}

const SIGNATURES: ReadonlyArray<{ type: string; matches(head: Uint8Array): boolean }> = [
  {
    type: 'image/png',
    matches: (h) => [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((b, i) => h[i] === b),
  },
  { type: 'image/jpeg', matches: (h) => h[0] === 0xff && h[1] === 0xd8 && h[2] === 0xff },
  { type: 'image/gif', matches: (h) => ascii(h, 0, 4) === 'GIF8' },
  { type: 'image/webp', matches: (h) => ascii(h, 0, 4) === 'RIFF' && ascii(h, 8, 12) === 'WEBP' },
];

function ascii(head: Uint8Array, from: number, to: number): string {
  return String.fromCharCode(...head.subarray(from, to));
}

/** The image type the bytes' first bytes announce (PNG, JPEG, GIF, WebP), else undefined. */
export async function sniffImageType(bytes: Blob): Promise<string | undefined> {
  const head = new Uint8Array(await bytes.slice(0, 12).arrayBuffer());
  return SIGNATURES.find((signature) => signature.matches(head))?.type;
}

/** The bytes typed as given; the same blob when it already is. */
export function typedAs(bytes: Blob, type: string): Blob {
  return bytes.type === type ? bytes : new Blob([bytes], { type });
}
