import { describe, expect, it } from 'vitest';
import { imageHeaderSize, withinPixelLimits } from './imageHeader';

const bytes = (...parts: (number[] | string)[]) =>
  new Uint8Array(
    parts.flatMap((part) => (typeof part === 'string' ? [...part].map((c) => c.charCodeAt(0)) : part)),
  );
const be32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const be16 = (n: number) => [(n >>> 8) & 255, n & 255];
const le16 = (n: number) => [n & 255, (n >>> 8) & 255];
const le24 = (n: number) => [n & 255, (n >>> 8) & 255, (n >>> 16) & 255];
const le32 = (n: number) => [...le16(n & 0xffff), ...le16(n >>> 16)];

const png = (width: number, height: number) =>
  bytes(
    [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a],
    be32(13),
    'IHDR',
    be32(width),
    be32(height),
    [8, 6, 0, 0, 0],
  );
const jpeg = (frameMarker: number, width: number, height: number) =>
  bytes(
    [0xff, 0xd8],
    [0xff, 0xe0],
    be16(16),
    'JFIF',
    [0, 1, 1, 0, 0, 1, 0, 1, 0, 0],
    [0xff, 0xdb],
    be16(5),
    [0, 1, 2],
    [0xff, frameMarker],
    be16(11),
    [8],
    be16(height),
    be16(width),
    [1, 1, 0x11, 0],
  );
const riff = (chunk: string, body: number[]) =>
  bytes('RIFF', le32(4 + 8 + body.length), 'WEBP', chunk, le32(body.length), body);
const vp8 = (width: number, height: number) =>
  riff('VP8 ', [0x50, 0x01, 0x00, 0x9d, 0x01, 0x2a, ...le16(width), ...le16(height), 0, 0]);
const vp8l = (width: number, height: number) => {
  const bits = (width - 1) | ((height - 1) << 14);
  return riff('VP8L', [0x2f, ...le32(bits >>> 0), 0]);
};
const vp8x = (width: number, height: number) =>
  riff('VP8X', [0, 0, 0, 0, ...le24(width - 1), ...le24(height - 1)]);
const gif = (width: number, height: number) => bytes('GIF89a', le16(width), le16(height), [0xf7, 0, 0]);

describe('picture sizes from file headers', () => {
  it.each([
    ['PNG', png(300, 200), 'png', 300, 200],
    ['baseline JPEG', jpeg(0xc0, 640, 480), 'jpeg', 640, 480],
    ['progressive JPEG', jpeg(0xc2, 1024, 77), 'jpeg', 1024, 77],
    ['WebP VP8', vp8(320, 240), 'webp', 320, 240],
    ['WebP VP8L', vp8l(5000, 3), 'webp', 5000, 3],
    ['WebP VP8X', vp8x(9000, 12_000), 'webp', 9000, 12_000],
    ['GIF', gif(16, 9), 'gif', 16, 9],
  ])('%s', (_name, file, type, width, height) => {
    expect(imageHeaderSize(file)).toEqual({ type, width, height });
  });

  it.each([
    ['a truncated PNG', png(300, 200).slice(0, 20)],
    ['a JPEG cut before its frame', jpeg(0xc0, 640, 480).slice(0, 30)],
    [
      'a JPEG whose scan starts before any frame',
      bytes([0xff, 0xd8, 0xff, 0xda], be16(8), [0, 0, 0, 0, 0, 0]),
    ],
    ['a WebP VP8 without its start code', riff('VP8 ', [0, 0, 0, 1, 2, 3, 4, 5, 6, 7])],
    ['a RIFF that is not WebP', bytes('RIFF', le32(4), 'WAVE', 'fmt ')],
    ['a text file', bytes('hello, world')],
    ['nothing', new Uint8Array()],
  ])('%s gives none', (_name, file) => {
    expect(imageHeaderSize(file)).toBeNull();
  });

  it('refuses a PNG declaring 30,000 × 30,000 from its header alone', () => {
    const size = imageHeaderSize(png(30_000, 30_000))!;
    expect(withinPixelLimits(size.width, size.height)).toBe(false);
  });

  it.each([
    [8192, 4096, true],
    [8193, 10, false],
    [8000, 5000, true],
    [8000, 5001, false],
    [0, 10, false],
  ])('%d × %d within the limits: %s', (width, height, within) => {
    expect(withinPixelLimits(width, height)).toBe(within);
  });
});
