/**
 * The item body's background save: the newest document waits 500 ms, is written once the wait runs
 * out, before the route changes, before a sign-out and on teardown, and the window asks before it
 * closes while a document is still unwritten.
 */
import { useItemsStore, type RichTextDoc } from '@core';
import { useI18n } from '@i18n';
import { showToast } from '@shell';
import { createDebouncedQueue, onBeforeSignOut } from '@sync';
import { onBeforeUnmount } from 'vue';
import { onBeforeRouteLeave, onBeforeRouteUpdate } from 'vue-router';

export interface BodyChange {
  id: string;
  value: RichTextDoc;
}

/** Writes a body into the account's own database; an item deleted meanwhile takes nothing. */
function saveToOwnItems(): (change: BodyChange) => Promise<void> {
  const items = useItemsStore();
  return async ({ id, value }) => {
    if (!items.byId.get(id)) return;
    await items.update(id, { body: value });
  };
}

/** The queue of one page; `save` writes into the page's database, the account's own by default. */
export function useBodySave(save: (change: BodyChange) => Promise<void> = saveToOwnItems()) {
  const { t } = useI18n();
  const failed = () => showToast(t('recovery.saveFailed'));
  const queue = createDebouncedQueue<BodyChange>(save, failed);

  async function flushBeforeLeaving(): Promise<boolean> {
    try {
      await queue.flush();
      return true;
    } catch {
      failed();
      return false;
    }
  }

  function onBeforeUnload(event: BeforeUnloadEvent): void {
    if (!queue.hasPending()) return;
    event.preventDefault();
    event.returnValue = '';
  }

  onBeforeRouteLeave(flushBeforeLeaving);
  onBeforeRouteUpdate(flushBeforeLeaving);
  const removeSignOutHook = onBeforeSignOut(() => queue.flush());
  window.addEventListener('beforeunload', onBeforeUnload);
  onBeforeUnmount(() => {
    removeSignOutHook();
    window.removeEventListener('beforeunload', onBeforeUnload);
    queue.cancelTimer();
    queue.flush().catch(() => undefined);
  });

  return { queue: (change: BodyChange) => queue.queue(change), flush: () => queue.flush() };
}
