/**
 * Fractional order keys over 62 digits whose order equals character order,
 * so keys sort as plain texts. No key ends in the zero digit, so there is
 * always room below any key.
 */

export const ORDER_KEY_DIGITS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';

const BASE = ORDER_KEY_DIGITS.length;
const ZERO = ORDER_KEY_DIGITS.charAt(0);
const FIRST_KEY = ORDER_KEY_DIGITS.charAt(BASE / 2);

function digitValue(digit: string): number {
  return ORDER_KEY_DIGITS.indexOf(digit);
}

function assertDigits(key: string | null): void {
  if (key === null) return;
  for (const digit of key) {
    if (digitValue(digit) < 0) throw new Error(`fractional-index: invalid digit ${JSON.stringify(digit)}`);
  }
}

/**
 * The midpoint of a (the empty text for the lowest end) and b (null for the
 * open upper end). Every digit of both keys is checked before any other step.
 */
export function midpointKey(a: string, b: string | null): string {
  assertDigits(a);
  assertDigits(b);
  return midpoint(a, b);
}

function midpoint(a: string, b: string | null): string {
  if (b !== null && a >= b) {
    throw new Error(`fractional-index: expected a < b, got ${JSON.stringify(a)} >= ${JSON.stringify(b)}`);
  }
  if (a.endsWith(ZERO) || (b !== null && b.endsWith(ZERO))) {
    throw new Error('fractional-index: keys must not end in the zero digit');
  }
  if (b !== null) {
    let n = 0;
    while (n < b.length && (a.charAt(n) || ZERO) === b.charAt(n)) n++;
    if (n > 0) return b.slice(0, n) + midpoint(a.slice(n), b.slice(n));
  }
  const x = a ? digitValue(a.charAt(0)) : 0;
  const y = b !== null ? digitValue(b.charAt(0)) : BASE;
  if (y - x > 1) return ORDER_KEY_DIGITS.charAt(Math.round((x + y) / 2));
  if (b !== null && b.length > 1) return b.slice(0, 1);
  return ORDER_KEY_DIGITS.charAt(x) + midpoint(a.slice(1), null);
}

/** Whether the text is a key the functions here accept: digits of the alphabet, not ending in zero. */
export function isOrderKey(key: string): boolean {
  if (key === '' || key.endsWith(ZERO)) return false;
  for (const digit of key) if (digitValue(digit) < 0) return false;
  return true;
}

/** A new key strictly between a and b; null is an open end, and both null give "V". */
export function orderKeyBetween(a: string | null, b: string | null): string {
  if (a !== null && b !== null && a >= b) {
    throw new Error(`fractional-index: a must be < b (${JSON.stringify(a)}, ${JSON.stringify(b)})`);
  }
  if (a === null && b === null) return FIRST_KEY;
  return midpointKey(a ?? '', b);
}

/** The key for appending after the greatest sibling key (null for an empty list). */
export function orderKeyAfter(greatest: string | null): string {
  return orderKeyBetween(greatest, null);
}

/**
 * The key for placing between two neighbours. When both are given and
 * `before` is not below `after` (equal sibling keys, or neighbours read out
 * of order), `after` is replaced by `nextAbove` (the smallest sibling key
 * greater than `before`, when the caller knows it) or else by the open end,
 * so the key lands after `before` and out-of-order neighbours never raise.
 */
export function orderKeyForPlacement(
  before: string | null,
  after: string | null,
  nextAbove: string | null = null,
): string {
  if (before !== null && after !== null && before >= after) {
    return orderKeyBetween(before, nextAbove !== null && nextAbove > before ? nextAbove : null);
  }
  return orderKeyBetween(before, after);
}
