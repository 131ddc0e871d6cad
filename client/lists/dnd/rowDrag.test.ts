import { describe, expect, it } from 'vitest';
import { nearerEdgeOf, rowAccepts, rowDragPayload, rowDragStarts, withNearerEdge } from './rowDrag';

const target = { id: 'b', group: 'inbox', disabled: false, reorderDisabled: false };

describe('which rows take a dragged row', () => {
  it.each([
    ['another row of the same group', {}, { kind: 'item', id: 'a', group: 'inbox' }, true],
    ['the row itself', {}, { kind: 'item', id: 'b', group: 'inbox' }, false],
    ['a row of another group', {}, { kind: 'item', id: 'a', group: 'anytime' }, false],
    ['a shared row of the same group', {}, { kind: 'item', id: 'a', group: 'inbox', scopeId: 's' }, true],
    ['while the target is disabled', { disabled: true }, { kind: 'item', id: 'a', group: 'inbox' }, false],
    ['while reordering is off', { reorderDisabled: true }, { kind: 'item', id: 'a', group: 'inbox' }, false],
    ['a board card', {}, { kind: 'card', id: 'a', board: 'inbox' }, false],
    ['a drag from outside the client', {}, { files: true }, false],
  ])('%s', (_name, overrides, data, accepted) => {
    expect(rowAccepts({ ...target, ...overrides }, data)).toBe(accepted);
  });
});

describe('whether a row drag starts', () => {
  it.each([
    [false, false, true],
    [true, false, false],
    [false, true, false],
  ])('disabled %s, coarse pointer %s: %s', (disabled, coarse, starts) => {
    expect(rowDragStarts(disabled, coarse)).toBe(starts);
  });

  it('carries the scope only for shared rows', () => {
    expect(rowDragPayload('a', 'inbox')).toEqual({ kind: 'item', id: 'a', group: 'inbox' });
    expect(rowDragPayload('a', 'inbox', 's1')).toEqual({
      kind: 'item',
      id: 'a',
      group: 'inbox',
      scopeId: 's1',
    });
  });
});

describe('the nearer edge', () => {
  const box = { top: 100, bottom: 140, left: 0, right: 200, width: 200, height: 40, x: 0, y: 100 };
  const element = { getBoundingClientRect: () => box } as unknown as Element;
  it.each([
    [101, 'top'],
    [119, 'top'],
    [120, 'top'],
    [121, 'bottom'],
    [139, 'bottom'],
  ])('at y %i: %s', (y, edge) => {
    expect(nearerEdgeOf(withNearerEdge({ id: 'b' }, element, { clientX: 50, clientY: y }))).toBe(edge);
  });
});
