/**
 * The reminder feed: every reminder of the personal workspace that can ring on
 * this device, joined with its item from whichever workspace holds it. A run
 * also moves reminders still embedded in items into the table and derives the
 * reminders of new occurrences of repeating items. One bad entry is logged and
 * skipped; only a run that fails as a whole marks the feed failed.
 */

import { getCurrentScope, onScopeDispose, type ShallowRef, shallowRef, watch } from 'vue';
import { engineForScope } from '../accounts/scopeEngines';
import { type AppEngine, getEngine } from '../engine/engine';
import { dateKeyToIso } from '../kernel/dateKeys';
import type { Item, PersonalReminder } from '../model/records';
import { occurrenceId, shiftByLocalDays } from '../ops/recurrence';
import { type AccountSessionView, accountPort } from '../ports/account';
import { storedDeviceId } from './deviceNotifications';
import { createFeedItemCache, type FeedItemCache } from './itemCache';
import {
  reminderFeedError,
  reminderFeedItems,
  type ReminderFeedItem,
  reminderScopeIds,
  setReminderScopeIds,
} from './feedState';
import {
  engineForReminderScope,
  personalEngine,
  personalWorkspace,
  putPersonalReminder,
  reminderTime,
  workspaceKey,
} from './personal';

export interface PersonalReminderFeed {
  items: ShallowRef<readonly ReminderFeedItem[]>;
  missing: ShallowRef<number>;
  /** The engine of the personal workspace, or null while there is none. */
  engine: ShallowRef<AppEngine | null>;
}

const liveFeeds = new Set<() => void>();

/** Asks every live feed for a run. */
export function refreshReminderFeed(): void {
  for (const request of liveFeeds) request();
}

function skipped(message: string, error: unknown, data: Record<string, unknown>): void {
  accountPort().debugLog('reminders', 'warn', message, {
    ...data,
    error: error instanceof Error ? error.message : String(error),
  });
}

function installedEngine(): AppEngine | null {
  try {
    return getEngine();
  } catch {
    return null;
  }
}

function safePersonalEngine(view: AccountSessionView): AppEngine | null {
  try {
    return personalEngine(view);
  } catch {
    return null;
  }
}

function isOpen(item: Item): boolean {
  return !item.deletedAt && !item.completedAt;
}

function boundHere(reminder: PersonalReminder, deviceId: string | null): boolean {
  return !reminder.deviceId || reminder.deviceId === deviceId;
}

async function migrateEmbedded(personal: AppEngine, items: readonly Item[]): Promise<void> {
  for (const item of items) {
    if (!isOpen(item) || !Array.isArray(item.reminders)) continue;
    for (const entry of item.reminders) {
      try {
        if (entry.channel !== undefined && entry.channel !== 'local') continue;
        const time = typeof entry.at === 'string' ? Date.parse(entry.at) : NaN;
        if (Number.isNaN(time) || (await personal.ctx.reminders.get(entry.id)) !== undefined) continue;
        const reminder = {
          id: entry.id,
          seriesReminderId: entry.seriesReminderId || entry.id,
          itemId: item.id,
          scopeId: null,
          at: new Date(time).toISOString(),
          anchor: 'absolute' as const,
        };
        await putPersonalReminder(personal, reminder, false);
      } catch (error) {
        skipped('embedded reminder skipped', error, { itemId: item.id });
      }
    }
  }
}

/** The extra scopes: the personal workspace when not current, and the listed workspaces reminders point to. */
function extraScopesOf(
  reminders: readonly PersonalReminder[],
  view: AccountSessionView,
  deviceId: string | null,
): string[] {
  const scopes = new Set<string>();
  const personal = personalWorkspace(view);
  if (personal !== undefined && personal.id !== view.workspaceId) scopes.add(personal.id);
  for (const reminder of reminders) {
    const scopeId = reminder.scopeId;
    if (scopeId === null || scopeId === view.workspaceId || !boundHere(reminder, deviceId)) continue;
    if (view.workspaces.some((workspace) => workspace.id === scopeId)) scopes.add(scopeId);
  }
  return [...scopes].sort();
}

interface ListenedEngine {
  engine: AppEngine;
  /** The scope id reminders of this engine's items carry. */
  scopeId: string | null;
}

