import { describe, expect, it } from 'vitest';
import { useI18n } from '@i18n';
import { imageDimensions } from './imageDimensions';
import { syncAgeText, syncStatusLine } from './syncStatusLine';

const { t } = useI18n();

function bytes(...parts: (number[] | string)[]): ArrayBuffer {
  const flat = parts.flatMap((part) =>
    typeof part === 'string' ? [...part].map((c) => c.charCodeAt(0)) : part,
  );
  return new Uint8Array(flat).buffer;
}
const be32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const be16 = (n: number) => [(n >>> 8) & 255, n & 255];
const le16 = (n: number) => [n & 255, (n >>> 8) & 255];
const le24 = (n: number) => [n & 255, (n >>> 8) & 255, (n >>> 16) & 255];

const png = (w: number, h: number) =>
  bytes([0x89], 'PNG\r\n\x1a\n', be32(13), 'IHDR', be32(w), be32(h), [8, 6, 0, 0, 0]);
const jpeg = (w: number, h: number, frame = 0xc0) =>
  bytes(
    [0xff, 0xd8],
    // An APP1 segment of metadata, a padding byte, then the frame header.
    [0xff, 0xe1],
    be16(8),
    'Exif\0\0',
    [0xff, 0xff, frame],
    be16(17),
    [8],
    be16(h),
    be16(w),
    [3],
  );
const gif = (w: number, h: number) => bytes('GIF89a', le16(w), le16(h), [0, 0, 0]);
const webpX = (w: number, h: number) =>
  bytes('RIFF', [0, 0, 0, 0], 'WEBP', 'VP8X', [10, 0, 0, 0], [0, 0, 0, 0], le24(w - 1), le24(h - 1));
const webpLossless = (w: number, h: number) => {
  const bits = (w - 1) | ((h - 1) << 14);
  return bytes(
    'RIFF',
    [0, 0, 0, 0],
    'WEBP',
    'VP8L',
    [5, 0, 0, 0],
    [0x2f],
    [bits & 255, (bits >>> 8) & 255, (bits >>> 16) & 255, (bits >>> 24) & 255],
    [0, 0, 0, 0, 0],
  );
};
const webpLossy = (w: number, h: number) =>
  bytes(
    'RIFF',
    [0, 0, 0, 0],
    'WEBP',
    'VP8 ',
    [10, 0, 0, 0],
    [0, 0, 0],
    [0x9d, 0x01, 0x2a],
    le16(w),
    le16(h),
    [0, 0],
  );

describe('imageDimensions', () => {
  it.each([
    ['PNG', png(4000, 3000), { width: 4000, height: 3000 }],
    ['a PNG bomb', png(30000, 30000), { width: 30000, height: 30000 }],
    ['baseline JPEG after metadata', jpeg(640, 480), { width: 640, height: 480 }],
    ['progressive JPEG', jpeg(9000, 7000, 0xc2), { width: 9000, height: 7000 }],
    ['GIF', gif(320, 200), { width: 320, height: 200 }],
    ['extended WebP', webpX(16383, 9000), { width: 16383, height: 9000 }],
    ['lossless WebP', webpLossless(100, 400), { width: 100, height: 400 }],
    ['lossy WebP', webpLossy(1920, 1080), { width: 1920, height: 1080 }],
  ])('reads %s', (_name, head, size) => {
    expect(imageDimensions(head)).toEqual(size);
  });

  it.each([
    ['text', bytes('hello, world, this is not an image at all')],
    ['a PNG cut short', png(10, 10).slice(0, 20)],
    ['a JPEG without a frame header', bytes([0xff, 0xd8, 0xff, 0xda, 0, 4, 0, 0])],
    ['a zero-width PNG', png(0, 10)],
    ['nothing', new ArrayBuffer(0)],
  ])('gives nothing for %s', (_name, head) => {
    expect(imageDimensions(head)).toBeNull();
  });
});

describe('sync status line', () => {
  const now = 1_800_000_000_000;
  it.each([
    [44, t('account.justNow')],
    [45, t('account.minutesAgo', { n: 1 })],
    [3599, t('account.minutesAgo', { n: 60 })],
    [3600, t('account.hoursAgo', { n: 1 })],
    [2 * 86400, t('account.hoursAgo', { n: 48 })],
    [-30, t('account.justNow')],
  ])('%i s ago reads %j', (seconds, text) => {
    expect(syncAgeText(now - seconds * 1000, now, t)).toBe(text);
  });

  it.each([
    ['syncing', null, t('account.syncing')],
    ['offline', now, t('account.syncOffline')],
    ['error', now, t('account.syncError')],
    ['idle', now - 10_000, t('account.syncedAt', { time: t('account.justNow') })],
    ['disabled', null, t('account.cloudOn')],
  ] as const)('phase %s', (phase, lastSyncedAt, text) => {
    expect(syncStatusLine({ phase, lastSyncedAt }, now, t)).toBe(text);
  });
});
