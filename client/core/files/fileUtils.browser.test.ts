import { afterEach, describe, expect, it, vi } from 'vitest';
import { downloadBlob, imageInfo } from './fileUtils';

/** An image of the size drawn on a canvas and encoded in the type. */
async function drawnImage(width: number, height: number, type: string): Promise<Blob> {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#3366cc';
  context.fillRect(0, 0, width, height);
  context.fillStyle = '#ffcc00';
  context.fillRect(0, 0, Math.ceil(width / 2), Math.ceil(height / 2));
  return canvas.convertToBlob({ type, quality: 0.9 });
}

async function sizeOf(bytes: Blob): Promise<[number, number]> {
  const bitmap = await createImageBitmap(bytes);
  try {
    return [bitmap.width, bitmap.height];
  } finally {
    bitmap.close();
  }
}

const SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="200" height="100" fill="teal"/></svg>';

describe('imageInfo in Chromium', () => {
  it.each([
    {
      name: 'a 100×50 PNG',
      make: () => drawnImage(100, 50, 'image/png'),
      size: [100, 50],
      thumb: [100, 50],
      type: 'image/png',
    },
    {
      name: 'a 4000×3000 JPEG',
      make: () => drawnImage(4000, 3000, 'image/jpeg'),
      size: [4000, 3000],
      thumb: [320, 240],
      type: 'image/jpeg',
    },
    {
      name: 'a 1×2000 PNG',
      make: () => drawnImage(1, 2000, 'image/png'),
      size: [1, 2000],
      thumb: [1, 320],
      type: 'image/png',
    },
    {
      name: 'a 2000×1 WebP',
      make: () => drawnImage(2000, 1, 'image/webp'),
      size: [2000, 1],
      thumb: [320, 1],
      type: 'image/webp',
    },
    {
      name: 'an SVG',
      make: async () => new Blob([SVG], { type: 'image/svg+xml' }),
      size: [200, 100],
      thumb: [200, 100],
      type: 'image/png',
    },
  ])('$name gives its size and a thumbnail', async ({ make, size, thumb, type }) => {
    const info = await imageInfo(await make());
    expect(info && [info.width, info.height]).toEqual(size);
    expect(info?.thumbnail?.type).toBe(type);
    expect(await sizeOf(info!.thumbnail!)).toEqual(thumb);
  });

  it('a GIF, which has no encoder here, gets a PNG thumbnail', async () => {
    const gif = Uint8Array.from(
      atob('R0lGODlhAgABAIAAAP8AAAAA/yH5BAAAAAAALAAAAAACAAEAAAICBAoAOw=='),
      (char) => char.charCodeAt(0),
    );
    const info = await imageInfo(new Blob([gif], { type: 'image/gif' }));
    expect(info && [info.width, info.height, info.thumbnail?.type]).toEqual([2, 1, 'image/png']);
  });

  it.each([
    {
      name: 'undecodable bytes typed as PNG',
      bytes: new Blob([new Uint8Array([1, 2, 3, 4])], { type: 'image/png' }),
    },
    { name: 'a broken SVG', bytes: new Blob(['<svg'], { type: 'image/svg+xml' }) },
    { name: 'a text file', bytes: new Blob(['hello'], { type: 'text/plain' }) },
  ])('$name gives nothing', async ({ bytes }) => {
    await expect(imageInfo(bytes)).resolves.toBeUndefined();
  });
});

describe('downloadBlob', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('clicks an anchor carrying the download name, removes it, and releases the address after 10 s', async () => {
    vi.useFakeTimers();
    const clicked: Array<{ download: string; href: string; connected: boolean }> = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href, connected: this.isConnected });
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL');
    const before = location.href;

    downloadBlob(new Blob(['report'], { type: 'text/plain' }), 'отчёт.txt');

    expect(clicked).toHaveLength(1);
    expect(clicked[0]).toMatchObject({ download: 'отчёт.txt', connected: true });
    expect(clicked[0]!.href).toMatch(/^blob:/);
    expect(document.querySelectorAll('a[download]')).toHaveLength(0);
    vi.advanceTimersByTime(9_999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith(clicked[0]!.href);
    expect(location.href).toBe(before);
  });
});
