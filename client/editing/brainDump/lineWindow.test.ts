import { describe, expect, it } from 'vitest';
import { lineOffset, lineWindow, type LineWindowEntry } from './lineWindow';

const GAP = 2;
/** Rows 36 px high, except the ones given. */
const heights =
  (tall: Record<number, number> = {}) =>
  (index: number) =>
    tall[index] ?? 36;

/** The rendered rows, and the spaces written as their heights. */
function shape(entries: LineWindowEntry[]): (number | string)[] {
  return entries.map((entry) => (entry.kind === 'row' ? entry.index : `${entry.height}px`));
}

/** The list's height as the browser lays it out: every child, with a gap between two of them. */
function laidOutHeight(entries: LineWindowEntry[], height: (index: number) => number): number {
  const sizes = entries.map((entry) => (entry.kind === 'row' ? height(entry.index) : entry.height));
  return sizes.reduce((sum, size) => sum + size, 0) + GAP * Math.max(0, sizes.length - 1);
}

describe('lineWindow', () => {
  it.each<
    [
      string,
      { count: number; top: number; bottom: number; keep?: number[]; tall?: Record<number, number> },
      (number | string)[],
    ]
  >([
    ['a short list renders whole', { count: 3, top: 0, bottom: 500 }, [0, 1, 2]],
    ['no lines, nothing to render', { count: 0, top: 0, bottom: 500 }, []],
    ['a band at the top leaves one space below', { count: 10, top: 0, bottom: 70 }, [0, 1, '302px']],
    [
      'a band in the middle has a space on each side',
      { count: 10, top: 114, bottom: 152 },
      ['112px', 3, 4, '188px'],
    ],
    ['a row touching the band counts as in it', { count: 4, top: 38, bottom: 38 }, ['36px', 1, '74px']],
    [
      'a kept line far below gets its own place',
      { count: 10, top: 0, bottom: 30, keep: [8] },
      [0, '264px', 8, '36px'],
    ],
    ['a kept line inside the band is not doubled', { count: 3, top: 0, bottom: 500, keep: [1] }, [0, 1, 2]],
    ['measured heights size the spaces', { count: 4, top: 0, bottom: 10, tall: { 2: 60 } }, [0, '136px']],
    [
      'a band past the end keeps only the kept line',
      { count: 5, top: 5000, bottom: 5600, keep: [0] },
      [0, '150px'],
    ],
  ])('%s', (_name, { count, top, bottom, keep = [], tall }, expected) => {
    const height = heights(tall);
    const entries = lineWindow({ count, height, gap: GAP, top, bottom, keep });
    expect(shape(entries)).toEqual(expected);
    const whole = lineWindow({ count, height, gap: GAP, top: -Infinity, bottom: Infinity, keep: [] });
    expect(laidOutHeight(entries, height)).toBe(laidOutHeight(whole, height));
  });

  it('gives every space a key of its own', () => {
    const entries = lineWindow({
      count: 40,
      height: heights(),
      gap: GAP,
      top: 400,
      bottom: 500,
      keep: [0, 39],
    });
    const keys = entries.flatMap((entry) => (entry.kind === 'space' ? [entry.key] : []));
    expect(keys.length).toBe(2);
    expect(new Set(keys).size).toBe(2);
  });
});

describe('lineOffset', () => {
  it.each([
    [0, 0],
    [1, 38],
    [3, 38 + 62 + 38],
  ])('puts line %i at %i px', (index, offset) => {
    expect(lineOffset(index, heights({ 1: 60 }), GAP)).toBe(offset);
  });
});
