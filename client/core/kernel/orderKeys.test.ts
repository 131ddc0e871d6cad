import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  isOrderKey,
  ORDER_KEY_DIGITS,
  orderKeyAfter,
  orderKeyBetween,
  orderKeyForPlacement,
} from './orderKeys';

describe('isOrderKey', () => {
  it.each([
    ['V', true],
    ['a1Z', true],
    ['', false],
    ['V0', false],
    ['k!', false],
    ['é', false],
  ])('%j is a key: %s', (key, valid) => expect(isOrderKey(key)).toBe(valid));

  it('holds for every key the functions make', () => {
    fc.assert(
      fc.property(fc.array(fc.boolean(), { maxLength: 30 }), (lefts) => {
        let low: string | null = null;
        let high: string | null = null;
        for (const left of lefts) {
          const key = orderKeyBetween(low, high);
          expect(isOrderKey(key)).toBe(true);
          if (left) high = key;
          else low = key;
        }
      }),
    );
  });
});

describe('orderKeyBetween', () => {
  it.each([
    [null, null, 'V'],
    [null, 'V', 'G'],
    ['V', null, 'l'],
    ['V', 'X', 'W'],
    ['V', 'W', 'VV'],
    ['V', 'V1', 'V0V'],
    ['A', 'B5', 'B'],
    ['z', null, 'zV'],
    [null, '1', '0V'],
  ])('between(%s, %s) = %s', (a, b, expected) => {
    expect(orderKeyBetween(a, b)).toBe(expected);
  });

  it('appends and prepends eight times in the documented sequences', () => {
    const appended: string[] = [];
    const prepended: string[] = [];
    for (let i = 0; i < 8; i++) {
      appended.push(orderKeyAfter(appended.at(-1) ?? null));
      prepended.push(orderKeyBetween(null, prepended.at(-1) ?? null));
    }
    expect(appended).toEqual(['V', 'l', 't', 'x', 'z', 'zV', 'zl', 'zt']);
    expect(prepended).toEqual(['V', 'G', '8', '4', '2', '1', '0V', '0G']);
  });

  it.each([
    ['V', 'V', 'fractional-index: a must be < b ("V", "V")'],
    ['W', 'V', 'fractional-index: a must be < b ("W", "V")'],
    ['V0', null, 'fractional-index: keys must not end in the zero digit'],
    [null, 'V0', 'fractional-index: keys must not end in the zero digit'],
    ['V!', null, 'fractional-index: invalid digit "!"'],
  ])('between(%s, %s) raises %s', (a, b, message) => {
    expect(() => orderKeyBetween(a, b)).toThrow(new Error(message));
  });

  it('checks every digit before computing, even where the midpoint would not reach it', () => {
    // The midpoint of "A" and "Z" is decided by the first digits alone.
    expect(() => orderKeyBetween('A', 'Z~')).toThrow(new Error('fractional-index: invalid digit "~"'));
    expect(() => orderKeyBetween('A-', 'Z')).toThrow(new Error('fractional-index: invalid digit "-"'));
  });

  const validKey = fc
    .array(fc.constantFrom(...ORDER_KEY_DIGITS), { minLength: 1, maxLength: 8 })
    .map((digits) => digits.join(''))
    .filter((key) => !key.endsWith('0'));

  it('gives a key strictly between any valid a < b that never ends in the zero digit', () => {
    fc.assert(
      fc.property(fc.option(validKey), fc.option(validKey), (x, y) => {
        const [a, b] = x !== null && y !== null && y < x ? [y, x] : [x, y];
        fc.pre(a === null || b === null || a < b);
        const key = orderKeyBetween(a, b);
        expect(key.endsWith('0')).toBe(false);
        if (a !== null) expect(key > a).toBe(true);
        if (b !== null) expect(key < b).toBe(true);
      }),
      { numRuns: 2000 },
    );
  }, 30_000);
});

describe('orderKeyForPlacement', () => {
  it('places after the first neighbour when the neighbours are swapped or equal', () => {
    expect(orderKeyForPlacement('b', 'a')).toBe(orderKeyBetween('b', null));
    expect(orderKeyForPlacement('b', 'a') > 'b').toBe(true);
    expect(orderKeyForPlacement('V', 'V') > 'V').toBe(true);
  });

  it('stays below the next sibling when one is known for equal or swapped neighbours', () => {
    // Siblings V, V, X: dropping between the two V keys must not land after X.
    expect(orderKeyForPlacement('V', 'V', 'X')).toBe('W');
    expect(orderKeyForPlacement('X', 'V', 'Z')).toBe('Y');
    expect(orderKeyForPlacement('V', 'V', 'U')).toBe('l');
  });

  it('places between ordered neighbours and at open ends', () => {
    expect(orderKeyForPlacement('V', 'X')).toBe('W');
    expect(orderKeyForPlacement(null, 'V')).toBe('G');
    expect(orderKeyForPlacement('V', null)).toBe('l');
  });
});
