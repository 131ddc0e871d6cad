import { reactive, watch } from 'vue';
import { DISPLAY_PROPS, LIST_VIEW_DEFAULTS } from './defaults';
import type { DisplayProp, ListViewState } from './types';

export const LIST_VIEW_STORAGE_KEY = 'corvane.listview.v1';

/** The part of the Web Storage interface the store uses; tests give their own. */
export type ListViewStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** Stored states written before "tags" existed know only these three. */
const PROPS_BEFORE_TAGS = ['priority', 'date', 'subtasks'];

export interface ListViewHandle {
  /** Live: writing a field persists it. */
  state: ListViewState;
  /** Back to the defaults merged with the screen's initial view. */
  reset(): void;
}

export interface ListViewStore {
  useListView(viewId: string, initialView?: Partial<ListViewState>): ListViewHandle;
  /** Every stored view state, keyed by view id (live). */
  readonly views: Record<string, ListViewState>;
  /** Writes a pending change now (also run on `pagehide`). */
  flush(): void;
  /** Where the options and the once-flags live; null when the page has no storage. */
  readonly storage: ListViewStorage | null;
}

function readMap(storage: ListViewStorage | null): Record<string, ListViewState> {
  try {
    const text = storage?.getItem(LIST_VIEW_STORAGE_KEY);
    if (!text) return {};
    const parsed: unknown = JSON.parse(text);
    if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
    const views: Record<string, ListViewState> = {};
    for (const [viewId, state] of Object.entries(parsed as Record<string, unknown>)) {
      if (state !== null && typeof state === 'object' && !Array.isArray(state))
        views[viewId] = state as ListViewState;
    }
    return views;
  } catch {
    return {};
  }
}

function mergedDisplayProps(
  merged: ListViewState,
  stored: Partial<ListViewState> | undefined,
): DisplayProp[] {
  const shown = Array.isArray(merged.displayProps) ? merged.displayProps : [];
  const known = Array.isArray(stored?.knownProps)
    ? stored.knownProps
    : stored
      ? PROPS_BEFORE_TAGS
      : [...DISPLAY_PROPS];
  return DISPLAY_PROPS.filter((prop) => shown.includes(prop) || !known.includes(prop));
}

function loadedState(
  initialView: Partial<ListViewState> | undefined,
  stored: Partial<ListViewState> | undefined,
): ListViewState {
  const merged = { ...LIST_VIEW_DEFAULTS, ...initialView, ...stored } as ListViewState;
  merged.displayProps = mergedDisplayProps(merged, stored);
  merged.knownProps = [...DISPLAY_PROPS];
  return merged;
}

/**
 * The one owner of the device's list options: read once, kept as reactive state, and written whole at
 * most once per task after any change. Storage failures are silent: the options then live in memory.
 */
export function createListViewStore(storage: ListViewStorage | null, target?: EventTarget): ListViewStore {
  const views = reactive<Record<string, ListViewState>>(readMap(storage));
  let pending = false;

  const flush = (): void => {
    if (!pending) return;
    pending = false;
    try {
      storage?.setItem(LIST_VIEW_STORAGE_KEY, JSON.stringify(views));
    } catch {
      // A full or refused storage keeps the options for this run only.
    }
  };

  watch(
    views,
    () => {
      if (pending) return;
      pending = true;
      queueMicrotask(flush);
    },
    { deep: true, flush: 'sync' },
  );
  target?.addEventListener('pagehide', flush);

  return {
    views,
    flush,
    storage,
    useListView(viewId, initialView) {
      const existing = views[viewId];
      const loaded = loadedState(initialView, existing);
      // A view opened twice shares one live object, so no holder is left writing to a stale copy.
      if (existing) Object.assign(existing, loaded);
      else views[viewId] = loaded;
      const state = views[viewId] as ListViewState;
      return {
        state,
        reset() {
          const fresh = loadedState(initialView, undefined);
          for (const field of Object.keys(state)) if (!(field in fresh)) delete state[field];
          Object.assign(state, fresh);
        },
      };
    },
  };
}

function pageStorage(): ListViewStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

let pageStore: ListViewStore | null = null;

/** The page's list options store, made on first use. */
export function listViewStore(): ListViewStore {
  pageStore ??= createListViewStore(pageStorage(), typeof window === 'undefined' ? undefined : window);
  return pageStore;
}
