import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDesktopPlatform } from '../platform/desktop';
import type { PlatformAdapter } from '../platform/types';
import { createFakeHost, type FakeHostState } from '../testing/fakeHost';
import { createMemoryStorage } from '../testing/memoryStorage';
import {
  DEVICE_NOTIFICATIONS_KEY,
  ensureNotificationPermission,
  REMINDER_DELIVERY_KEY,
  REMINDER_DEVICE_KEY,
  resetNotificationPermission,
  useDeviceNotifications,
} from './deviceNotifications';
import { DEVICE_STORAGE_UNAVAILABLE } from './personal';

beforeEach(() => {
  vi.stubGlobal('localStorage', createMemoryStorage());
  resetNotificationPermission();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

async function desktop(state: Partial<FakeHostState>): Promise<PlatformAdapter> {
  const host = createFakeHost({ state });
  return createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
}

describe('ensureNotificationPermission', () => {
  it.each([
    ['toasts allowed on Windows', { toastsEnabled: true }, 'on', true, 'granted'],
    ['toasts off on Windows', { toastsEnabled: false }, 'on', false, 'denied'],
    [
      'a prompt on macOS answered',
      { osType: 'macos', facilityPermission: 'granted' as const },
      'on',
      true,
      'granted',
    ],
    [
      'a prompt on macOS refused',
      { osType: 'macos', facilityPermission: 'denied' as const },
      'on',
      false,
      'denied',
    ],
    ['reminders off on this device', { toastsEnabled: true }, 'off', false, 'prompt'],
  ])('%s', async (_name, state, stored, granted, shown) => {
    localStorage.setItem(DEVICE_NOTIFICATIONS_KEY, stored);
    const platform = await desktop(state);
    await expect(ensureNotificationPermission(platform)).resolves.toBe(granted);
    expect(useDeviceNotifications(() => platform).permission.value).toBe(shown);
  });
});

describe('useDeviceNotifications', () => {
  it('stores the switches and reads the permission on refresh', async () => {
    const platform = await desktop({ toastsEnabled: false });
    const settings = useDeviceNotifications(() => platform);
    expect([settings.enabled.value, settings.showContent.value, settings.delivery.value]).toEqual([
      true,
      true,
      'all',
    ]);
    await settings.refresh();
    expect(settings.permission.value).toBe('denied');
    await settings.setEnabled(false);
    settings.setShowContent(false);
    settings.setDelivery('this');
    expect(localStorage.getItem(DEVICE_NOTIFICATIONS_KEY)).toBe('off');
    expect(localStorage.getItem(REMINDER_DELIVERY_KEY)).toBe('this');
    expect(localStorage.getItem(REMINDER_DEVICE_KEY)).toMatch(/^[0-9a-f-]{36}$/);
    const reread = useDeviceNotifications(() => platform);
    expect([reread.enabled.value, reread.showContent.value, reread.delivery.value]).toEqual([
      false,
      false,
      'this',
    ]);
  });

  it('refuses delivery to this device without storage', () => {
    vi.stubGlobal('localStorage', createMemoryStorage({ refuseWrites: true }));
    const settings = useDeviceNotifications();
    expect(() => settings.setDelivery('this')).toThrow(DEVICE_STORAGE_UNAVAILABLE);
    expect(settings.delivery.value).toBe('all');
  });
});
