/**
 * The Shared section of Today: the items due today in every mounted workspace that joins the
 * cross-workspace lists. Each change notice of one of them starts a load; loads carry a number and
 * only the newest one is applied, so a slow earlier load never replaces a newer result.
 */
import { getCurrentScope, onScopeDispose, shallowRef, watch, type Ref } from 'vue';
import { belongsToToday, completeItem, engineForScope, toDateKey, type AppEngine, type Item } from '@core';
import { useMountedScopes, type MountedScopes } from '@sync';

export interface SharedTodayRow {
  item: Item;
  scopeId: string;
  scopeName: string | null;
}

export interface SharedTodayRows {
  rows: Readonly<Ref<readonly SharedTodayRow[]>>;
  /** Completes the row's item in its workspace at once; rejects when the write fails. */
  complete(row: SharedTodayRow): Promise<void>;
}

export interface SharedTodayOptions {
  scopes?: Pick<MountedScopes, 'aggregateIds' | 'scopes'>;
  engineFor?: (scopeId: string) => AppEngine;
  now?: () => Date;
}

const dayOf = (item: Item): string => toDateKey(item.scheduledFor) ?? '';

/** Rows by their scheduled day (undated first), then by order key, then by id. */
export function compareSharedRows(a: SharedTodayRow, b: SharedTodayRow): number {
  const dayA = dayOf(a.item);
  const dayB = dayOf(b.item);
  if (dayA !== dayB) return dayA < dayB ? -1 : 1;
  if (a.item.order !== b.item.order) return a.item.order < b.item.order ? -1 : 1;
  if (a.item.id === b.item.id) return 0;
  return a.item.id < b.item.id ? -1 : 1;
}

export function useSharedTodayRows(options: SharedTodayOptions = {}): SharedTodayRows {
  const { aggregateIds, scopes } = options.scopes ?? useMountedScopes();
  const engineFor = options.engineFor ?? engineForScope;
  const now = options.now ?? (() => new Date());
  const rows = shallowRef<readonly SharedTodayRow[]>([]);
  let listeners: Array<() => void> = [];
  let generation = 0;
  let disposed = false;

  async function load(ids: readonly string[]): Promise<void> {
    const run = ++generation;
    const moment = now();
    const kept: SharedTodayRow[] = [];
    try {
      for (const scopeId of ids) {
        const scopeName = scopes.value.find((scope) => scope.id === scopeId)?.name ?? null;
        for (const item of await engineFor(scopeId).ctx.items.all())
          if (belongsToToday(item, moment)) kept.push({ item, scopeId, scopeName });
      }
    } catch {
      // A workspace that cannot be read leaves the rows as they were.
      return;
    }
    if (run !== generation || disposed) return;
    rows.value = kept.sort(compareSharedRows);
  }

  const unlisten = () => {
    listeners.forEach((stop) => stop());
    listeners = [];
  };
  watch(
    aggregateIds,
    (ids) => {
      unlisten();
      listeners = ids.map((id) => engineFor(id).bus.onChange(() => void load(ids)));
      void load(ids);
    },
    { immediate: true },
  );
  if (getCurrentScope())
    onScopeDispose(() => {
      disposed = true;
      unlisten();
    });

  return {
    rows,
    async complete(row) {
      await completeItem(engineFor(row.scopeId), row.item.id);
    },
  };
}
