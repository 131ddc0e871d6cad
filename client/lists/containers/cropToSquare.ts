/**
 * Draws a square of a decoded picture onto a 512 px canvas and encodes it: WebP where the browser
 * can encode it, PNG otherwise. Any failure gives none.
 */
import { CROP_OUTPUT, fittedSquare, type SourceSquare } from './cropMath';

export const CROP_QUALITY = 0.9;

export interface CroppedImage {
  blob: Blob;
  mime: string;
  size: number;
}

export type CropSource = CanvasImageSource & { width: number; height: number };

/** Whether the canvas can encode WebP; any error counts as no. Ask it of a small canvas: it encodes. */
export function canEncodeWebp(canvas: HTMLCanvasElement): boolean {
  try {
    return canvas.toDataURL('image/webp').startsWith('data:image/webp');
  } catch {
    return false;
  }
}

function naturalSizeOf(image: CropSource): { width: number; height: number } {
  if (typeof HTMLImageElement !== 'undefined' && image instanceof HTMLImageElement)
    return { width: image.naturalWidth, height: image.naturalHeight };
  return { width: image.width, height: image.height };
}

function encode(canvas: HTMLCanvasElement, mime: string): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob((blob) => resolve(blob), mime, CROP_QUALITY);
    } catch {
      resolve(null);
    }
  });
}

export async function cropToSquare(
  image: CropSource,
  square: SourceSquare,
  side: number = CROP_OUTPUT,
): Promise<CroppedImage | null> {
  try {
    const fitted = fittedSquare(naturalSizeOf(image), square);
    const canvas = document.createElement('canvas');
    canvas.width = side;
    canvas.height = side;
    const context = canvas.getContext('2d');
    if (!context) return null;
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    // The browser scales the square down itself, with its high-quality filter, off the page's thread
    // where it can; a large photo drawn straight onto the canvas costs several times as much.
    const x = Math.round(fitted.x);
    const y = Math.round(fitted.y);
    const size = Math.max(1, Math.round(fitted.size));
    const scaled = await createImageBitmap(image, x, y, size, size, {
      resizeWidth: side,
      resizeHeight: side,
      resizeQuality: 'high',
    });
    try {
      context.drawImage(scaled, 0, 0, side, side);
    } finally {
      scaled.close();
    }
    const probe = document.createElement('canvas');
    probe.width = 1;
    probe.height = 1;
    const mime = canEncodeWebp(probe) ? 'image/webp' : 'image/png';
    const blob = await encode(canvas, mime);
    if (!blob || blob.size === 0) return null;
    return { blob, mime, size: side };
  } catch {
    return null;
  }
}
