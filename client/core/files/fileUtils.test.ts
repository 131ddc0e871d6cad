import { describe, expect, it } from 'vitest';
import { fileChecksum, formatBytes, imageInfo, sniffImageType } from './fileUtils';

describe('fileChecksum', () => {
  it.each([
    { name: 'a blob', bytes: new Blob(['abc']) },
    { name: 'bytes', bytes: new TextEncoder().encode('abc') },
  ])('names the SHA-256 digest of $name', async ({ bytes }) => {
    await expect(fileChecksum(bytes)).resolves.toBe(
      'sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad',
    );
  });
});

describe('formatBytes', () => {
  it.each([
    [0, 'ru', '0 Б'],
    [1023, 'ru', '1023 Б'],
    [1023, 'en', '1023 B'],
    [1024, 'en', '1.0 KB'],
    [1024, 'ru', '1,0 КБ'],
    [1536, 'ru', '1,5 КБ'],
    [1536, 'en', '1.5 KB'],
    [10_240, 'ru', '10 КБ'],
    [10_240, 'en', '10 KB'],
    [5 * 1024 ** 2, 'en', '5.0 MB'],
    [200 * 1024 ** 2, 'ru', '200 МБ'],
    [3.25 * 1024 ** 3, 'en', '3.3 GB'],
    [2048 * 1024 ** 3, 'en', '2,048 GB'],
    [2048 * 1024 ** 3, 'ru', '2\u00a0048 ГБ'],
  ])('%d bytes in %s read %s', (count, locale, text) => {
    expect(formatBytes(count, locale)).toBe(text);
  });

  it('Russian is the default', () => {
    expect(formatBytes(1536)).toBe('1,5 КБ');
  });
});

describe('imageInfo without a decoder', () => {
  it.each([
    { name: 'an image type', bytes: new Blob([new Uint8Array([0x89, 0x50])], { type: 'image/png' }) },
    { name: 'a type that is no image', bytes: new Blob(['text'], { type: 'text/plain' }) },
    { name: 'no type', bytes: new Blob(['text']) },
  ])('answers nothing for $name', async ({ bytes }) => {
    await expect(imageInfo(bytes)).resolves.toBeUndefined();
  });
});

describe('sniffImageType', () => {
  it('reads no further than the signature and answers nothing for short or unknown bytes', async () => {
    await expect(sniffImageType(new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0xdb, 1, 2])]))).resolves.toBe(
      'image/jpeg',
    );
    await expect(sniffImageType(new Blob(['RIFF....WAVE']))).resolves.toBeUndefined();
    await expect(sniffImageType(new Blob([]))).resolves.toBeUndefined();
  });
});
