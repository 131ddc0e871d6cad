import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDesktopPlatform } from '../platform/desktop';
import type { PlatformAdapter } from '../platform/types';
import { createFakeHost, type FakeHost } from '../testing/fakeHost';
import { makeItem } from '../testing/fixtures/rows';
import { createMemoryStorage } from '../testing/memoryStorage';
import type { ReminderFeedItem } from './feedState';
import {
  cutToUtf8Bytes,
  FIRED_SET_STORED,
  loadFiredSet,
  readScheduledMap,
  reconcileReminderToasts,
  SCHEDULE_REJECTED,
  SCHEDULED_MAP_KEY,
  type ScheduledMap,
  TEST_NOTIFICATION_ID,
  writeScheduledMap,
} from './reconcile';

const NOW = Date.parse('2025-06-01T10:00:00.000Z');
const MINUTE = 60_000;

let hostNow = NOW;
let host: FakeHost;
let platform: PlatformAdapter;

beforeEach(async () => {
  hostNow = NOW;
  vi.stubGlobal('localStorage', createMemoryStorage());
  host = createFakeHost({ now: () => hostNow });
  platform = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
  host.calls.length = 0;
});
afterEach(() => {
  vi.unstubAllGlobals();
});

function feedItem(id: string, atMs: number, extra: Partial<ReminderFeedItem> = {}): ReminderFeedItem {
  return {
    ...makeItem(id),
    reminders: [{ id: `r-${id}`, at: new Date(atMs).toISOString() }],
    ...extra,
  } as ReminderFeedItem;
}

function manyItems(count: number): ReminderFeedItem[] {
  return Array.from({ length: count }, (_, i) =>
    feedItem(`i${String(i).padStart(4, '0')}`, NOW + (i + 1) * MINUTE),
  );
}

function run(
  items: readonly ReminderFeedItem[],
  scheduled: ScheduledMap,
  extra: { canSchedule?: boolean; privateTitle?: string } = {},
) {
  return reconcileReminderToasts({
    platform,
    items,
    scheduled,
    now: NOW,
    canSchedule: extra.canSchedule ?? true,
    privateTitle: extra.privateTitle,
  });
}

const callsOf = (cmd: string) => host.calls.filter((call) => call.cmd === cmd);

