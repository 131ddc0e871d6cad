import { describe, expect, it } from 'vitest';
import { neighbourOffsets, shiftStep, targetIndex, type RowBox } from './sortTarget';

// Three rows of 40 px with 4 px between them.
const rows: RowBox[] = [
  { id: 'upcoming', top: 0, height: 40 },
  { id: 'anytime', top: 44, height: 40 },
  { id: 'someday', top: 88, height: 40 },
];

describe('targetIndex', () => {
  it.each([
    [2, 0, 2],
    [2, -40, 2],
    [2, -50, 1],
    [2, -90, 0],
    [0, 25, 0],
    [0, 50, 1],
    [0, 500, 2],
    [0, -500, 0],
  ])('row %i moved by %i px lands at %i', (start, offset, target) => {
    expect(targetIndex(rows, start, offset)).toBe(target);
  });
});

describe('shifts', () => {
  it('steps by the height and the gap, and moves only the rows passed', () => {
    expect(shiftStep(rows, 0)).toBe(44);
    expect(shiftStep(rows, 2)).toBe(44);
    expect(shiftStep([rows[0]!], 0)).toBe(0);
    expect(neighbourOffsets(rows, 2, 1, 44)).toEqual({ upcoming: 0, anytime: 44 });
    expect(neighbourOffsets(rows, 0, 2, 44)).toEqual({ anytime: -44, someday: -44 });
    expect(neighbourOffsets(rows, 1, 1, 44)).toEqual({ upcoming: 0, someday: 0 });
  });
});
