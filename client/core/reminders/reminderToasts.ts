/**
 * Reminders ringing on time while the app runs: a tick every 30 seconds shows
 * due reminders as in-app toasts (posting a system notification for those the
 * host's schedule does not cover), and each ask keeps the host's schedule equal
 * to the reminders still to come.
 */

import { getCurrentScope, onScopeDispose, type ShallowRef, shallowRef, watch } from 'vue';
import { perAccountStorageKey } from '../accounts/accountKeys';
import { engineForScope } from '../accounts/scopeEngines';
import { type AppEngine, getEngine } from '../engine/engine';
import { completeItem } from '../ops/items';
import { usePlatform } from '../platform/index';
import type { PlatformAdapter, UnshownReminder } from '../platform/types';
import { type Clock, systemClock } from '../util/clock';
import {
  type DeviceNotifications,
  registerPushSubscription,
  useDeviceNotifications,
} from './deviceNotifications';
import { type PersonalReminderFeed, refreshReminderFeed, usePersonalReminderFeed } from './feed';
import { reminderClock, reminderScheduleFailed, remindersSuspended } from './feedState';
import { completionTarget } from './hostCompletions';
import { runNotificationOp } from './notificationOps';
import { putPersonalReminder } from './personal';
import {
  FIRED_SET_BASE_KEY,
  firedText,
  isLiveFeedItem,
  itemPath,
  loadFiredSet,
  readScheduledMap,
  reconcileReminderToasts,
  writeScheduledMap,
} from './reconcile';

export const TICK_MS = 30_000;
/** A reminder later than this at the tick is only marked as fired. */
export const LATE_LIMIT_MS = 300_000;
export const TOAST_DISMISS_MS = 10_000;
export const SNOOZE_MS = 900_000;

export interface ReminderToast {
  id: string;
  itemId: string;
  title: string;
  scopeId: string | null;
}

export interface ReminderToastDependencies {
  /** The translator's text of a key ("app.name", "usability.privateReminder"). */
  translate(key: string): string;
  /** Opens an in-app path. */
  navigate(path: string): void;
  platform?: () => PlatformAdapter;
  clock?: Clock;
  setInterval?: (run: () => void, ms: number) => unknown;
  clearInterval?: (handle: unknown) => void;
  setTimeout?: (run: () => void, ms: number) => unknown;
  feed?: PersonalReminderFeed;
  device?: DeviceNotifications;
  /** The storage key of the fired set; the current account's by default. */
  firedKey?: string;
}

export interface ReminderToasts {
  toasts: ShallowRef<readonly ReminderToast[]>;
  dismiss(reminderId: string): void;
  complete(toast: ReminderToast): Promise<void>;
  snooze(toast: ReminderToast): Promise<void>;
  open(toast: ReminderToast): void;
}

/** The mark of a reminder shown in this page at an instant, which the host's notices respect. */
function shownMark(reminderId: string, atMs: number): string {
  return firedText(`shown:${reminderId}`, new Date(atMs).toISOString());
}

