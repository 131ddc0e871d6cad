import { onBeforeUnmount, ref, shallowRef, watch, type Ref } from 'vue';
import { engineOf, restoreTextRevision, type Revision } from '@core';
import { useI18n } from '@i18n';

/** Revisions are listed newest first, this many more at a time. */
export const HISTORY_PAGE = 20;

export interface TextHistorySource {
  itemId: Ref<string>;
  scopeId: Ref<string | null | undefined>;
  beforeRestore?: () => Promise<unknown>;
  readonly: Ref<boolean>;
}

/** The bounds of the index range holding every revision of one item's body (none of its comments). */
export function itemRevisionRange(itemId: string): [[string, string, string], [string, string, string]] {
  return [
    ['items', itemId, ''],
    ['items', itemId, '\uFFFF'],
  ];
}

/**
 * One item's text history: its revisions newest first in growing pages, the selected one, and
 * restoring it. Loads may overlap (a change notice during a load, "Show more" twice): only the
 * latest request's answer or failure is kept.
 */
export function useTextHistory(source: TextHistorySource) {
  const { t } = useI18n();
  const revisions = shallowRef<Revision[]>([]);
  const count = ref(0);
  const limit = ref(HISTORY_PAGE);
  const selected = shallowRef<Revision | null>(null);
  const restoring = ref(false);
  const error = ref('');
  let request = 0;
  let ended = false;

  async function loadRevisions(): Promise<void> {
    const ticket = ++request;
    error.value = '';
    const itemId = source.itemId.value;
    try {
      const table = engineOf(source.scopeId.value).ctx.db.revisions;
      const [lower, upper] = itemRevisionRange(itemId);
      const range = () => table.where('[sourceTable+recordId+createdAt]').between(lower, upper, true, true);
      const total = await range().count();
      const list = await range().reverse().limit(limit.value).toArray();
      if (ticket !== request || ended) return;
      revisions.value = list;
      count.value = total;
    } catch {
      if (ticket === request && !ended) error.value = t('recovery.failed');
    }
  }

  function showMore(): Promise<void> {
    limit.value += HISTORY_PAGE;
    return loadRevisions();
  }

  async function restore(): Promise<boolean> {
    const revision = selected.value;
    if (!revision || restoring.value || source.readonly.value) return false;
    restoring.value = true;
    error.value = '';
    try {
      await source.beforeRestore?.();
      await restoreTextRevision(engineOf(source.scopeId.value), source.itemId.value, revision.id);
      selected.value = null;
      return true;
    } catch {
      error.value = t('recovery.failed');
      return false;
    } finally {
      restoring.value = false;
    }
  }

  let unsubscribe: (() => void) | null = null;
  watch(
    [source.itemId, source.scopeId],
    () => {
      unsubscribe?.();
      unsubscribe = null;
      limit.value = HISTORY_PAGE;
      selected.value = null;
      error.value = '';
      revisions.value = [];
      count.value = 0;
      try {
        unsubscribe = engineOf(source.scopeId.value).bus.onChange(() => void loadRevisions());
      } catch {
        error.value = t('recovery.failed');
        return;
      }
      void loadRevisions();
    },
    { immediate: true },
  );

  onBeforeUnmount(() => {
    ended = true;
    request++;
    unsubscribe?.();
  });

  return { revisions, count, limit, selected, restoring, error, loadRevisions, showMore, restore };
}
