import { RangeSet, type ObservabilitySet } from 'dexie';
import { describe, expect, it } from 'vitest';
import { makeItem } from '../testing/fixtures/rows';
import { useTestDatabases } from '../testing/fixtures/testDatabases';
import type { LocalDatabase } from './localDatabase';
import { ItemOrderWatch, type ItemOrderWrites } from './itemOrderWrites';

const opened = useTestDatabases('orders');

/** An open database whose watch has nothing collected yet. */
async function database(): Promise<LocalDatabase> {
  const db = await opened();
  db.itemOrders.take();
  return db;
}

const plain = (writes: ItemOrderWrites) => ({
  ids: [...writes.ids].sort(),
  wide: writes.wide,
});

describe('the item writes of this page', () => {
  it.each<[string, (db: LocalDatabase) => Promise<unknown>, ReturnType<typeof plain>]>([
    ['a put', (db) => db.items.put(makeItem('a', { order: 'k' })), { ids: ['a'], wide: false }],
    ['a delete', (db) => db.items.delete('a'), { ids: ['a'], wide: false }],
    [
      'a bulk put',
      (db) => db.items.bulkPut(Array.from({ length: 60 }, (_, index) => makeItem(`r${index}`))),
      { ids: [], wide: true },
    ],
    ['a cleared table', (db) => db.items.clear(), { ids: [], wide: true }],
    [
      'a write of another table',
      (db) => db.projects.put({ id: 'p', name: 'p' } as never),
      { ids: [], wide: false },
    ],
  ])('names %s', async (_, write, expected) => {
    const db = await database();
    await write(db);
    expect(plain(db.itemOrders.take())).toEqual(expected);
    expect(plain(db.itemOrders.take())).toEqual({ ids: [], wide: false });
  });
});

describe('the item writes another page tells of', () => {
  /** The parts as another page's notice brings them: plain copies of the ranges. */
  const told = (parts: Record<string, RangeSet>): ObservabilitySet =>
    structuredClone(parts) as ObservabilitySet;

  it.each<[string, Record<string, RangeSet>, ReturnType<typeof plain>]>([
    [
      'rows, whatever their keys',
      {
        'idb://db/items/': new RangeSet().addKeys(['a', 'b']),
        'idb://db/items/order': new RangeSet().addKey('k'),
      },
      { ids: ['a', 'b'], wide: false },
    ],
    ['a range of rows', { 'idb://db/items/': new RangeSet('a', 'c') }, { ids: [], wide: true }],
    ['everything', { all: new RangeSet(-Infinity, [[]]) }, { ids: [], wide: true }],
    [
      'another table or database',
      { 'idb://db/projects/': new RangeSet().addKey('a'), 'idb://other/items/': new RangeSet().addKey('b') },
      { ids: [], wide: false },
    ],
  ])('names %s', (_, parts, expected) => {
    const watch = new ItemOrderWatch('db');
    watch.heard(told(parts));
    expect(plain(watch.take())).toEqual(expected);
  });
});
