import { describe, expect, it } from 'vitest';
import {
  EMPTY_SELECTION,
  extendStep,
  menuFor,
  prune,
  rangeTo,
  selectAll,
  settle,
  shiftPick,
  toggle,
  uniqueOrder,
  type SelectionState,
} from './selectionModel';

const order = ['r1', 'r2', 'r3', 'r4', 'r5', 'r6'];
const ids = (state: SelectionState) => [...state.selected].sort();

describe('picking rows', () => {
  it('Shift-click with the focus on another row and no selection selects the range, then narrows it', () => {
    const first = shiftPick(EMPTY_SELECTION, false, 'r5', 'r2', order);
    expect(ids(first)).toEqual(['r2', 'r3', 'r4', 'r5']);
    const second = shiftPick(first, true, 'r3', 'r2', order);
    expect(ids(second)).toEqual(['r2', 'r3']);
    expect(second.anchor).toBe('r2');
    expect(second.cursor).toBe('r3');
  });

  it('adds a Shift-range to rows picked before, starting from the last pick', () => {
    const picked = toggle(toggle(EMPTY_SELECTION, 'r1'), 'r3');
    expect(ids(shiftPick(picked, true, 'r5', null, order))).toEqual(['r1', 'r3', 'r4', 'r5']);
    expect(ids(shiftPick(picked, true, 'r2', null, order))).toEqual(['r1', 'r2', 'r3']);
  });

  it('Shift-click without a focused row picks the row alone', () => {
    const state = shiftPick(EMPTY_SELECTION, false, 'r4', null, order);
    expect(ids(state)).toEqual(['r4']);
    expect(state.anchor).toBe('r4');
  });

  it('toggles a row off again', () => {
    const state = toggle(toggle(EMPTY_SELECTION, 'r2'), 'r2');
    expect(ids(state)).toEqual([]);
    expect(state.anchor).toBe('r2');
  });

  it('picks alone a row whose id is missing from the order', () => {
    const state = rangeTo(settle(['r1'], 'r1'), 'gone', order);
    expect(ids(state)).toEqual(['gone', 'r1']);
  });
});

describe('extending by the keyboard', () => {
  it.each([
    ['down from the middle outside the mode', EMPTY_SELECTION, false, 'r3', 1, 'r4', ['r3', 'r4']],
    ['up from the middle outside the mode', EMPTY_SELECTION, false, 'r3', -1, 'r2', ['r2', 'r3']],
    ['down from the last row', EMPTY_SELECTION, false, 'r6', 1, 'r6', ['r6']],
    ['up from the first row', EMPTY_SELECTION, false, 'r1', -1, 'r1', ['r1']],
    ['down again from the cursor', settle(['r3'], 'r3'), true, 'r3', 1, 'r4', ['r3', 'r4']],
    [
      'from a row that is not the cursor, keeping the set',
      settle(['r1'], 'r1'),
      true,
      'r4',
      1,
      'r5',
      ['r1', 'r4', 'r5'],
    ],
  ] as const)('%s', (_name, state, active, from, direction, reached, selected) => {
    const result = extendStep(state, active, from, direction, order);
    expect(result.reached).toBe(reached);
    expect(ids(result.state)).toEqual(selected);
  });

  it('walks back over the anchor', () => {
    let state = extendStep(EMPTY_SELECTION, false, 'r3', 1, order).state;
    state = extendStep(state, true, 'r4', 1, order).state;
    state = extendStep(state, true, 'r5', -1, order).state;
    state = extendStep(state, true, 'r4', -1, order).state;
    state = extendStep(state, true, 'r3', -1, order).state;
    expect(ids(state)).toEqual(['r2', 'r3']);
    expect(state.cursor).toBe('r2');
  });
});

describe('menus, select all and pruning', () => {
  it('makes an unselected row the selection before its menu opens, keeps a selected one', () => {
    const state = settle(['r1', 'r2'], 'r1');
    expect(ids(menuFor(state, 'r4'))).toEqual(['r4']);
    expect(menuFor(state, 'r2')).toBe(state);
  });

  it('selects the whole order and keeps the anchor', () => {
    const state = selectAll(settle(['r2'], 'r2'), order);
    expect(ids(state)).toEqual(order);
    expect(state.anchor).toBe('r2');
  });

  it('drops ids that left the order, with the anchor and the cursor falling back', () => {
    const ranged = rangeTo(settle(['r1'], 'r2'), 'r4', order);
    const pruned = prune(ranged, ['r1', 'r3', 'r5', 'r6']);
    expect(ids(pruned)).toEqual(['r1', 'r3']);
    expect(pruned.anchor).toBeNull();
    expect(pruned.cursor).toBeNull();
    expect([...pruned.base]).toEqual(['r1']);

    const cursorGone = prune(ranged, ['r1', 'r2', 'r3']);
    expect(cursorGone.anchor).toBe('r2');
    expect(cursorGone.cursor).toBe('r2');
  });

  it('leaves the state alone while every picked id is still shown', () => {
    const state = settle(['r2', 'r3'], 'r2');
    expect(prune(state, ['r3', 'r2'])).toBe(state);
  });

  it('ignores repeated ids in the order', () => {
    expect(uniqueOrder(['a', 'b', 'a', 'c', 'b'])).toEqual(['a', 'b', 'c']);
  });
});
