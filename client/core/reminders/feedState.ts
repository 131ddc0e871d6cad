/**
 * The reminder state shared by the whole page: what the feed found, whether it
 * or the host's schedule failed, the scheduler's clock, and the suspension that
 * an account switch sets before the page reloads.
 */

import { shallowRef } from 'vue';
import type { Item } from '../model/records';

/** An item with one of its reminders at its effective time, as the feed hands it on. */
export interface ReminderFeedItem extends Item {
  reminders: { id: string; at: string }[];
  /** The workspace of an item not read from the installed engine. */
  reminderScopeId?: string;
}

/** Sorted ids of the other workspaces that reminders point to. */
export const reminderScopeIds = shallowRef<readonly string[]>([]);
export const reminderFeedItems = shallowRef<readonly ReminderFeedItem[]>([]);
export const reminderFeedError = shallowRef(false);
/** When the reminder scheduler last looked at the clock, in milliseconds. */
export const reminderClock = shallowRef(Date.now());
export const remindersSuspended = shallowRef(false);
export const reminderScheduleFailed = shallowRef(false);

/** Replaces the scope ids only when the list differs, so watchers see real changes only. */
export function setReminderScopeIds(ids: readonly string[]): void {
  const sorted = [...ids].sort();
  if (sorted.join('|') !== reminderScopeIds.value.join('|')) reminderScopeIds.value = sorted;
}

/** Test hook: the state of a freshly loaded page. */
export function resetReminderState(now = Date.now()): void {
  reminderScopeIds.value = [];
  reminderFeedItems.value = [];
  reminderFeedError.value = false;
  reminderClock.value = now;
  remindersSuspended.value = false;
  reminderScheduleFailed.value = false;
}
