import { describe, expect, it } from 'vitest';
import { fromBase64, toBase64 } from './base64';

const sameBytes = (a: Uint8Array, b: Uint8Array) =>
  a.length === b.length && a.every((value, i) => value === b[i]);

describe('base64 in the page engine', () => {
  it.each([0, 1, 2, 3, 4, 5, 1_125_000])('the native and sliced codecs agree on %i bytes', (size) => {
    const bytes = Uint8Array.from({ length: size }, (_, i) => (i * 13 + 5) & 0xff);
    const sliced = toBase64(bytes, false);
    expect(toBase64(bytes)).toBe(sliced);
    expect(sameBytes(fromBase64(sliced), bytes)).toBe(true);
    expect(sameBytes(fromBase64(sliced, false), bytes)).toBe(true);
  });
});
