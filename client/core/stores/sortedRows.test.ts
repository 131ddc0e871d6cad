import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { byOrderKey, patchSorted } from './sortedRows';

interface Row {
  id: string;
  order: string;
}

const row = (id: string, order: string): Row => ({ id, order });

describe('patchSorted', () => {
  it('gives the same list for a patch of a few rows and of many, moved and added rows in their places', () => {
    fc.assert(
      fc.property(
        fc.uniqueArray(fc.integer({ min: 0, max: 400 }), { minLength: 1, maxLength: 300 }),
        fc.integer({ min: 1, max: 200 }),
        fc.integer({ min: 0, max: 200 }),
        (ids, movedCount, addedCount) => {
          const key = (n: number) => String.fromCharCode(48 + (n % 40));
          const list = ids.map((n) => row(`r${String(n).padStart(3, '0')}`, key(n))).sort(byOrderKey);
          const moved = list.slice(0, movedCount);
          const added = [
            ...moved.map((one, index) => row(one.id, key(index * 7))),
            ...Array.from({ length: addedCount }, (_, index) => row(`n${index}`, key(index * 3))),
          ];
          const patched = patchSorted(list, moved, added, byOrderKey);
          const expected = [...list.filter((one) => !moved.includes(one)), ...added].sort(byOrderKey);
          expect(patched.map((one) => `${one.order}${one.id}`)).toEqual(
            expected.map((one) => `${one.order}${one.id}`),
          );
        },
      ),
      { numRuns: 60 },
    );
  });

  it('keeps the list itself when the patch moves nothing, however large', () => {
    const list = Array.from({ length: 200 }, (_, index) => row(`r${index}`, 'a')).sort(byOrderKey);
    expect(patchSorted(list, list, list, byOrderKey)).toBe(list);
  });
});
