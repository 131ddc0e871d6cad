import { defaultGroupBy, isBoardGroupable } from './defaults';
import type { ListLayout, ListViewCaps, ListViewState } from './types';

/** Changes the layout and swaps the groupings each layout remembers. */
export function switchListLayout(state: ListViewState, caps: ListViewCaps, layout: ListLayout): void {
  if (state.layout === layout) return;
  if (layout === 'board') {
    state.listGroupBy = state.groupBy;
    state.layout = 'board';
    state.groupBy = isBoardGroupable(state.boardGroupBy, caps)
      ? (state.boardGroupBy as ListViewState['groupBy'])
      : defaultGroupBy(caps, 'board');
    return;
  }
  state.boardGroupBy = state.groupBy;
  state.layout = 'list';
  state.groupBy =
    state.listGroupBy && caps.groupBy.includes(state.listGroupBy)
      ? state.listGroupBy
      : defaultGroupBy(caps, 'list');
}
