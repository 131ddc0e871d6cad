/**
 * The items of the mounted shared workspaces for the palette, with their bodies and extras as
 * plain text. Read only while the palette is open; every load carries a generation, so only the
 * newest load's result is applied, and nothing after the owner is removed.
 */
import { getCurrentScope, onScopeDispose, shallowRef, unref, watch, type Ref } from 'vue';
import { engineForScope, richTextToPlain, type AppEngine } from '@core';
import { useMountedScopes, type MountedScopes } from '@sync';
import { itemSearchExtras } from './itemSearchExtras';
import type { SharedSearchRow } from './paletteSources';

export interface SharedItemSearch {
  rows: Readonly<Ref<readonly SharedSearchRow[]>>;
  error: Readonly<Ref<boolean>>;
  loading: Readonly<Ref<boolean>>;
  retry(): void;
}

export interface SharedItemSearchOptions {
  scopes?: Pick<MountedScopes, 'aggregateIds' | 'scopes'>;
  engineFor?: (scopeId: string) => Pick<AppEngine, 'ctx' | 'bus'>;
}

export function useSharedItemSearch(
  includeCompleted?: Ref<boolean>,
  open?: Ref<boolean>,
  options: SharedItemSearchOptions = {},
): SharedItemSearch {
  const { aggregateIds, scopes } = options.scopes ?? useMountedScopes();
  const engineFor = options.engineFor ?? engineForScope;
  const rows = shallowRef<readonly SharedSearchRow[]>([]);
  const error = shallowRef(false);
  const loading = shallowRef(false);
  let generation = 0;
  let subscriptions: Array<() => void> = [];

  const isClosed = () => open !== undefined && !unref(open);

  async function load(): Promise<void> {
    const run = ++generation;
    if (isClosed()) {
      rows.value = [];
      loading.value = false;
      return;
    }
    loading.value = true;
    error.value = false;
    const withCompleted = includeCompleted?.value ?? false;
    const collected: SharedSearchRow[] = [];
    let failed = false;
    for (const scopeId of aggregateIds.value) {
      const scopeName = scopes.value.find((workspace) => workspace.id === scopeId)?.name ?? null;
      try {
        const engine = engineFor(scopeId);
        const [extras, items] = await Promise.all([itemSearchExtras(engine.ctx), engine.ctx.items.all()]);
        for (const item of items) {
          if (item.completedAt && !withCompleted) continue;
          const searchText = `${richTextToPlain(item.body)} ${extras.get(item.id) ?? ''}`;
          collected.push({ item, scopeId, scopeName, searchText });
        }
      } catch {
        failed = true;
      }
    }
    if (run !== generation) return;
    rows.value = collected;
    error.value = failed;
    loading.value = false;
  }

  const unsubscribe = () => {
    subscriptions.forEach((stop) => stop());
    subscriptions = [];
  };

  watch(
    [aggregateIds, () => (open === undefined ? true : open.value)],
    ([ids]) => {
      unsubscribe();
      const active = isClosed() ? [] : ids;
      const kept = new Set(active);
      rows.value = rows.value.filter((row) => kept.has(row.scopeId));
      subscriptions = active.map((scopeId) => {
        try {
          return engineFor(scopeId).bus.onChange(() => void load());
        } catch {
          return () => undefined;
        }
      });
      void load();
    },
    { immediate: true },
  );
  if (includeCompleted) watch(includeCompleted, () => void load());
  if (getCurrentScope()) {
    onScopeDispose(() => {
      generation += 1;
      unsubscribe();
    });
  }

  return { rows, error, loading, retry: () => void load() };
}
