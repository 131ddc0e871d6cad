import type { ListGroupBy, ListViewState } from './types';
import { listViewStore, type ListViewStore } from './store';

export const PROJECT_HEADINGS_FLAG = 'corvane.project-headings-view.v1';
export const ANYTIME_BY_PLACE_FLAG = 'corvane.anytime-by-place.v1';

const REPLACEABLE: readonly (ListGroupBy | undefined)[] = [undefined, 'none', 'status'];

/** Project views grouped by nothing or by status move to headings; other choices stay. */
export function preferHeadingGroup(state: ListViewState): void {
  if (state.layout === 'board') {
    if (REPLACEABLE.includes(state.listGroupBy)) state.listGroupBy = 'heading';
    return;
  }
  if (REPLACEABLE.includes(state.groupBy)) state.groupBy = 'heading';
}

/**
 * Runs `migrate` on every stored view whose id starts with `prefix`, once per device: the flag is set
 * only after every view went through, so a failure retries at the next start.
 */
export function migrateListViewsOnce(
  flagKey: string,
  prefix: string,
  migrate: (state: ListViewState) => void,
  store: ListViewStore = listViewStore(),
): void {
  const storage = store.storage;
  try {
    if (!storage || storage.getItem(flagKey) === '1') return;
    for (const [viewId, state] of Object.entries(store.views)) if (viewId.startsWith(prefix)) migrate(state);
    storage.setItem(flagKey, '1');
  } catch {
    // Retried at the next start.
  }
}

/** Anytime is grouped by place once per device; a board keeps its columns. */
export function groupAnytimeByPlaceOnce(state: ListViewState, store: ListViewStore = listViewStore()): void {
  const storage = store.storage;
  try {
    if (!storage || storage.getItem(ANYTIME_BY_PLACE_FLAG) === '1') return;
    if (state.layout === 'list') state.groupBy = 'place';
    storage.setItem(ANYTIME_BY_PLACE_FLAG, '1');
  } catch {
    // Retried at the next start.
  }
}
