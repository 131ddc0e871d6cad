/**
 * One page-wide queue for every operation on the host's toast schedule, and the
 * reset that empties that schedule before the page changes account.
 */

import { usePlatform } from '../platform/index';
import type { PlatformAdapter } from '../platform/types';
import { remindersSuspended } from './feedState';
import { readScheduledMap, removeScheduledMap } from './reconcile';

let tail: Promise<unknown> = Promise.resolve();

/** Runs the operation after every one queued before it has ended, whatever their outcome. */
export function runNotificationOp<T>(operation: () => Promise<T> | T): Promise<T> {
  const result = tail.then(() => operation());
  tail = result.catch(() => undefined);
  return result;
}

/**
 * Stops all reminder work in this page and cancels every toast this device
 * scheduled or the host still holds, then forgets the scheduled map.
 */
export async function resetScheduledNotifications(platform: PlatformAdapter = usePlatform()): Promise<void> {
  if (!platform.capabilities.scheduledNotifications) return;
  remindersSuspended.value = true;
  const { notifications } = platform;
  await runNotificationOp(async () => {
    const ids = new Set(readScheduledMap().keys());
    if (notifications.pending) for (const id of await notifications.pending()) ids.add(id);
    for (const id of ids) await notifications.cancel(id);
    await notifications.clearDelivered?.();
    removeScheduledMap();
  });
}
