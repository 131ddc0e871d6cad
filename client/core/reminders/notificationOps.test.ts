import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDesktopPlatform } from '../platform/desktop';
import { createFakeHost } from '../testing/fakeHost';
import { createMemoryStorage } from '../testing/memoryStorage';
import { remindersSuspended, resetReminderState } from './feedState';
import { resetScheduledNotifications, runNotificationOp } from './notificationOps';
import { SCHEDULED_MAP_KEY, writeScheduledMap } from './reconcile';

beforeEach(() => {
  vi.stubGlobal('localStorage', createMemoryStorage());
  resetReminderState();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe('runNotificationOp', () => {
  it('runs operations one after another, each with its own outcome, through failures', async () => {
    const events: string[] = [];
    let release!: () => void;
    const first = runNotificationOp(
      () =>
        new Promise<string>((resolve) => {
          events.push('first started');
          release = () => resolve('one');
        }),
    );
    const second = runNotificationOp(() => {
      events.push('second');
      throw new Error('refused');
    });
    const third = runNotificationOp(() => {
      events.push('third');
      return 3;
    });
    await vi.waitFor(() => expect(events).toEqual(['first started']));
    release();
    await expect(first).resolves.toBe('one');
    await expect(second).rejects.toThrow('refused');
    await expect(third).resolves.toBe(3);
    expect(events).toEqual(['first started', 'second', 'third']);
  });
});

describe('resetScheduledNotifications', () => {
  it('cancels the map and the pending list, clears delivered toasts, removes the key and suspends', async () => {
    const now = Date.parse('2025-06-01T10:00:00.000Z');
    const host = createFakeHost({ now: () => now });
    const platform = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
    const at = new Date(now + 60_000).toISOString();
    await platform.notifications.schedule({ id: 'pending-only', title: 't', at });
    await platform.notifications.schedule({ id: 'both', title: 't', at });
    writeScheduledMap(
      new Map([
        ['both', 's'],
        ['map-only', 's'],
      ]),
    );
    host.calls.length = 0;

    await resetScheduledNotifications(platform);

    const cancelled = host.calls
      .filter((call) => call.cmd === 'notification_cancel')
      .map((call) => call.args.id);
    expect(cancelled.sort()).toEqual(['both', 'map-only', 'pending-only']);
    expect(host.toasts.size).toBe(0);
    expect(host.deliveredCleared).toBe(1);
    expect(localStorage.getItem(SCHEDULED_MAP_KEY)).toBeNull();
    expect(remindersSuspended.value).toBe(true);
  });

  it('does nothing where the platform schedules no toasts', async () => {
    const host = createFakeHost({ state: { osType: 'macos' } });
    const platform = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
    writeScheduledMap(new Map([['r1', 's']]));
    await resetScheduledNotifications(platform);
    expect(remindersSuspended.value).toBe(false);
    expect(localStorage.getItem(SCHEDULED_MAP_KEY)).not.toBeNull();
  });
});
