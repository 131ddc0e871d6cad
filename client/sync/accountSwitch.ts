/**
 * Keeps the page's one database in step with the session: when the signed-in user or workspace
 * changes here or in another window, open editors save, the last edits get one bounded chance to
 * sync, the old account's reminders are withdrawn, the new account key is stored and the page
 * reloads onto that account's database.
 */
import {
  ACCOUNT_STORAGE_KEY,
  accountKeyFor,
  adoptUserData,
  ANON_ACCOUNT,
  currentAccountKey,
  resetScheduledNotifications,
  writeAccountKey,
  type AccountKey,
} from '@core';
import { effectScope, watch, type Ref } from 'vue';
import { finishPendingSync } from './driver/syncDriver';
import { useSession, type Session } from './session/session';
import { accountSwitching } from './gate/accountSwitching';
import { pageTimers, type PageTimers } from './gate/timers';

/** How long the switch waits for queued writes and one last sync before it moves on. */
export const FINAL_SYNC_TIMEOUT_MS = 5_000;

type SwitchSession = Pick<Session, 'state' | 'forceAnonymous' | 'runSignOutHooks'>;

export interface AccountSwitchOptions {
  session?: SwitchSession;
  /** The local storage the next start-up reads the key from; default the page's. */
  storage?: Storage | null;
  /** Where storage events of other windows arrive; default the window. */
  events?: Pick<EventTarget, 'addEventListener' | 'removeEventListener'> | null;
  pageKey?: () => AccountKey;
  /** Waits for the own write queue and runs one sync bounded by the time-out. */
  finishPendingSync?: (timeoutMs: number) => Promise<boolean>;
  resetNotifications?: () => Promise<void>;
  adopt?: (userId: string | null, key: AccountKey) => Promise<void>;
  timers?: PageTimers;
  /** Told whether a switch runs; default the page's `accountSwitching`. */
  switching?: Ref<boolean>;
}

function reloadPage(): void {
  globalThis.location.reload();
}

function keyWriter(storage: Storage | null | undefined): (key: AccountKey) => boolean {
  if (storage === undefined) return writeAccountKey;
  return (key) => {
    try {
      if (storage === null) return false;
      storage.setItem(ACCOUNT_STORAGE_KEY, key);
      return true;
    } catch {
      return false;
    }
  };
}

/** Settles when the final sync ends or its time is up, whatever it answered. */
async function boundedFinalSync(
  finish: (timeoutMs: number) => Promise<boolean>,
  timers: PageTimers,
): Promise<void> {
  let handle: unknown = null;
  const timeUp = new Promise<void>((resolve) => {
    handle = timers.set(resolve, FINAL_SYNC_TIMEOUT_MS);
  });
  try {
    await Promise.race([finish(FINAL_SYNC_TIMEOUT_MS).catch(() => false), timeUp]);
  } finally {
    timers.clear(handle);
  }
}

/**
 * Starts the session watcher and the listener for other windows' account changes; answers a
 * function that stops both.
 */
export function useAccountSwitch(
  reload: () => void = reloadPage,
  options: AccountSwitchOptions = {},
): () => void {
  const session = options.session ?? useSession();
  const { state } = session;
  const pageKey = options.pageKey ?? currentAccountKey;
  const writeKey = keyWriter(options.storage);
  const resetNotifications = options.resetNotifications ?? (() => resetScheduledNotifications());
  const adopt = options.adopt ?? ((userId, key) => adoptUserData(userId, key));
  const timers = options.timers ?? pageTimers;
  const finalSync = options.finishPendingSync ?? finishPendingSync;
  const events = options.events === undefined ? (globalThis.window ?? null) : options.events;
  const switching = options.switching ?? accountSwitching;
  let busy = false;

  function setBusy(on: boolean): void {
    busy = on;
    switching.value = on;
  }

  async function switchTo(key: AccountKey): Promise<void> {
    setBusy(true);
    try {
      await session.runSignOutHooks();
      await boundedFinalSync(finalSync, timers);
      await resetNotifications();
      if (state.status === 'authenticated') await adopt(state.userId, key);
    } catch {
      setBusy(false);
      session.forceAnonymous();
      return;
    }
    if (writeKey(key)) {
      reload();
      return;
    }
    setBusy(false);
    session.forceAnonymous();
  }

  function targetKey(): AccountKey {
    return state.status === 'authenticated' && state.userId
      ? accountKeyFor(state.userId, state.workspaceId)
      : ANON_ACCOUNT;
  }

  function follow(): void {
    if (busy || state.status === 'unknown') return;
    if (state.status === 'anonymous' && !state.confirmed) return;
    const target = targetKey();
    if (target !== pageKey()) void switchTo(target);
  }

  function onStorage(event: Event): void {
    const change = event as StorageEvent;
    if (busy || change.key !== ACCOUNT_STORAGE_KEY) return;
    const stored = change.newValue === null || change.newValue === '' ? ANON_ACCOUNT : change.newValue;
    if (stored !== pageKey()) void switchTo(stored);
  }

  const scope = effectScope(true);
  scope.run(() => {
    watch(() => [state.status, state.userId, state.workspaceId, state.confirmed], follow, {
      immediate: true,
    });
  });
  events?.addEventListener('storage', onStorage);
  return () => {
    scope.stop();
    events?.removeEventListener('storage', onStorage);
  };
}
