import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { byOrderKey, MapView, patchGroups, patchSorted } from './sortedRows';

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

/** A map that fails when walked whole: a patch that copies or scans the groups cannot pass. */
class UnwalkableMap<K, V> extends Map<K, V> {
  walkable = true;
  override entries(): MapIterator<[K, V]> {
    if (!this.walkable) throw new Error('the groups were walked whole');
    return super.entries();
  }
  override [Symbol.iterator](): MapIterator<[K, V]> {
    return this.entries();
  }
  override forEach(each: (value: V, key: K, map: Map<K, V>) => void): void {
    if (!this.walkable) throw new Error('the groups were walked whole');
    super.forEach(each);
  }
}

describe('patchGroups', () => {
  const a1 = row('a1', 'V');
  const a2 = row('a2', 'W');
  const b1 = row('b1', 'V');
  const c1 = row('c1', 'V');
  const groupOf = (one: Row) => (one.id === 'skip' ? undefined : one.id.charAt(0));

  function groups() {
    const map = new UnwalkableMap<string, readonly Row[]>([
      ['a', [a1, a2]],
      ['b', [b1]],
      ['c', [c1]],
    ]);
    map.walkable = false;
    return map;
  }

  it('patches the touched groups in place, without walking the others', () => {
    const map = groups();
    const untouched = map.get('c');
    const moved = row('a2', 'U');
    expect(patchGroups(map, [a2, b1], [moved, row('d1', 'V')], groupOf, byOrderKey)).toBe(true);
    expect(map.get('a')).toEqual([moved, a1]);
    expect(map.has('b')).toBe(false);
    expect(map.get('c')).toBe(untouched);
    expect(map.get('d')).toEqual([row('d1', 'V')]);
  });

  it.each([
    ['no rows', [], []],
    ['a row put back as it was', [a1], [a1]],
    ['a row outside every group', [], [row('skip', 'V')]],
  ])('changes nothing and says so for %s', (_name, removed: Row[], added: Row[]) => {
    const map = groups();
    const before = map.get('a');
    expect(patchGroups(map, removed, added, groupOf, byOrderKey)).toBe(false);
    expect(map.get('a')).toBe(before);
    expect(map.size).toBe(3);
  });

  it('shows the map as it is now through every view', () => {
    const map = new Map<string, readonly Row[]>([['a', [a1]]]);
    const view = new MapView(map);
    patchGroups(map, [], [b1], groupOf, byOrderKey);
    expect([...view.keys()]).toEqual(['a', 'b']);
    expect(view.get('b')).toEqual([b1]);
  });
});
