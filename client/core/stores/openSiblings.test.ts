/**
 * The open siblings the lists keep by sibling key, against a scan of every
 * row: built from the rows and after each patch of a sequence that adds,
 * moves, reorders, completes and deletes items.
 */

import { describe, expect, it } from 'vitest';
import { momentOf } from '../kernel/predicates';
import type { Item } from '../model/records';
import { makeItem } from '../testing/fixtures/rows';
import { ItemLists, type ListContext, type RowWrite, siblingKeyOf } from './itemLists';
import { byIdOrder } from './sortedRows';

const CONTEXT: ListContext = { moment: momentOf(new Date('2025-03-10T10:00:00.000Z')), parked: new Set() };
const DONE = '2026-01-01T00:00:00.000Z';

/** The scan the index stands in for: open rows of the same project, area and parent, by order. */
function scan(item: Item, rows: readonly Item[]): string[] {
  const parentId = item.parentId ?? null;
  return rows
    .filter(
      (other) =>
        other.projectId === item.projectId &&
        other.areaId === item.areaId &&
        (other.parentId ?? null) === parentId &&
        !other.completedAt,
    )
    .sort((a, b) => (a.order < b.order ? -1 : a.order > b.order ? 1 : 0))
    .map((other) => other.id);
}

const ROWS: Item[] = [
  makeItem('b', { order: 'b' }),
  makeItem('a', { order: 'a' }),
  makeItem('A', { order: 'A' }),
  makeItem('done', { order: 'c', completedAt: DONE }),
  makeItem('child', { order: 'd', parentId: 'a' }),
  makeItem('unparented', { order: 'e', parentId: undefined as unknown as null }),
  makeItem('inProject', { order: 'f', projectId: 'p' }),
  makeItem('inProjectToo', { order: 'f', projectId: 'p' }),
  makeItem('projectChild', { order: 'a', projectId: 'p', parentId: 'inProject' }),
  makeItem('inArea', { order: 'g', areaId: 'r' }),
  makeItem('areaProject', { order: 'g', areaId: 'r', projectId: 'p' }),
  makeItem('dated', { order: 'h', scheduledFor: '2026-02-02', someday: true, inbox: true }),
  makeItem('sameOrder', { order: 'h' }),
];

/** Items that are not rows, asked about as the page may ask about any item. */
const PROBES: Item[] = [
  makeItem('probe'),
  makeItem('probeChild', { parentId: 'a' }),
  makeItem('probeProject', { projectId: 'p' }),
  makeItem('probeNowhere', { projectId: 'nowhere' }),
];

const indexed = (lists: ItemLists, item: Item): string[] =>
  (lists.current.openSiblings.get(siblingKeyOf(item)) ?? []).map((other) => other.id);

function expectScanned(lists: ItemLists): void {
  const rows = lists.current.rows;
  for (const item of [...rows, ...PROBES])
    expect([item.id, indexed(lists, item)]).toEqual([item.id, scan(item, rows)]);
}

const row = (id: string, rows: readonly Item[]): Item => {
  const found = rows.find((one) => one.id === id);
  if (found === undefined) throw new Error(`no row ${id}`);
  return found;
};
const change =
  (id: string, extra: Partial<Item>) =>
  (rows: readonly Item[]): RowWrite[] => [{ id, row: { ...row(id, rows), ...extra } }];

const STEPS: [string, (rows: readonly Item[]) => RowWrite[]][] = [
  ['adds a loose item', () => [{ id: 'added', row: makeItem('added', { order: 'B' }) }]],
  [
    'adds a subtask',
    () => [{ id: 'addedChild', row: makeItem('addedChild', { order: 'c', parentId: 'a' }) }],
  ],
  ['reorders a loose item', change('b', { order: 'z' })],
  ['moves a loose item into a project', change('a', { projectId: 'p' })],
  ['moves a project item out to an area', change('inProject', { projectId: null, areaId: 'r' })],
  ['moves a subtask to another parent', change('child', { parentId: 'inArea', areaId: 'r' })],
  ['completes a loose item', change('A', { completedAt: DONE })],
  ['opens a completed item again', change('done', { completedAt: undefined })],
  ['deletes an item with a subtask', () => [{ id: 'a', row: undefined }]],
  [
    'writes several rows at once',
    (rows) => [
      ...change('sameOrder', { areaId: 'r' })(rows),
      ...change('dated', { completedAt: DONE })(rows),
      { id: 'unparented', row: undefined },
      { id: 'addedToo', row: makeItem('addedToo', { order: 'a', projectId: 'p' }) },
    ],
  ],
];

describe('open siblings by sibling key', () => {
  it('keeps open items of the same project, area and parent, ordered by plain compare', () => {
    const lists = new ItemLists(CONTEXT);
    lists.replace([...ROWS].sort(byIdOrder), CONTEXT);
    expect(indexed(lists, makeItem('b'))).toEqual(['A', 'a', 'b', 'unparented', 'dated', 'sameOrder']);
    expect(indexed(lists, makeItem('x', { parentId: 'a' }))).toEqual(['child']);
    expect(indexed(lists, makeItem('x', { projectId: 'p' }))).toEqual(['inProject', 'inProjectToo']);
    expect(indexed(lists, row('done', ROWS))).toEqual(['A', 'a', 'b', 'unparented', 'dated', 'sameOrder']);
    expectScanned(lists);
  });

  it('gives what a scan of the rows gives after each patch', () => {
    const lists = new ItemLists(CONTEXT);
    lists.replace([...ROWS].sort(byIdOrder), CONTEXT);
    for (const [name, writes] of STEPS) {
      const before = lists.current.openSiblings;
      lists.patch(writes(lists.current.rows), CONTEXT);
      expect(lists.current.openSiblings, name).not.toBe(before);
      expectScanned(lists);
    }
  });

  it('keeps its map when a patch changes no open sibling', () => {
    const lists = new ItemLists(CONTEXT);
    lists.replace([...ROWS].sort(byIdOrder), CONTEXT);
    const before = lists.current.openSiblings;
    lists.patch(change('done', { title: 'renamed' })(lists.current.rows), CONTEXT);
    expect(lists.current.openSiblings).toBe(before);
  });
});
