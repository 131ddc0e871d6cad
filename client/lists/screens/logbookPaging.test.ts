import { describe, expect, it } from 'vitest';
import { makeItem } from '@core/testing';
import { logbookLimitAfter, logbookPage } from './logbookPaging';

const rows = (count: number) => Array.from({ length: count }, (_, index) => makeItem(`i${index}`));

describe('logbookPaging', () => {
  it.each<[number, number, number, number]>([
    [450, 200, 200, 200],
    [450, 400, 400, 50],
    [450, 600, 450, 0],
    [120, 200, 120, 0],
  ])('%i completed at a limit of %i show %i and offer %i more', (count, limit, shown, next) => {
    const page = logbookPage(rows(count), limit, 200);
    expect([page.shown.length, page.nextCount]).toEqual([shown, next]);
    expect(page.shown[0]?.id).toBe('i0');
  });

  it.each<[number, number, number]>([
    [400, 150, 200],
    [600, 450, 450],
    [400, 450, 400],
    [200, 10, 200],
  ])('a limit of %i with %i items left becomes %i', (limit, length, expected) => {
    expect(logbookLimitAfter(limit, length, 200)).toBe(expected);
  });
});
