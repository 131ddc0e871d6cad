/**
 * The state every shared store keeps: the live rows of one table, read as a
 * whole, and a loaded flag. The rows reload after each change the engine's
 * command bus reports; reloads are coalesced to one in flight plus one
 * pending, and the pending one starts only after the one in flight ended,
 * so every change is followed by a read that began after it.
 */

import { onScopeDispose, ref, shallowRef, type Ref, type ShallowRef } from 'vue';
import type { AppEngine } from '../engine/engine';
import { sortByText } from '../repo/repositories';

/**
 * Runs `run` at once when it is idle; while it runs, every call shares one
 * pending run that starts when the current one has ended (failed or not).
 */
export function coalesceRuns(run: () => Promise<void>): () => Promise<void> {
  let inFlight: Promise<void> | null = null;
  let pending: Promise<void> | null = null;
  const start = (): Promise<void> => {
    const current: Promise<void> = run().finally(() => {
      if (inFlight === current) inFlight = null;
    });
    inFlight = current;
    return current;
  };
  return () => {
    if (pending !== null) return pending;
    if (inFlight === null) return start();
    const next = inFlight
      .catch(() => undefined)
      .then(() => {
        pending = null;
        return start();
      });
    pending = next;
    return next;
  };
}

/** The error Dexie raises once a database was closed, as during an account switch. */
export function isDatabaseClosed(error: unknown): boolean {
  return error instanceof Error && error.name === 'DatabaseClosedError';
}

/**
 * A reload started by a change notification: a closed database is ignored,
 * any other failure is left unhandled, so the page's error reporting sees it.
 */
export function reloadInBackground(reload: () => Promise<void>): void {
  void reload().catch((error: unknown) => {
    if (!isDatabaseClosed(error)) throw error;
  });
}

export interface TableState<T> {
  rows: ShallowRef<readonly T[]>;
  loaded: Ref<boolean>;
  reload: () => Promise<void>;
}

/**
 * Sets up a store's rows over `read`, to be called in a store's setup. The
 * listener stays on the engine's bus for the life of the store.
 * `beforeRead` runs at the start of every reload.
 */
export function useTableState<T>(
  engine: AppEngine,
  read: () => Promise<T[]>,
  beforeRead?: () => void,
): TableState<T> {
  const rows = shallowRef<readonly T[]>([]);
  const loaded = ref(false);
  const reload = coalesceRuns(async () => {
    beforeRead?.();
    const next = await read();
    rows.value = Object.freeze(next);
    loaded.value = true;
  });
  onScopeDispose(engine.bus.onChange(() => reloadInBackground(reload)));
  return { rows, loaded, reload };
}

/** A sorted copy, ascending by the `order` text, equal keys keeping list order. */
export function sortedByOrder<T extends { order?: unknown }>(rows: readonly T[]): T[] {
  return sortByText([...rows], 'order');
}

/** The rows grouped by a key, in list order; rows whose key is undefined are left out. */
export function groupRows<T, K>(rows: readonly T[], keyOf: (row: T) => K | undefined): Map<K, T[]> {
  const groups = new Map<K, T[]>();
  for (const row of rows) {
    const key = keyOf(row);
    if (key === undefined) continue;
    const group = groups.get(key);
    if (group === undefined) groups.set(key, [row]);
    else group.push(row);
  }
  return groups;
}

/** Each group sorted by its order key, in place. */
export function sortGroupsByOrder<K, T extends { order?: unknown }>(groups: Map<K, T[]>): Map<K, T[]> {
  for (const group of groups.values()) sortByText(group, 'order');
  return groups;
}

/** A map from id to row. */
export function indexById<T extends { id: string }>(rows: readonly T[]): Map<string, T> {
  return new Map(rows.map((row) => [row.id, row]));
}

/** The same empty list for every lookup that finds nothing. */
export const NO_ROWS: readonly never[] = Object.freeze([]);