describe('reconcileReminderToasts', () => {
  it('schedules the 500 earliest and the 501st once one of them is completed', async () => {
    const items = manyItems(600).reverse();
    const scheduled: ScheduledMap = new Map();
    await expect(run(items, scheduled)).resolves.toBe(true);
    expect(host.toasts.size).toBe(500);
    expect(host.toasts.has('r-i0499')).toBe(true);
    expect(host.toasts.has('r-i0500')).toBe(false);

    const completed = items.map((item) =>
      item.id === 'i0000' ? { ...item, completedAt: new Date(NOW).toISOString() } : item,
    );
    await expect(run(completed, scheduled)).resolves.toBe(true);
    expect(host.toasts.has('r-i0000')).toBe(false);
    expect(host.toasts.has('r-i0500')).toBe(true);
    expect(host.toasts.size).toBe(500);
  });

  it('makes one host call when nothing changed', async () => {
    const items = manyItems(3);
    const scheduled: ScheduledMap = new Map();
    await run(items, scheduled);
    host.calls.length = 0;
    await expect(run(items, scheduled)).resolves.toBe(false);
    expect(host.calls.map((call) => call.cmd)).toEqual(['notification_pending']);
  });

  it('cancels and reschedules on a title change, and hides titles while previews are off', async () => {
    const scheduled: ScheduledMap = new Map();
    await run([feedItem('a', NOW + MINUTE, { title: 'Call' })], scheduled);
    host.calls.length = 0;
    await run([feedItem('a', NOW + MINUTE, { title: 'Call Ann' })], scheduled);
    expect(host.calls.map((call) => call.cmd)).toEqual([
      'notification_pending',
      'notification_cancel',
      'notification_schedule',
    ]);
    expect(host.toasts.get('r-a')).toMatchObject({ title: 'Call Ann', target: 'item/a' });

    await run([feedItem('a', NOW + MINUTE), feedItem('b', NOW + 2 * MINUTE)], scheduled, {
      privateTitle: 'Reminder',
    });
    expect([...host.toasts.values()].map((toast) => toast.title)).toEqual(['Reminder', 'Reminder']);
  });

  it('cancels unknown pending toasts and spares the test toast only while scheduling is allowed', async () => {
    const scheduled: ScheduledMap = new Map();
    for (const id of ['stray', TEST_NOTIFICATION_ID]) {
      await platform.notifications.schedule({ id, title: id, at: new Date(NOW + MINUTE).toISOString() });
    }
    await run([feedItem('a', NOW + MINUTE)], scheduled);
    expect([...host.toasts.keys()].sort()).toEqual([TEST_NOTIFICATION_ID, 'r-a']);
    await expect(run([feedItem('a', NOW + MINUTE)], scheduled, { canSchedule: false })).resolves.toBe(true);
    expect(host.toasts.size).toBe(0);
    expect(scheduled.size).toBe(0);
  });

  it('drops entries the host no longer holds without counting them as changes', async () => {
    const scheduled: ScheduledMap = new Map([['r-gone', '["x","","2025-06-01T10:01:00.000Z",""]']]);
    await expect(run([], scheduled)).resolves.toBe(false);
    expect(scheduled.size).toBe(0);
    expect(callsOf('notification_cancel')).toHaveLength(0);
  });

  it('throws when the host answers false', async () => {
    const refusing: PlatformAdapter = {
      ...platform,
      notifications: { ...platform.notifications, schedule: () => Promise.resolve(false) },
    };
    await expect(
      reconcileReminderToasts({
        platform: refusing,
        items: manyItems(1),
        scheduled: new Map(),
        now: NOW,
        canSchedule: true,
      }),
    ).rejects.toThrow(SCHEDULE_REJECTED);
  });

  it('realigns a map that was not written after a host refusal from the pending list', async () => {
    let calls = 0;
    const failing: PlatformAdapter = {
      ...platform,
      notifications: {
        ...platform.notifications,
        schedule: (toast) =>
          ++calls === 3
            ? Promise.reject(new Error('notification-service-unavailable'))
            : platform.notifications.schedule(toast),
      },
    };
    const items = manyItems(4);
    await expect(
      reconcileReminderToasts({
        platform: failing,
        items,
        scheduled: new Map(),
        now: NOW,
        canSchedule: true,
      }),
    ).rejects.toThrow('notification-service-unavailable');
    expect(host.toasts.size).toBe(2);
    const fresh: ScheduledMap = new Map();
    await expect(run(items, fresh)).resolves.toBe(true);
    expect([...host.toasts.keys()].sort()).toEqual(['r-i0000', 'r-i0001', 'r-i0002', 'r-i0003']);
    expect([...fresh.keys()].sort()).toEqual([...host.toasts.keys()].sort());
  });

  it.each([
    [
      'a 5,000-byte title is cut',
      feedItem('long', NOW + MINUTE, { title: 'ä'.repeat(2_500) }),
      { id: 'r-long', title: 'ä'.repeat(2_048) },
    ],
    ['a reminder eleven years ahead waits', feedItem('far', NOW + 11 * 365.25 * 24 * 60 * MINUTE), null],
    ['a reminder due in 500 ms is left to the tick', feedItem('soon', NOW + 500), null],
    [
      'a target the host refuses is left out',
      feedItem('odd', NOW + MINUTE, { reminderScopeId: 'personal:a%40b' }),
      { id: 'r-odd', target: null },
    ],
  ])('%s and the run succeeds', async (_name, item, toast) => {
    // The calls reach the host a little after the run read the clock.
    hostNow = NOW + 600;
    const scheduled: ScheduledMap = new Map();
    await expect(run([item, feedItem('next', NOW + 2 * MINUTE)], scheduled)).resolves.toBe(true);
    expect(host.toasts.has('r-next')).toBe(true);
    const id = item.reminders[0]?.id ?? '';
    if (toast === null) expect(host.toasts.has(id)).toBe(false);
    else expect(host.toasts.get(id)).toMatchObject(toast);
  });
});

describe('cutToUtf8Bytes', () => {
  it.each([
    ['short text stays', 'abc', 3, 'abc'],
    ['two-byte letters cut whole', 'ääa', 3, 'ä'],
    ['a surrogate pair is never split', 'a😀b', 4, 'a'],
    ['the pair fits exactly', 'a😀b', 5, 'a😀'],
  ])('%s', (_name, text, max, expected) => {
    expect(cutToUtf8Bytes(text, max)).toBe(expected);
  });
});

describe('stored map and fired set', () => {
  it('reads back the map and treats unreadable text as empty', () => {
    writeScheduledMap(new Map([['r1', 'sig']]));
    expect([...readScheduledMap()]).toEqual([['r1', 'sig']]);
    localStorage.setItem(SCHEDULED_MAP_KEY, '{not json');
    expect(readScheduledMap().size).toBe(0);
    localStorage.setItem(SCHEDULED_MAP_KEY, '[["r1"],["r2",7],["r3","ok"]]');
    expect([...readScheduledMap()]).toEqual([['r3', 'ok']]);
  });

  it('survives a reload and stores only the latest entries', () => {
    const first = loadFiredSet('fired');
    for (let i = 0; i < FIRED_SET_STORED + 5; i += 1) first.add(`r${i}:t`);
    expect(first.has('r0:t')).toBe(true);
    const stored = JSON.parse(localStorage.getItem('fired') ?? '[]') as string[];
    expect(stored).toHaveLength(FIRED_SET_STORED);
    expect(stored[0]).toBe('r5:t');
    const reloaded = loadFiredSet('fired');
    expect(reloaded.has('r0:t')).toBe(false);
    expect(reloaded.has(`r${FIRED_SET_STORED + 4}:t`)).toBe(true);
  });
});
