/**
 * The reminder settings of this device, kept in its local storage.
 */

import { shallowRef, type ShallowRef } from 'vue';
import { readStored, writeStored } from '../accounts/accountKeys';
import { usePlatform } from '../platform/index';
import type { PermissionAnswer, PlatformAdapter } from '../platform/types';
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

const onOff = (flag: boolean): string => (flag ? 'on' : 'off');

/** The permission as last read, shared by every screen that shows it. */
const permission = shallowRef<PermissionAnswer>('prompt');

/** Whether notifications may be shown: reminders on here, and the system's permission given or granted now. */
export async function ensureNotificationPermission(
  platform: PlatformAdapter = usePlatform(),
): Promise<boolean> {
  if (!storedRemindersEnabled() || !platform.capabilities.notifications) return false;
  permission.value = await platform.notifications.permission();
  if (permission.value === 'prompt') permission.value = await platform.notifications.request();
  return permission.value === 'granted';
}

/**
 * Registers this device's push subscription with the account service. No
 * platform this app is built for holds one (the browser adapter offers no
 * push, the desktop receives its reminders from its own schedule), so the
 * answer is always false and nothing is sent.
 */
export function registerPushSubscription(): Promise<boolean> {
  return Promise.resolve(false);
}

export interface DeviceNotifications {
  enabled: ShallowRef<boolean>;
  permission: ShallowRef<PermissionAnswer>;
  busy: ShallowRef<boolean>;
  refresh(): Promise<void>;
  setEnabled(flag: boolean): Promise<void>;
  showContent: ShallowRef<boolean>;
  setShowContent(flag: boolean): void;
  delivery: ShallowRef<ReminderDelivery>;
  setDelivery(value: ReminderDelivery): void;
}

/** This device's reminder settings and the system permission, with their setters. */
export function useDeviceNotifications(platform: () => PlatformAdapter = usePlatform): DeviceNotifications {
  const enabled = shallowRef(storedRemindersEnabled());
  const busy = shallowRef(false);
  const showContent = shallowRef(storedShowContent());
  const delivery = shallowRef(storedDelivery());
  return {
    enabled,
    permission,
    busy,
    showContent,
    delivery,
    async refresh() {
      const adapter = platform();
      permission.value = adapter.capabilities.notifications
        ? await adapter.notifications.permission()
        : 'denied';
    },
    async setEnabled(flag) {
      if (busy.value) return;
      busy.value = true;
      try {
        writeStored(DEVICE_NOTIFICATIONS_KEY, onOff(flag));
        enabled.value = flag;
        if (flag && (await ensureNotificationPermission(platform()))) await registerPushSubscription();
      } finally {
        busy.value = false;
      }
    },
    setShowContent(flag) {
      writeStored(NOTIFICATION_CONTENT_KEY, onOff(flag));
      showContent.value = flag;
      void registerPushSubscription();
    },
    setDelivery(value) {
      if (value === 'this') ensureDeviceId();
      writeStored(REMINDER_DELIVERY_KEY, value);
      delivery.value = value;
    },
  };
}

/** Test hook: the permission as a freshly loaded page shows it. */
export function resetNotificationPermission(): void {
  permission.value = 'prompt';
}