/** Call inside an effect scope (a component's setup): its end stops the timer and subscriptions. */
export function useReminderToasts(deps: ReminderToastDependencies): ReminderToasts {
  const platform = deps.platform ?? usePlatform;
  const clock = deps.clock ?? systemClock;
  const every = deps.setInterval ?? ((run, ms) => globalThis.setInterval(run, ms));
  const clear = deps.clearInterval ?? ((handle) => globalThis.clearInterval(handle as number));
  const later = deps.setTimeout ?? ((run, ms) => globalThis.setTimeout(run, ms));
  const feed = deps.feed ?? usePersonalReminderFeed();
  const device = deps.device ?? useDeviceNotifications(platform);
  const fired = loadFiredSet(deps.firedKey ?? perAccountStorageKey(FIRED_SET_BASE_KEY));
  const scheduled = readScheduledMap();
  const toasts = shallowRef<readonly ReminderToast[]>([]);
  const shown = new Set<string>();
  let running = false;
  let again = false;

  function dismiss(reminderId: string): void {
    toasts.value = toasts.value.filter((toast) => toast.id !== reminderId);
  }

  async function showImmediate(reminderId: string, title: string): Promise<void> {
    const adapter = platform();
    try {
      if (!device.enabled.value || !adapter.capabilities.notifications) return;
      if ((await adapter.notifications.permission()) !== 'granted') return;
      const body = device.showContent.value ? title : deps.translate('usability.privateReminder');
      await adapter.notifications.show(deps.translate('app.name'), body, { tag: `reminder:${reminderId}` });
    } catch {
      // A notification that cannot be shown leaves the in-app toast.
    }
  }

  function tick(): void {
    const now = clock.now().getTime();
    reminderClock.value = now;
    if (remindersSuspended.value) return;
    for (const item of feed.items.value) {
      if (!isLiveFeedItem(item)) continue;
      for (const reminder of item.reminders) {
        const text = firedText(reminder.id, reminder.at);
        const time = Date.parse(reminder.at);
        if (fired.has(text) || Number.isNaN(time) || time > now) continue;
        fired.add(text);
        if (!device.enabled.value || now - time > LATE_LIMIT_MS) continue;
        shown.add(shownMark(reminder.id, time));
        toasts.value = [
          ...toasts.value,
          { id: reminder.id, itemId: item.id, title: item.title, scopeId: item.reminderScopeId ?? null },
        ];
        if (scheduled.delete(reminder.id)) writeScheduledMap(scheduled);
        else void showImmediate(reminder.id, item.title);
        later(() => dismiss(reminder.id), TOAST_DISMISS_MS);
      }
    }
  }

  async function canSchedule(now: number, adapter: PlatformAdapter): Promise<boolean> {
    const future = feed.items.value.some(
      (item) => !item.completedAt && item.reminders.some((reminder) => Date.parse(reminder.at) > now),
    );
    if (!future || !device.enabled.value || !adapter.capabilities.notifications) return false;
    return (await adapter.notifications.permission()) === 'granted';
  }

  async function reconcileOnce(): Promise<void> {
    const adapter = platform();
    const now = clock.now().getTime();
    const allowed = await canSchedule(now, adapter);
    await runNotificationOp(async () => {
      if (remindersSuspended.value) return;
      const changed = await reconcileReminderToasts({
        platform: adapter,
        items: feed.items.value,
        scheduled,
        now,
        canSchedule: allowed,
        privateTitle: device.showContent.value ? undefined : deps.translate('usability.privateReminder'),
      });
      if (changed) writeScheduledMap(scheduled);
      reminderScheduleFailed.value = false;
    });
  }

  async function ask(): Promise<void> {
    if (remindersSuspended.value) return;
    tick();
    if (!platform().capabilities.scheduledNotifications) return;
    if (running) {
      again = true;
      return;
    }
    running = true;
    try {
      do {
        again = false;
        await reconcileOnce();
      } while (again);
    } catch (error) {
      again = false;
      reminderScheduleFailed.value = true;
      console.error('[reminders] native schedule reconciliation failed', error);
    } finally {
      running = false;
    }
  }

  const askSoon = (): void => {
    void ask();
  };

  /** A due reminder the host holds but no notification server is there to show. */
  function showUnshown(reminder: UnshownReminder): void {
    const target = completionTarget(reminder.target);
    if (!device.enabled.value || target === null) return;
    if (toasts.value.some((toast) => toast.id === reminder.id)) return;
    // The page's own tick marks a late reminder as handled without showing it; what this page
    // has shown, by the tick or here, is kept apart.
    const text = shownMark(reminder.id, reminder.atMs);
    if (shown.has(text)) return;
    shown.add(text);
    toasts.value = [
      ...toasts.value,
      { id: reminder.id, itemId: target.itemId, title: reminder.title, scopeId: target.scopeId },
    ];
    later(() => dismiss(reminder.id), TOAST_DISMISS_MS);
  }

  void registerPushSubscription();
  const stopResume = platform().lifecycle.onResume(() => {
    refreshReminderFeed();
    askSoon();
  });
  const stopUnshown = platform().notifications.onUnshown?.(showUnshown) ?? (() => undefined);
  watch([feed.items, device.enabled, device.showContent], askSoon);
  askSoon();
  const timer = every(askSoon, TICK_MS);
  if (getCurrentScope()) {
    onScopeDispose(() => {
      clear(timer);
      stopResume();
      stopUnshown();
    });
  }

  return {
    toasts,
    dismiss,
    open(toast) {
      deps.navigate(itemPath(toast.itemId, toast.scopeId));
    },
    async complete(toast) {
      const engine: AppEngine = toast.scopeId ? engineForScope(toast.scopeId) : getEngine();
      await completeItem(engine, toast.itemId);
      dismiss(toast.id);
    },
    async snooze(toast) {
      const engine = feed.engine.value;
      if (engine === null) return;
      const stored = await engine.ctx.reminders.get(toast.id);
      if (stored !== undefined && !stored.deletedAt) {
        // An anchored reminder would keep ringing at its anchor: the snoozed one rings at its new time.
        const at = new Date(clock.now().getTime() + SNOOZE_MS).toISOString();
        await putPersonalReminder(engine, { ...stored, at, anchor: 'absolute', offsetMinutes: undefined });
      }
      dismiss(toast.id);
    },
  };
}