function listenedEngines(
  personal: AppEngine,
  extraScopes: readonly string[],
  view: AccountSessionView,
): ListenedEngine[] {
  const engines = new Map<AppEngine, string | null>([[personal, null]]);
  for (const scopeId of extraScopes) {
    const engine = engineForScope(scopeId);
    if (!engines.has(engine)) engines.set(engine, scopeId);
  }
  const installed = installedEngine();
  if (installed !== null && !engines.has(installed)) engines.set(installed, view.workspaceId);
  return [...engines].map(([engine, scopeId]) => ({ engine, scopeId }));
}

interface FeedResult {
  items: ReminderFeedItem[];
  missing: number;
}

/** A reminder bound to this device with the engine that holds its item. */
interface PlacedReminder {
  reminder: PersonalReminder;
  engine: AppEngine;
}

function placedReminders(
  reminders: readonly PersonalReminder[],
  view: AccountSessionView,
  deviceId: string | null,
): PlacedReminder[] {
  const placed: PlacedReminder[] = [];
  for (const reminder of reminders) {
    try {
      if (!boundHere(reminder, deviceId)) continue;
      if (
        reminder.itemWorkspaceId &&
        reminder.scopeId &&
        reminder.itemWorkspaceId !== workspaceKey(reminder.scopeId, view)
      ) {
        continue;
      }
      const engine = engineForReminderScope(reminder.scopeId, view);
      if (engine !== null) placed.push({ reminder, engine });
    } catch (error) {
      skipped('reminder left out of the feed', error, { reminderId: reminder.id });
    }
  }
  return placed;
}

async function feedItemsOf(
  cache: FeedItemCache,
  reminders: readonly PersonalReminder[],
  view: AccountSessionView,
  deviceId: string | null,
): Promise<FeedResult> {
  const result: FeedResult = { items: [], missing: 0 };
  const installed = installedEngine();
  const placed = placedReminders(reminders, view, deviceId);
  const items = new Map<AppEngine, ReadonlyMap<string, Item>>();
  for (const { engine } of placed) if (!items.has(engine)) items.set(engine, await cache.itemsOf(engine));
  for (const { reminder, engine } of placed) {
    try {
      const item = items.get(engine)?.get(reminder.itemId);
      if (item === undefined) {
        result.missing += 1;
        continue;
      }
      if (item.completedAt) continue;
      const at = reminderTime(reminder, item);
      if (at === null) continue;
      const entry: ReminderFeedItem = { ...item, reminders: [{ id: reminder.id, at }] };
      if (engine !== installed) {
        const scopeId = reminder.scopeId ?? personalWorkspace(view)?.id;
        if (scopeId !== undefined) entry.reminderScopeId = scopeId;
      }
      result.items.push(entry);
    } catch (error) {
      skipped('reminder left out of the feed', error, { reminderId: reminder.id });
    }
  }
  return result;
}

/** Whether following parent links from the item inside these items ends without coming back. */
function endsWithoutCycle(item: Item, byId: ReadonlyMap<string, Item>): boolean {
  const seen = new Set<string>([item.id]);
  let parentId = item.recurrenceParentId;
  while (parentId) {
    if (seen.has(parentId)) return false;
    seen.add(parentId);
    parentId = byId.get(parentId)?.recurrenceParentId;
  }
  return true;
}

function dateOf(item: Item, anchor: PersonalReminder['anchor']): string | null {
  const value = anchor === 'dueAt' ? item.dueAt : item.scheduledFor || item.dueAt;
  return typeof value === 'string' && value !== '' ? String(dateKeyToIso(value)) : null;
}

async function deriveOccurrenceReminders(
  cache: FeedItemCache,
  personal: AppEngine,
  listened: readonly ListenedEngine[],
  reminders: readonly PersonalReminder[],
): Promise<void> {
  for (const { engine, scopeId } of listened) {
    if (!reminders.some((reminder) => reminder.scopeId === scopeId)) continue;
    const byId = await cache.itemsOf(engine);
    for (const occurrence of byId.values()) {
      if (!isOpen(occurrence) || !occurrence.recurrenceParentId || !endsWithoutCycle(occurrence, byId))
        continue;
      for (const reminder of reminders) {
        if (reminder.itemId !== occurrence.recurrenceParentId || reminder.scopeId !== scopeId) continue;
        try {
          const seriesReminderId = reminder.seriesReminderId || reminder.id;
          const id = occurrenceId(`${occurrence.id}:${seriesReminderId}`);
          if ((await personal.ctx.reminders.get(id)) !== undefined) continue;
          const parent = await engine.ctx.items.get(occurrence.recurrenceParentId);
          const from = parent === undefined ? null : dateOf(parent, reminder.anchor);
          const to = dateOf(occurrence, reminder.anchor);
          if (from === null || to === null) continue;
          const zone = occurrence.recurrence?.timeZone || 'UTC';
          const at = shiftByLocalDays(from, reminder.at, to, zone);
          await putPersonalReminder(
            personal,
            { ...reminder, id, seriesReminderId, itemId: occurrence.id, at },
            false,
          );
        } catch (error) {
          skipped('occurrence reminder skipped', error, { itemId: occurrence.id, reminderId: reminder.id });
        }
      }
    }
  }
}

