import { listViewStore, type ListViewHandle } from './store';
import type { ListViewState } from './types';

/**
 * The stored options of one view, merged over the defaults and the screen's initial view. `state` is
 * live: writing one of its fields persists it.
 */
export function useListView(viewId: string, initialView?: Partial<ListViewState>): ListViewHandle {
  return listViewStore().useListView(viewId, initialView);
}
