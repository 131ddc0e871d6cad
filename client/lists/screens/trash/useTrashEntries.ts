/**
 * The Trash's loader: reads the installed engine's deleted rows, reloads after
 * every change of that engine, and restores one entry at a time. Loads apply in
 * the order they started: one that ends after a later one is dropped, but a
 * load is never dropped only because a later one has started, so changes that
 * keep coming faster than a read still show. Nothing applies once the caller's
 * scope has ended.
 */
import { onScopeDispose, ref, shallowRef, type Ref } from 'vue';
import { engineOf, readDeletedRows, restoreDeleted } from '@core';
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
  const engine = engineOf(null);
  const entries = shallowRef<TrashEntry[]>([]);
  const hasMore = ref(false);
  const loaded = ref(false);
  const failed = ref(false);
  const busy = ref(false);
  let limit = TRASH_PAGE;
  let loadNumber = 0;
  let appliedNumber = 0;
  let removed = false;

  /** Whether the load numbered `number` may apply its result, and if so marks it applied. */
  function claim(number: number): boolean {
    if (removed || number <= appliedNumber) return false;
    appliedNumber = number;
    loaded.value = true;
    return true;
  }

  async function load(): Promise<void> {
    const number = ++loadNumber;
    failed.value = false;
    try {
      const read = await readDeletedRows(engine, limit);
      if (!claim(number)) return;
      entries.value = buildTrashEntries(read, untitled());
      hasMore.value = read.hasMore;
    } catch {
      if (claim(number)) failed.value = true;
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
  });
  void load();

  return { entries, hasMore, loaded, failed, busy, load, restore, showMore };
}