/**
 * The live reminder feed of this page. Runs at creation, on session changes,
 * on change notifications of the engines it reads, and on `refreshReminderFeed`.
 * Call inside an effect scope: its end stops the feed and clears the shared state.
 */
export function usePersonalReminderFeed(): PersonalReminderFeed {
  const port = accountPort();
  const feed: PersonalReminderFeed = {
    items: shallowRef([]),
    missing: shallowRef(0),
    engine: shallowRef(safePersonalEngine(port.session)),
  };
  let disposed = false;
  let running = false;
  let again = false;
  let stopListening: (() => void)[] = [];
  let listenedNow: AppEngine[] = [];
  const cache = createFeedItemCache();

  function listen(engines: readonly ListenedEngine[]): void {
    for (const stop of stopListening) stop();
    const next = engines.map(({ engine }) => engine);
    // Items read before an engine was listened to may have missed a change: read them again.
    cache.keepOnly(next.filter((engine) => listenedNow.includes(engine)));
    listenedNow = next;
    stopListening = engines.map(({ engine }) =>
      engine.bus.onChange((notice) => {
        cache.note(engine, notice);
        ask();
      }),
    );
  }

  function publish(result: FeedResult): void {
    if (disposed) return;
    feed.items.value = result.items;
    reminderFeedItems.value = result.items;
    feed.missing.value = result.missing;
  }

  async function runOnce(): Promise<void> {
    const view = port.session;
    const personal = safePersonalEngine(view);
    feed.engine.value = personal;
    if (personal === null) {
      listen([]);
      publish({ items: [], missing: 0 });
      return;
    }
    reminderFeedError.value = false;
    try {
      await migrateEmbedded(personal, [...(await cache.itemsOf(personal)).values()]);
      const reminders = await personal.ctx.reminders.all();
      const deviceId = storedDeviceId();
      const extraScopes = extraScopesOf(reminders, view, deviceId);
      setReminderScopeIds(extraScopes);
      const listened = listenedEngines(personal, extraScopes, view);
      if (disposed) return;
      listen(listened);
      const result = await feedItemsOf(cache, reminders, view, deviceId);
      await deriveOccurrenceReminders(cache, personal, listened, reminders);
      publish(result);
    } catch (error) {
      cache.clear();
      reminderFeedError.value = true;
      console.error('[reminders] feed run failed', error);
      const listed = new Set(view.workspaces.map((workspace) => workspace.id));
      publish({
        items: feed.items.value.filter((item) => !item.reminderScopeId || listed.has(item.reminderScopeId)),
        missing: feed.missing.value,
      });
    }
  }

  async function request(): Promise<void> {
    if (disposed) return;
    if (running) {
      again = true;
      return;
    }
    running = true;
    try {
      do {
        again = false;
        await runOnce();
      } while (again && !disposed);
    } finally {
      running = false;
    }
  }

  const ask = (): void => {
    void request();
  };
  // An explicit refresh or a new session reads every item again.
  const askAfresh = (): void => {
    cache.clear();
    ask();
  };
  liveFeeds.add(askAfresh);
  watch(() => [port.session.status, port.session.workspaceId, port.session.workspaces] as const, askAfresh);
  if (getCurrentScope()) {
    onScopeDispose(() => {
      disposed = true;
      liveFeeds.delete(askAfresh);
      cache.clear();
      for (const stop of stopListening) stop();
      stopListening = [];
      reminderScopeIds.value = [];
      reminderFeedItems.value = [];
      reminderFeedError.value = false;
    });
  }
  ask();
  return feed;
}
