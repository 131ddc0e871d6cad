import { describe, expect, it } from 'vitest';
import { randomUuid, sha256Hex, sha256HexAsync, uuidFromRandomBytes } from './crypto';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('sha256', () => {
  it.each([
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
  ])('digests %j', async (text, hex) => {
    expect(sha256Hex(text)).toBe(hex);
    expect(await sha256HexAsync(text)).toBe(hex);
  });

  it('digests the UTF-8 bytes of non-ASCII text the same way synchronously and through WebCrypto', async () => {
    const text = 'Задача ✓ 🙂';
    expect(sha256Hex(text)).toBe(await sha256HexAsync(new TextEncoder().encode(text)));
  });
});

describe('uuids', () => {
  it('gives version 4 UUIDs, also from the random-bytes fallback', () => {
    expect(randomUuid()).toMatch(UUID_V4);
    expect(uuidFromRandomBytes(new Uint8Array(16).fill(0xff))).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
    expect(uuidFromRandomBytes(new Uint8Array(16))).toBe('00000000-0000-4000-8000-000000000000');
  });
});
