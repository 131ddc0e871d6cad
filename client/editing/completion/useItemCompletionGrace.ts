/**
 * The client-wide grace period of a ticked item: it stays in its list for a moment during which a
 * second click takes the tick back, plays a short exit, and only then is completed. Every check box
 * reads the same map, so an item ticked in one place shows as pending everywhere.
 *
 * Entries are replaced, never changed in place: reading one id's phase tracks that id alone, so a
 * tick re-renders one row. Entries outlive the row that made them.
 */
import { computed, shallowReactive, watch, type ComputedRef } from 'vue';
import { usePlatform, useItemsStore, type Item } from '@core';

export type GracePhase = 'pending' | 'exiting';

export interface GraceEntry {
  readonly phase: GracePhase;
}

export const PENDING_MS = 1_100;
export const EXITING_MS = 260;
export const STORE_WAIT_MS = 2_000;

interface EntryWork {
  entry: GraceEntry;
  timer?: ReturnType<typeof setTimeout>;
  stopWait?: () => void;
}

const pending = shallowReactive(new Map<string, GraceEntry>());
const work = new Map<string, EntryWork>();
const pendingCount = computed(() => pending.size);

type ItemsStore = ReturnType<typeof useItemsStore>;

function stopWork(id: string): void {
  const running = work.get(id);
  if (!running) return;
  if (running.timer !== undefined) clearTimeout(running.timer);
  running.stopWait?.();
  work.delete(id);
}

function cancelCompletion(id: string): void {
  stopWork(id);
  pending.delete(id);
}

/** Removes the entry only if it is still the one this run made. */
function removeIfCurrent(id: string, entry: GraceEntry): void {
  if (work.get(id)?.entry !== entry) return;
  cancelCompletion(id);
}

function settledInStore(store: ItemsStore, id: string): boolean {
  const row = store.byId.get(id);
  return !row || Boolean(row.completedAt);
}

function waitForStore(store: ItemsStore, id: string, entry: GraceEntry): void {
  const running = work.get(id);
  if (!running || running.entry !== entry) return;
  if (settledInStore(store, id)) {
    removeIfCurrent(id, entry);
    return;
  }
  const stopWatch = watch(
    () => store.byId.get(id),
    () => {
      if (settledInStore(store, id)) removeIfCurrent(id, entry);
    },
  );
  const timer = setTimeout(() => removeIfCurrent(id, entry), STORE_WAIT_MS);
  running.timer = timer;
  running.stopWait = () => {
    stopWatch();
    clearTimeout(timer);
  };
}

function scheduleComplete(store: ItemsStore, item: Item): void {
  if (item.completedAt || pending.has(item.id)) return;
  const id = item.id;
  const first: GraceEntry = { phase: 'pending' };
  pending.set(id, first);
  const running: EntryWork = { entry: first };
  work.set(id, running);
  running.timer = setTimeout(() => {
    if (work.get(id) !== running) return;
    const exiting: GraceEntry = { phase: 'exiting' };
    running.entry = exiting;
    pending.set(id, exiting);
    running.timer = setTimeout(() => {
      if (work.get(id) !== running) return;
      running.timer = undefined;
      store.complete(id).then(
        () => waitForStore(store, id, exiting),
        () => removeIfCurrent(id, exiting),
      );
    }, EXITING_MS);
  }, PENDING_MS);
}

function lightPulse(): void {
  try {
    void usePlatform()
      .feedback.impact('light')
      .catch(() => {});
  } catch {
    // No haptics here: nothing to do.
  }
}

export interface ItemCompletionGrace {
  pending: ReadonlyMap<string, GraceEntry>;
  phase(id: string): GracePhase | null;
  isPending(id: string): boolean;
  scheduleComplete(item: Item): void;
  cancelCompletion(id: string): void;
  toggleItemCompletion(item: Item): void;
  pendingCount: ComputedRef<number>;
}

export function useItemCompletionGrace(): ItemCompletionGrace {
  const store = useItemsStore();
  return {
    pending,
    phase: (id) => pending.get(id)?.phase ?? null,
    isPending: (id) => pending.has(id),
    scheduleComplete: (item) => scheduleComplete(store, item),
    cancelCompletion,
    toggleItemCompletion(item) {
      if (pending.has(item.id)) {
        cancelCompletion(item.id);
        return;
      }
      if (item.completedAt) {
        void store.uncomplete(item.id).catch(() => {});
        return;
      }
      lightPulse();
      scheduleComplete(store, item);
    },
    pendingCount,
  };
}
