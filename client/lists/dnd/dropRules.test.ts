import { orderKeyBetween } from '@core';
import { describe, expect, it } from 'vitest';
import {
  applyRowDrop,
  applySectionDrop,
  dropNeighbours,
  keyboardDrop,
  type DropLayout,
  type OrderedRow,
} from './dropRules';

const row = (id: string, order: string, headingId: string | null = null): OrderedRow => ({
  id,
  order,
  headingId,
});
const [a, b, c, d] = [row('a', 'B'), row('b', 'D'), row('c', 'F'), row('d', 'H')];

function recorder() {
  const calls: unknown[][] = [];
  return {
    calls,
    ops: {
      reorder: (...args: unknown[]) => void calls.push(['reorder', ...args]),
      moveToSection: (...args: unknown[]) => void calls.push(['moveToSection', ...args]),
    },
  };
}

const flat = (rows: OrderedRow[], source: OrderedRow): DropLayout => ({
  groupRows: rows,
  allRows: rows,
  byGroup: false,
  source,
});

describe('row drops', () => {
  it.each([
    ['the third row on the bottom of the first', 'c', 'a', 'bottom', 'B', 'D'],
    ['a row on the top of the first: open start', 'c', 'a', 'top', null, 'B'],
    ['a row on the bottom of the last: open end', 'a', 'd', 'bottom', 'H', null],
  ] as const)('%s', async (_name, sourceId, targetId, edge, before, after) => {
    const { calls, ops } = recorder();
    const rows = [a, b, c, d];
    await applyRowDrop(
      { sourceId, targetId, edge },
      flat(
        rows,
        rows.find((r) => r.id === sourceId)!,
      ),
      ops,
    );
    expect(calls).toEqual([['reorder', sourceId, before, after]]);
  });

  it('takes neighbours from all items, hidden ones included, when the list is not split', () => {
    // b is hidden by a filter: the shown rows are a, c, d.
    const layout = { groupRows: [a, c, d], allRows: [d, c, b, a], byGroup: false };
    expect(dropNeighbours({ sourceId: 'd', targetId: 'a', edge: 'bottom' }, layout)).toEqual({
      before: 'B',
      after: 'D',
    });
    expect(dropNeighbours({ sourceId: 'd', targetId: 'c', edge: 'top' }, layout)).toEqual({
      before: 'D',
      after: 'F',
    });
  });

  it('takes neighbours from the shown group in place groups', () => {
    const layout = { groupRows: [c, a], allRows: [a, b, c, d], byGroup: true };
    expect(dropNeighbours({ sourceId: 'd', targetId: 'c', edge: 'bottom' }, layout)).toEqual({
      before: 'F',
      after: 'B',
    });
  });

  it('does nothing without a writer, on itself, or when the target is gone', async () => {
    const { calls, ops } = recorder();
    expect(
      await applyRowDrop({ sourceId: 'a', targetId: 'b', edge: 'top' }, flat([a, b], a), {
        moveToSection: ops.moveToSection,
      }),
    ).toBe(false);
    expect(await applyRowDrop({ sourceId: 'a', targetId: 'a', edge: 'top' }, flat([a, b], a), ops)).toBe(
      false,
    );
    expect(await applyRowDrop({ sourceId: 'a', targetId: 'zz', edge: 'top' }, flat([a, b], a), ops)).toBe(
      false,
    );
    expect(calls).toEqual([]);
  });

  it('moves a row into another heading section at the drop point', async () => {
    const { calls, ops } = recorder();
    const loose = row('x', 'A');
    const h1 = [row('p', 'C', 'h1'), row('q', 'E', 'h1')];
    const layout: DropLayout = {
      groupRows: h1,
      allRows: [loose, ...h1],
      byGroup: true,
      sectionIds: new Set(['h1']),
      source: loose,
    };
    await applyRowDrop({ sourceId: 'x', targetId: 'p', edge: 'top' }, layout, ops);
    expect(calls).toEqual([['moveToSection', 'x', 'h1', orderKeyBetween(null, 'C')]]);
  });

  it('lands after the previous key when two neighbours share a key', async () => {
    const { calls, ops } = recorder();
    const twins = [row('p', 'C', 'h1'), row('q', 'C', 'h1')];
    const layout: DropLayout = {
      groupRows: twins,
      allRows: twins,
      byGroup: true,
      sectionIds: new Set(['h1']),
      source: row('x', 'A'),
    };
    await applyRowDrop({ sourceId: 'x', targetId: 'p', edge: 'bottom' }, layout, ops);
    const key = calls[0]?.[3] as string;
    expect(key > 'C').toBe(true);
  });

  it('reorders inside one section with the plain rule', async () => {
    const { calls, ops } = recorder();
    const h1 = [row('p', 'C', 'h1'), row('q', 'E', 'h1'), row('r', 'G', 'h1')];
    const layout: DropLayout = {
      groupRows: h1,
      allRows: h1,
      byGroup: true,
      sectionIds: new Set(['h1']),
      source: h1[2],
    };
    await applyRowDrop({ sourceId: 'r', targetId: 'p', edge: 'bottom' }, layout, ops);
    expect(calls).toEqual([['reorder', 'r', 'C', 'E']]);
  });
});

describe('section drops', () => {
  it.each([
    ['joins another section and keeps its key', row('x', 'A'), 'h1', [['moveToSection', 'x', 'h1']]],
    ['to the section without heading', row('x', 'A', 'h1'), '', [['moveToSection', 'x', null]]],
    ['stays when already there', row('x', 'A', 'h1'), 'h1', []],
    ['an unknown heading counts as none', row('x', 'A', 'gone'), '', []],
  ])('%s', async (_name, source, key, expected) => {
    const { calls, ops } = recorder();
    await applySectionDrop(source, key, new Set(['h1']), ops);
    expect(calls).toEqual(expected);
  });
});

describe('keyboard moves', () => {
  it.each([
    ['down from the first', 'a', 'down', { sourceId: 'a', targetId: 'b', edge: 'bottom' }],
    ['up from the second', 'b', 'up', { sourceId: 'b', targetId: 'a', edge: 'top' }],
    ['up from the first of a group', 'a', 'up', null],
    ['down from the last', 'c', 'down', null],
  ] as const)('%s', (_name, id, direction, drop) => {
    expect(keyboardDrop([a, b, c], id, direction)).toEqual(drop);
  });
});
