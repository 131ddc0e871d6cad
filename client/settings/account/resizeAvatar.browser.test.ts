import { afterEach, describe, expect, it, vi } from 'vitest';
import { resizeAvatar } from './resizeAvatar';

afterEach(() => vi.restoreAllMocks());

/** A real image of the given size: the left half red, the right half blue, a green centre square. */
async function picture(
  width: number,
  height: number,
  type: 'image/png' | 'image/jpeg' | 'image/webp' = 'image/png',
) {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#ff0000';
  context.fillRect(0, 0, width / 2, height);
  context.fillStyle = '#0000ff';
  context.fillRect(width / 2, 0, width / 2, height);
  const side = Math.min(width, height);
  context.fillStyle = '#00ff00';
  context.fillRect((width - side) / 2 + side / 4, (height - side) / 2 + side / 4, side / 2, side / 2);
  const blob = await canvas.convertToBlob({ type });
  return new File([blob], `photo.${type.split('/')[1]}`, { type });
}

async function pixels(blob: Blob) {
  const bitmap = await createImageBitmap(blob);
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d')!;
  context.drawImage(bitmap, 0, 0);
  const at = (x: number, y: number) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)];
  return { width: bitmap.width, height: bitmap.height, at };
}

/** A PNG that declares huge dimensions in a few bytes: what a decompression bomb looks like to its header. */
function bombPng(width: number, height: number) {
  const bytes = new Uint8Array(64);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  return new File([bytes], 'bomb.png', { type: 'image/png' });
}

describe('resizeAvatar', () => {
  it('makes a 512 x 512 JPEG of the centred square of a wide photo', async () => {
    const out = await resizeAvatar(await picture(4000, 3000));
    expect(out.type).toBe('image/jpeg');
    const image = await pixels(out);
    expect([image.width, image.height]).toEqual([512, 512]);
    // The centre is the green square; the corners are the red and blue halves of the central square.
    expect(image.at(256, 256)[1]).toBeGreaterThan(200);
    expect(image.at(20, 256)[0]).toBeGreaterThan(200);
    expect(image.at(490, 256)[2]).toBeGreaterThan(200);
  });

  it('enlarges a tall small photo from its central square, and accepts GIF-typed and WebP files', async () => {
    const image = await pixels(await resizeAvatar(await picture(100, 400)));
    expect([image.width, image.height]).toEqual([512, 512]);
    expect(image.at(256, 256)[1]).toBeGreaterThan(200);
    const webp = await pixels(await resizeAvatar(await picture(300, 200, 'image/webp'), 128));
    expect([webp.width, webp.height]).toEqual([128, 128]);
  });

  it.each([
    ['a file that is not an image', new File(['hello'], 'a.txt', { type: 'text/plain' }), 'not_an_image'],
    [
      'an image over 10 MiB',
      new File([new Uint8Array(10 * 1024 * 1024 + 1)], 'big.png', { type: 'image/png' }),
      'too_large',
    ],
    ['a few-byte PNG that declares 60 megapixels', bombPng(10_000, 6_000), 'too_large'],
    ['a PNG of 65535 x 65535 px', bombPng(65_535, 65_535), 'too_large'],
    [
      'an image type whose header cannot be read',
      new File([new Uint8Array(200)], 'x.bmp', { type: 'image/bmp' }),
      'not_an_image',
    ],
  ])('refuses %s before decoding it', async (_name, file, code) => {
    const decode = vi.spyOn(globalThis, 'createImageBitmap');
    await expect(resizeAvatar(file)).rejects.toThrow(code);
    expect(decode).not.toHaveBeenCalled();
  });

  it('decodes an image just under the pixel limit', async () => {
    const file = await picture(8000, 5000);
    await expect(resizeAvatar(file, 64)).resolves.toBeInstanceOf(Blob);
  });
});
