/**
 * Reduces a picked photo to a square JPEG of the given side from its centred square. The declared
 * size is read from the file's header first: an image over 40 megapixels, or one whose header
 * cannot be read, is refused before any decoder sees it.
 */
import { HEADER_BYTES, imageDimensions } from './imageDimensions';

export const AVATAR_SIDE = 512;
export const AVATAR_QUALITY = 0.9;
export const AVATAR_MAX_BYTES = 10 * 1024 * 1024;
export const AVATAR_MAX_PIXELS = 40_000_000;
export const AVATAR_PICKER_TYPES = 'image/png,image/jpeg,image/webp';

export type AvatarFailure = 'not_an_image' | 'too_large' | 'canvas_unsupported' | 'encode_failed';

type Decoded = { source: CanvasImageSource; width: number; height: number; close(): void };

async function decodeWithElement(file: Blob): Promise<Decoded> {
  const url = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return { source: image, width: image.naturalWidth, height: image.naturalHeight, close: () => undefined };
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function decode(file: Blob): Promise<Decoded> {
  if (typeof createImageBitmap === 'function') {
    try {
      const bitmap = await createImageBitmap(file);
      return { source: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() };
    } catch {
      // The element decoder below may still read it.
    }
  }
  return decodeWithElement(file);
}

function encode(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', AVATAR_QUALITY));
}

export async function resizeAvatar(file: File, side: number = AVATAR_SIDE): Promise<Blob> {
  if (!file.type.startsWith('image/')) throw new Error('not_an_image' satisfies AvatarFailure);
  if (file.size > AVATAR_MAX_BYTES) throw new Error('too_large' satisfies AvatarFailure);
  const declared = imageDimensions(await file.slice(0, HEADER_BYTES).arrayBuffer());
  if (!declared) throw new Error('not_an_image' satisfies AvatarFailure);
  if (declared.width * declared.height > AVATAR_MAX_PIXELS)
    throw new Error('too_large' satisfies AvatarFailure);
  const image = await decode(file);
  try {
    const square = Math.min(image.width, image.height);
    const left = (image.width - square) / 2;
    const top = (image.height - square) / 2;
    const canvas = document.createElement('canvas');
    canvas.width = side;
    canvas.height = side;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('canvas_unsupported' satisfies AvatarFailure);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    context.drawImage(image.source, left, top, square, square, 0, 0, side, side);
    const blob = await encode(canvas);
    if (!blob) throw new Error('encode_failed' satisfies AvatarFailure);
    return blob;
  } finally {
    image.close();
  }
}
