/**
 * Whether a chosen picture may be decoded for an icon: not over 20 MiB, and, where its header names
 * its size (PNG, JPEG, WebP, GIF), within the pixel limits. Pictures of other types are measured
 * after decoding, before anything is drawn.
 */
import { IMAGE_HEADER_BYTES, IMAGE_LIMITS, imageHeaderSize, withinPixelLimits } from '@core';

export async function iconFileAccepted(file: Blob): Promise<boolean> {
  if (file.size > IMAGE_LIMITS.maxBytes) return false;
  try {
    const head = new Uint8Array(await file.slice(0, IMAGE_HEADER_BYTES).arrayBuffer());
    const size = imageHeaderSize(head);
    return size === null || withinPixelLimits(size.width, size.height);
  } catch {
    return false;
  }
}

/** Logged when a picture is refused; no text is shown. */
export function logRefusedImage(reason: string): void {
  console.warn('[icons] image refused', reason);
}
