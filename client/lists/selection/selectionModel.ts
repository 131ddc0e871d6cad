/**
 * The picked rows of a list as plain values: the set, the anchor where the last plain pick or range
 * start happened, the cursor a range last reached, and the base set a range is added to. Every
 * function takes the rows' ids in screen order and returns a new state.
 */

import { OrderRange } from './orderRange';

export interface SelectionState {
  readonly selected: ReadonlySet<string>;
  readonly anchor: string | null;
  readonly cursor: string | null;
  readonly base: ReadonlySet<string>;
}

export const EMPTY_SELECTION: SelectionState = {
  selected: new Set(),
  anchor: null,
  cursor: null,
  base: new Set(),
};

/** The ids in screen order without repeats. */
export function uniqueOrder(order: readonly string[]): string[] {
  return [...new Set(order)];
}

/** The set becomes `ids`, anchored (and with its cursor) at `at`; the base is a copy of the set. */
export function settle(ids: Iterable<string>, at: string | null): SelectionState {
  const selected = new Set(ids);
  return { selected, anchor: at, cursor: at, base: new Set(selected) };
}

export function toggle(state: SelectionState, id: string): SelectionState {
  const next = new Set(state.selected);
  if (!next.delete(id)) next.add(id);
  return settle(next, id);
}

/** The base plus every id from the anchor to `id`; a toggle when either is not in the order. */
export function rangeTo(state: SelectionState, id: string, order: readonly string[]): SelectionState {
  const from = state.anchor === null ? -1 : order.indexOf(state.anchor);
  const to = order.indexOf(id);
  if (from < 0 || to < 0) return toggle(state, id);
  const [low, high] = from <= to ? [from, to] : [to, from];
  const selected = new OrderRange(order, low, high, state.base);
  return { selected, anchor: state.anchor, cursor: id, base: state.base };
}

/**
 * A Shift-pick: outside the mode it starts an empty selection anchored at the focused row (when
 * there is one) before extending the range to `id`.
 */
export function shiftPick(
  state: SelectionState,
  active: boolean,
  id: string,
  focusedId: string | null,
  order: readonly string[],
): SelectionState {
  const start = active ? state : settle([], focusedId);
  return rangeTo(start, id, order);
}

/**
 * One keyboard step from `from` in `direction` (+1 down, −1 up), clamped to the ends of the order.
 * Answers the new state and the id the step reached.
 */
export function extendStep(
  state: SelectionState,
  active: boolean,
  from: string,
  direction: 1 | -1,
  order: readonly string[],
): { state: SelectionState; reached: string | null } {
  let start = state;
  if (!active) start = settle([], from);
  else if (state.anchor === null || from !== state.cursor)
    start = { ...state, anchor: from, cursor: from, base: state.selected };
  const position = order.indexOf(start.cursor ?? from);
  if (position < 0 || order.length === 0) return { state: start, reached: null };
  const reached = order[Math.min(order.length - 1, Math.max(0, position + direction))]!;
  return { state: rangeTo(start, reached, order), reached };
}

/** Before a row's menu opens: an unselected row becomes the whole selection; a selected one keeps it. */
export function menuFor(state: SelectionState, id: string): SelectionState {
  return state.selected.has(id) ? state : settle([id], id);
}

/** Every row of the order, the anchor kept. */
export function selectAll(state: SelectionState, order: readonly string[]): SelectionState {
  const selected = new OrderRange(order, 0, order.length - 1);
  return { selected, anchor: state.anchor, cursor: state.cursor, base: selected };
}

/**
 * After the order changed: ids that left it leave the set and the base; an anchor that left becomes
 * none and a cursor that left falls back to the anchor. Unchanged when every picked id is still there.
 */
export function prune(state: SelectionState, order: readonly string[]): SelectionState {
  const present = new Set(order);
  if ([...state.selected].every((id) => present.has(id))) return state;
  const keep = (ids: ReadonlySet<string>) => new Set([...ids].filter((id) => present.has(id)));
  const anchor = state.anchor !== null && present.has(state.anchor) ? state.anchor : null;
  const cursor = state.cursor !== null && present.has(state.cursor) ? state.cursor : anchor;
  return { selected: keep(state.selected), anchor, cursor, base: keep(state.base) };
}
