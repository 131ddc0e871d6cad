/**
 * The Trash's loader: reads the installed engine's deleted rows, reloads after
 * every change of that engine, and restores one entry at a time. Only the
 * newest load is applied, and nothing once the caller's scope has ended.
 */
import { onScopeDispose, ref, shallowRef, type Ref } from 'vue';
import { getEngine, readDeletedRows, restoreDeleted } from '@core';
import { buildTrashEntries, type TrashEntry } from './trashEntries';

export const TRASH_PAGE = 50;

export interface TrashEntries {
  entries: Ref<TrashEntry[]>;
  hasMore: Ref<boolean>;
  loaded: Ref<boolean>;
  failed: Ref<boolean>;
  busy: Ref<boolean>;
  load(): Promise<void>;
  restore(entry: TrashEntry): Promise<boolean>;
  showMore(): Promise<void>;
}

export function useTrashEntries(untitled: () => string): TrashEntries {
  const engine = getEngine();
  const entries = shallowRef<TrashEntry[]>([]);
  const hasMore = ref(false);
  const loaded = ref(false);
  const failed = ref(false);
  const busy = ref(false);
  let limit = TRASH_PAGE;
  let loadNumber = 0;
  let removed = false;

  const isCurrent = (number: number) => number === loadNumber && !removed;

  async function load(): Promise<void> {
    const number = ++loadNumber;
    failed.value = false;
    try {
      const read = await readDeletedRows(engine, limit);
      if (!isCurrent(number)) return;
      entries.value = buildTrashEntries(read, untitled());
      hasMore.value = read.hasMore;
    } catch {
      if (isCurrent(number)) failed.value = true;
    } finally {
      if (isCurrent(number)) loaded.value = true;
    }
  }

  async function restore(entry: TrashEntry): Promise<boolean> {
    if (busy.value) return false;
    busy.value = true;
    try {
      await restoreDeleted(engine, entry.table, entry.id);
    } catch {
      failed.value = true;
      return false;
    } finally {
      busy.value = false;
    }
    await load();
    return true;
  }

  function showMore(): Promise<void> {
    limit += TRASH_PAGE;
    return load();
  }

  const unsubscribe = engine.bus.onChange(() => void load());
  onScopeDispose(() => {
    unsubscribe();
    removed = true;
    loadNumber += 1;
  });
  void load();

  return { entries, hasMore, loaded, failed, busy, load, restore, showMore };
}
