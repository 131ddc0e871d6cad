/**
 * The reminders of one item, for the item screens: read from the personal
 * workspace, timed against the item wherever it lives, and the add and remove
 * actions.
 */

import {
  computed,
  type ComputedRef,
  getCurrentScope,
  type MaybeRefOrGetter,
  onScopeDispose,
  shallowRef,
  toValue,
  watch,
} from 'vue';
import { type ChangeNotice, changedIdsOf } from '../engine/changeNotice';
import type { AppEngine } from '../engine/engine';
import type { Item, PersonalReminder, ReminderAnchor } from '../model/records';
import { accountPort } from '../ports/account';
import { reloadInBackground } from '../stores/tableState';
import { ensureDeviceId, storedDelivery } from './deviceNotifications';
import {
  engineForReminderScope,
  itemWorkspaceOf,
  PERSONAL_WORKSPACE_UNAVAILABLE,
  personalEngine,
  type PutReminderOptions,
  putPersonalReminder,
  removePersonalReminder,
  scopeIdOf,
  reminderTime,
  workspaceKey,
} from './personal';

export interface ItemReminder extends PersonalReminder {
  /** An anchored reminder whose item has no such date yet. */
  waitingForDate: boolean;
}

export interface ItemReminders {
  reminders: ComputedRef<ItemReminder[]>;
  add(
    at: string,
    anchor?: ReminderAnchor,
    offsetMinutes?: number,
    options?: PutReminderOptions,
  ): Promise<PersonalReminder>;
  remove(id: string): Promise<void>;
}

function currentPersonalEngine(): AppEngine | null {
  try {
    return personalEngine();
  } catch {
    return null;
  }
}

/**
 * The item's reminders; `scopeId` is the item's workspace as the caller sees it
 * (null, or the personal workspace's own id, for the personal workspace).
 * Call inside an effect scope: its end stops every listener.
 */
export function useItemReminders(
  itemId: MaybeRefOrGetter<string>,
  scopeId: MaybeRefOrGetter<string | null>,
): ItemReminders {
  const port = accountPort();
  const personal = computed(() => {
    void [port.session.status, port.session.workspaceId, port.session.workspaces];
    return currentPersonalEngine();
  });
  const scope = computed(() => scopeIdOf(toValue(scopeId), port.session));
  const loaded = shallowRef<readonly PersonalReminder[]>([]);
  const item = shallowRef<Item | undefined>(undefined);
  let sequence = 0;
  let disposed = false;
  let itemEngine: AppEngine | null = null;
  let stopItemEngine: (() => void) | null = null;
  let stopPersonal: (() => void) | null = null;

  function engineOfItem(): AppEngine | null {
    return scope.value === null ? personal.value : engineForReminderScope(scope.value, port.session);
  }

  function follow(engine: AppEngine | null): void {
    if (engine === itemEngine) return;
    stopItemEngine?.();
    stopItemEngine = null;
    itemEngine = engine;
    if (engine !== null && engine !== personal.value) stopItemEngine = engine.bus.onChange(reloadOn);
  }

  async function load(): Promise<void> {
    const mine = ++sequence;
    const engine = personal.value;
    if (engine === null) {
      loaded.value = [];
      item.value = undefined;
      return;
    }
    const reminders = await engine.ctx.reminders.all();
    const target = engineOfItem();
    if (disposed || mine !== sequence) return;
    follow(target);
    const row = target === null ? undefined : await target.ctx.items.get(toValue(itemId));
    if (disposed || mine !== sequence) return;
    loaded.value = reminders;
    item.value = row;
  }

  function reload(): void {
    reloadInBackground(load);
  }

  /** Reads again only for writes that can change what is listed: any reminder, or this item's dates. */
  function reloadOn(notice: ChangeNotice): void {
    if (notice.tables.has('reminders')) return reload();
    const items = changedIdsOf(notice, 'items');
    if (items === 'all' || items?.has(toValue(itemId))) reload();
  }

  watch(
    personal,
    (engine) => {
      stopPersonal?.();
      stopPersonal = engine === null ? null : engine.bus.onChange(reloadOn);
    },
    { immediate: true },
  );
  watch([() => toValue(itemId), scope, personal], reload, { immediate: true });
  if (getCurrentScope()) {
    onScopeDispose(() => {
      disposed = true;
      stopPersonal?.();
      stopItemEngine?.();
    });
  }

  const reminders = computed<ItemReminder[]>(() => {
    const id = toValue(itemId);
    const key = workspaceKey(scope.value, port.session);
    const row = item.value;
    return loaded.value
      .filter((reminder) => reminder.itemId === id && itemWorkspaceOf(reminder, port.session) === key)
      .map((reminder) => {
        const at = reminderTime(reminder, row);
        return { ...reminder, at: at ?? reminder.at, waitingForDate: at === null };
      });
  });

  function requirePersonal(): AppEngine {
    const engine = personal.value;
    if (engine === null) throw new Error(PERSONAL_WORKSPACE_UNAVAILABLE);
    return engine;
  }

  return {
    reminders,
    async add(at, anchor = 'absolute', offsetMinutes, options) {
      const engine = requirePersonal();
      const deviceId = storedDelivery() === 'this' ? ensureDeviceId() : null;
      const reminder = await putPersonalReminder(
        engine,
        {
          deviceId,
          id: engine.ctx.ids.next(),
          itemId: toValue(itemId),
          scopeId: scope.value,
          at,
          anchor,
          ...(offsetMinutes === undefined ? {} : { offsetMinutes }),
        },
        options,
      );
      port.trackUsage('feature_used', { feature: 'reminder' });
      return reminder;
    },
    async remove(id) {
      await removePersonalReminder(requirePersonal(), id);
    },
  };
}
