import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { decodedLength, encodedLength, fromBase64, toBase64 } from './base64';

const ascii = (text: string) => new TextEncoder().encode(text);

describe('base64', () => {
  it.each([
    ['', ''],
    ['f', 'Zg=='],
    ['fo', 'Zm8='],
    ['foo', 'Zm9v'],
    ['foob', 'Zm9vYg=='],
    ['fooba', 'Zm9vYmE='],
    ['foobar', 'Zm9vYmFy'],
  ])('encodes %j as %j and back', (text, encoded) => {
    expect(toBase64(ascii(text), false)).toBe(encoded);
    expect(fromBase64(encoded, false)).toEqual(ascii(text));
  });

  it.each([0, 1, 2, 3, 4, 5, 32_765, 32_766, 32_767, 65_533, 1_125_000])(
    'round-trips %i bytes across slice borders and matches the reference encoder',
    (size) => {
      const bytes = Uint8Array.from({ length: size }, (_, i) => (i * 31 + 17) & 0xff);
      const text = toBase64(bytes, false);
      expect(text).toBe(Buffer.from(bytes).toString('base64'));
      expect(text.length).toBe(encodedLength(size));
      expect(decodedLength(text)).toBe(size);
      expect(Buffer.from(fromBase64(text, false)).equals(bytes)).toBe(true);
    },
  );

  it('round-trips any bytes', () => {
    fc.assert(
      fc.property(fc.uint8Array({ maxLength: 3000 }), (bytes) => {
        expect(fromBase64(toBase64(bytes))).toEqual(bytes);
      }),
    );
  });

  it('refuses text that is not base64', () => {
    expect(() => fromBase64('a!b=', false)).toThrow();
  });
});
