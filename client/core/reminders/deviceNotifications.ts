/**
 * The reminder settings of this device, kept in its local storage.
 */

import { readStored, writeStored } from '../accounts/accountKeys';
import { randomUuid } from '../util/crypto';
import { DEVICE_STORAGE_UNAVAILABLE } from './personal';

export const DEVICE_NOTIFICATIONS_KEY = 'corvane.device-notifications.v1';
export const REMINDER_DELIVERY_KEY = 'corvane.reminder-delivery';
export const REMINDER_DEVICE_KEY = 'corvane.reminder-device';
export const NOTIFICATION_CONTENT_KEY = 'corvane.notification-content';

export type ReminderDelivery = 'all' | 'this';

/** This device's id for device-bound reminders, or null while none was made. */
export function storedDeviceId(): string | null {
  const stored = readStored(REMINDER_DEVICE_KEY);
  return stored === null || stored === '' ? null : stored;
}

/** This device's id, made on first need; fails when the device cannot store it. */
export function ensureDeviceId(): string {
  const stored = storedDeviceId();
  if (stored !== null) return stored;
  const made = randomUuid();
  if (!writeStored(REMINDER_DEVICE_KEY, made) || storedDeviceId() !== made) {
    throw new Error(DEVICE_STORAGE_UNAVAILABLE);
  }
  return made;
}

export function storedDelivery(): ReminderDelivery {
  return readStored(REMINDER_DELIVERY_KEY) === 'this' ? 'this' : 'all';
}

/** Whether reminders are shown on this device: on unless stored "off". */
export function storedRemindersEnabled(): boolean {
  return readStored(DEVICE_NOTIFICATIONS_KEY) !== 'off';
}

/** Whether notifications may show item titles: on unless stored "off". */
export function storedShowContent(): boolean {
  return readStored(NOTIFICATION_CONTENT_KEY) !== 'off';
}
