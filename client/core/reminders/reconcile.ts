/**
 * Keeps the host's toast schedule equal to the reminders still to come: the
 * wanted toasts, their signatures, the map of what was scheduled under which
 * signature, and the set of reminders already handled as due.
 */

import { deviceStorage, readStored, writeStored } from '../accounts/accountKeys';
import type { PlatformAdapter, ScheduledNotification } from '../platform/types';
import type { ReminderFeedItem } from './feedState';

export const SCHEDULED_MAP_KEY = 'corvane.reminders.scheduled.v1';
export const FIRED_SET_BASE_KEY = 'corvane.reminders.fired.v1';
export const TEST_NOTIFICATION_ID = 'quoma-notification-test';
export const SCHEDULE_REJECTED = 'Notification scheduling was rejected';
/** The most toasts handed to the host at once. */
export const MAX_SCHEDULED_TOASTS = 500;
/** How many fired entries are kept in storage. */
export const FIRED_SET_STORED = 2_000;
/** The host refuses toasts further ahead than this, and titles longer than this many UTF-8 bytes. */
export const HOST_HORIZON_MS = 315_576_000_000;
export const HOST_TITLE_MAX_BYTES = 4_096;
/** A toast due this soon may reach the host after its time, which the host refuses; the due tick takes it. */
export const SCHEDULE_MARGIN_MS = 1_000;

const TARGET_SEGMENT = '[A-Za-z0-9_:-]+';
const HOST_TARGET = new RegExp(
  `^/*(?:item/${TARGET_SEGMENT}|shared/${TARGET_SEGMENT}/item/${TARGET_SEGMENT})$`,
);

/** reminder id → signature of the toast last scheduled for it. */
export type ScheduledMap = Map<string, string>;

export interface WantedToast extends ScheduledNotification {
  /** The item's path, or null where the host would refuse it (the toast then opens the app). */
  target: string | null;
}

export interface ReconcileOptions {
  platform: PlatformAdapter;
  items: readonly ReminderFeedItem[];
  scheduled: ScheduledMap;
  now: number;
  canSchedule: boolean;
  /** Replaces every title while previews are off. */
  privateTitle?: string;
}

/** Two toasts are the same when these texts are equal. */
export function toastSignature(toast: ScheduledNotification): string {
  return JSON.stringify([toast.title, '', toast.at, toast.target ?? '']);
}

/** The longest start of the text that fits in `maxBytes` of UTF-8, cut between code points. */
export function cutToUtf8Bytes(text: string, maxBytes: number): string {
  const encoder = new TextEncoder();
  if (encoder.encode(text).length <= maxBytes) return text;
  let bytes = 0;
  let end = 0;
  for (const char of text) {
    const size = encoder.encode(char).length;
    if (bytes + size > maxBytes) break;
    bytes += size;
    end += char.length;
  }
  return text.slice(0, end);
}

/** The in-app path of an item: the shared item's page when it lives in another workspace. */
export function itemPath(itemId: string, scopeId?: string | null): string {
  return scopeId ? `/shared/${scopeId}/item/${itemId}` : `/item/${itemId}`;
}

export function isLiveFeedItem(item: ReminderFeedItem): boolean {
  return !item.deletedAt && !item.completedAt;
}

/** The toasts the host should hold, earliest first, at most the cap. */
export function wantedToasts(
  items: readonly ReminderFeedItem[],
  now: number,
  privateTitle?: string,
): WantedToast[] {
  const byId = new Map<string, { toast: WantedToast; time: number }>();
  for (const item of items) {
    if (!isLiveFeedItem(item) || !Array.isArray(item.reminders)) continue;
    for (const reminder of item.reminders) {
      const time = Date.parse(reminder.at);
      if (!(time > now + SCHEDULE_MARGIN_MS) || time - now > HOST_HORIZON_MS) continue;
      const target = itemPath(item.id, item.reminderScopeId);
      byId.delete(reminder.id);
      byId.set(reminder.id, {
        time,
        toast: {
          id: reminder.id,
          title: cutToUtf8Bytes(privateTitle ?? item.title, HOST_TITLE_MAX_BYTES),
          at: reminder.at,
          target: HOST_TARGET.test(target) ? target : null,
        },
      });
    }
  }
  return [...byId.values()]
    .sort((a, b) => a.time - b.time)
    .slice(0, MAX_SCHEDULED_TOASTS)
    .map((entry) => entry.toast);
}

/**
 * One reconciliation: drops what the host no longer holds, cancels what is not
 * wanted or changed, and schedules what is missing. Answers whether it
 * cancelled or scheduled anything; a host refusal ends the run with its error.
 */
export async function reconcileReminderToasts(options: ReconcileOptions): Promise<boolean> {
  const { platform, scheduled, canSchedule } = options;
  const notifications = platform.notifications;
  const wanted = canSchedule ? wantedToasts(options.items, options.now, options.privateTitle) : [];
  const signatures = new Map(wanted.map((toast) => [toast.id, toastSignature(toast)]));

  if (notifications.pending) {
    const pending = new Set(await notifications.pending());
    for (const id of [...scheduled.keys()]) if (!pending.has(id)) scheduled.delete(id);
    for (const id of pending) {
      if (scheduled.has(id) || (canSchedule && id === TEST_NOTIFICATION_ID)) continue;
      scheduled.set(id, '');
    }
  }

  let changed = false;
  for (const [id, signature] of [...scheduled]) {
    if (signatures.get(id) === signature) continue;
    await notifications.cancel(id);
    scheduled.delete(id);
    changed = true;
  }
  if (!canSchedule) return changed;

  for (const toast of wanted) {
    const signature = signatures.get(toast.id) as string;
    if (scheduled.get(toast.id) === signature) continue;
    if ((await notifications.schedule(toast)) !== true) throw new Error(SCHEDULE_REJECTED);
    scheduled.set(toast.id, signature);
    changed = true;
  }
  return changed;
}

function parseList(text: string | null): unknown[] {
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

/** The stored map; unreadable or malformed entries give nothing. */
export function readScheduledMap(): ScheduledMap {
  const map: ScheduledMap = new Map();
  for (const entry of parseList(readStored(SCHEDULED_MAP_KEY))) {
    if (Array.isArray(entry) && typeof entry[0] === 'string' && typeof entry[1] === 'string') {
      map.set(entry[0], entry[1]);
    }
  }
  return map;
}

export function writeScheduledMap(map: ScheduledMap): void {
  writeStored(SCHEDULED_MAP_KEY, JSON.stringify([...map]));
}

export function removeScheduledMap(): void {
  try {
    deviceStorage()?.removeItem(SCHEDULED_MAP_KEY);
  } catch {
    // A page that refuses storage has nothing stored to remove.
  }
}

/** The fired-set text of a reminder at a time; a new time is a new entry. */
export function firedText(reminderId: string, at: string): string {
  return `${reminderId}:${at}`;
}

/** Reminders already handled as due; every addition writes the latest entries back. */
export interface FiredSet {
  has(text: string): boolean;
  add(text: string): void;
}

export function loadFiredSet(storageKey: string): FiredSet {
  const order = parseList(readStored(storageKey)).filter(
    (entry): entry is string => typeof entry === 'string',
  );
  const texts = new Set(order);
  return {
    has: (text) => texts.has(text),
    add(text) {
      if (texts.has(text)) return;
      texts.add(text);
      order.push(text);
      writeStored(storageKey, JSON.stringify(order.slice(-FIRED_SET_STORED)));
    },
  };
}
