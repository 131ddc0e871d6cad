import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, shallowRef } from 'vue';
import { closeScopeEngine, engineForScope } from '../accounts/scopeEngines';
import { createDesktopPlatform } from '../platform/desktop';
import type { PlatformAdapter } from '../platform/types';
import { createFakeClock, type FakeClock } from '../testing/fakeClock';
import { createFakeHost, type FakeHost } from '../testing/fakeHost';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import { createMemoryStorage } from '../testing/memoryStorage';
import type { AppEngine } from '../engine/engine';
import type { PersonalReminderFeed } from './feed';
import { type ReminderFeedItem, reminderScheduleFailed, resetReminderState } from './feedState';
import { putPersonalReminder } from './personal';
import { readScheduledMap, writeScheduledMap } from './reconcile';
import { useReminderToasts } from './reminderToasts';

const makeEngine = useTestEngines();
const NOW = Date.parse('2025-06-01T10:00:00.000Z');
const MINUTE = 60_000;

let clock: FakeClock;
let host: FakeHost;
let platform: PlatformAdapter;
let scopes: ReturnType<typeof effectScope>[] = [];

beforeEach(async () => {
  vi.stubGlobal('localStorage', createMemoryStorage());
  resetReminderState(NOW);
  clock = createFakeClock(NOW);
  host = createFakeHost({ now: () => clock.now().getTime() });
  platform = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
});
afterEach(() => {
  for (const scope of scopes) scope.stop();
  scopes = [];
  timeouts = [];
  vi.unstubAllGlobals();
});

function feedOf(items: ReminderFeedItem[], engine: AppEngine | null = null): PersonalReminderFeed {
  return { items: shallowRef(items), missing: shallowRef(0), engine: shallowRef(engine) };
}

const due = (id: string, atMs: number): ReminderFeedItem =>
  ({
    ...makeItem(id, { title: `Task ${id}` }),
    reminders: [{ id: `r-${id}`, at: new Date(atMs).toISOString() }],
  }) as ReminderFeedItem;

let timeouts: { run: () => void; ms: number }[] = [];

function start(feed: PersonalReminderFeed, navigate: (path: string) => void = () => undefined) {
  const scope = effectScope();
  scopes.push(scope);
  return scope.run(() =>
    useReminderToasts({
      translate: (key) => `t:${key}`,
      navigate,
      platform: () => platform,
      clock,
      setInterval: () => 0,
      clearInterval: () => undefined,
      setTimeout: (run, ms) => timeouts.push({ run, ms }),
      feed,
      firedKey: 'fired',
    }),
  ) as ReturnType<typeof useReminderToasts>;
}

describe('useReminderToasts', () => {
  it('toasts reminders up to 5 minutes late, posting a notification only where no scheduled toast rings', async () => {
    writeScheduledMap(new Map([['r-mapped', 'sig']]));
    const feed = feedOf([
      due('late4', NOW - 4 * MINUTE),
      due('late6', NOW - 6 * MINUTE),
      due('mapped', NOW - MINUTE),
    ]);
    const toasts = start(feed);
    expect(toasts.toasts.value.map((toast) => toast.id)).toEqual(['r-late4', 'r-mapped']);
    expect(readScheduledMap().has('r-mapped')).toBe(false);
    await vi.waitFor(() => {
      const shown = host.calls.filter((call) => call.cmd === 'plugin:notification|notify');
      expect(shown.map((call) => call.args.options)).toEqual([
        expect.objectContaining({ title: 't:app.name', body: 'Task late4' }),
      ]);
    });
    const fired = JSON.parse(localStorage.getItem('fired') ?? '[]') as string[];
    expect(fired).toHaveLength(3);
    expect(timeouts.map((timeout) => timeout.ms)).toEqual([10_000, 10_000]);
    timeouts[0]?.run();
    expect(toasts.toasts.value.map((toast) => toast.id)).toEqual(['r-mapped']);
  });

  it('shows a reminder the host could not hand to a notification server, once, however late', async () => {
    host = createFakeHost({ now: () => clock.now().getTime(), state: { osType: 'linux' } });
    platform = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
    const late = due('late', NOW - 30 * MINUTE);
    const toasts = start(feedOf([late]));
    expect(toasts.toasts.value).toEqual([]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const notice = {
      id: 'r-late',
      title: 'Task late',
      atMs: NOW - 30 * MINUTE,
      target: 'shared/w:1/item/late',
    };
    host.emit('corvane://reminder-unshown', notice);
    host.emit('corvane://reminder-unshown', notice);
    host.emit('corvane://reminder-unshown', { ...notice, id: 'r-bad', target: 'nowhere' });
    expect(toasts.toasts.value).toEqual([
      { id: 'r-late', itemId: 'late', title: 'Task late', scopeId: 'w:1' },
    ]);
    timeouts[0]?.run();
    host.emit('corvane://reminder-unshown', notice);
    expect(toasts.toasts.value).toEqual([]);
  });

  it('never shows the same reminder twice for the same time, also after a reload', () => {
    const items = [due('a', NOW - MINUTE)];
    expect(start(feedOf(items)).toasts.value).toHaveLength(1);
    for (const scope of scopes) scope.stop();
    expect(start(feedOf(items)).toasts.value).toHaveLength(0);
  });

  it('snoozes 15 minutes ahead and turns an anchored reminder absolute', async () => {
    const engine = makeEngine({ clock });
    await putPersonalReminder(engine, {
      id: 'abs',
      itemId: 'i1',
      scopeId: null,
      at: '2025-06-01T09:59:00.000Z',
    });
    await putPersonalReminder(engine, {
      id: 'anc',
      itemId: 'i1',
      scopeId: null,
      at: '2025-06-01T09:59:00.000Z',
      anchor: 'dueAt',
      offsetMinutes: -15,
    });
    const toasts = start(feedOf([], engine));
    for (const id of ['abs', 'anc']) {
      await toasts.snooze({ id, itemId: 'i1', title: 'x', scopeId: null });
      const stored = await engine.ctx.reminders.get(id);
      expect(stored).toMatchObject({ at: '2025-06-01T10:15:00.000Z', anchor: 'absolute' });
      expect(stored?.offsetMinutes).toBeUndefined();
    }
  });

  it('schedules future reminders with the host and opens toasts at their path', async () => {
    const paths: string[] = [];
    const toasts = start(
      feedOf([due('a', NOW + MINUTE), { ...due('b', NOW - MINUTE), reminderScopeId: 'w-team' }]),
      (path) => paths.push(path),
    );
    await vi.waitFor(() => expect(host.toasts.has('r-a')).toBe(true));
    expect(readScheduledMap().has('r-a')).toBe(true);
    const [toast] = toasts.toasts.value;
    expect(toast).toBeDefined();
    if (toast) toasts.open(toast);
    expect(paths).toEqual(['/shared/w-team/item/b']);
  });

  it('runs once more for any number of asks during a run', async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    const pending = platform.notifications.pending as () => Promise<string[]>;
    const reads = vi.fn(async () => {
      if (reads.mock.calls.length === 1) await gate;
      return pending();
    });
    platform = { ...platform, notifications: { ...platform.notifications, pending: reads } };
    let resume: () => void = () => undefined;
    platform = {
      ...platform,
      lifecycle: { ...platform.lifecycle, onResume: (run) => ((resume = run), () => undefined) },
    };
    start(feedOf([due('a', NOW + MINUTE)]));
    await vi.waitFor(() => expect(reads).toHaveBeenCalledTimes(1));
    resume();
    resume();
    release();
    await vi.waitFor(() => expect(reads).toHaveBeenCalledTimes(2));
    await vi.waitFor(() => expect(host.toasts.has('r-a')).toBe(true));
    for (let i = 0; i < 20; i += 1) await Promise.resolve();
    expect(reads).toHaveBeenCalledTimes(2);
  });

  it('marks the schedule failed and leaves the stored map when the host refuses', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    platform = {
      ...platform,
      notifications: {
        ...platform.notifications,
        schedule: () => Promise.reject(new Error('notification-service-unavailable')),
      },
    };
    writeScheduledMap(new Map([['r-old', 'sig']]));
    start(feedOf([due('a', NOW + MINUTE)]));
    await vi.waitFor(() => expect(reminderScheduleFailed.value).toBe(true));
    expect(consoleError).toHaveBeenCalledWith(
      '[reminders] native schedule reconciliation failed',
      expect.any(Error),
    );
    expect([...readScheduledMap()]).toEqual([['r-old', 'sig']]);
  });

  it("completes on the engine of the toast's workspace", async () => {
    const team = engineForScope('w-team');
    await team.ctx.items.put(makeItem('t1'));
    const toasts = start(feedOf([{ ...due('t1', NOW - MINUTE), reminderScopeId: 'w-team' }]));
    const [toast] = toasts.toasts.value;
    expect(toast?.scopeId).toBe('w-team');
    if (toast) await toasts.complete(toast);
    expect((await team.ctx.items.get('t1'))?.completedAt).toBeTruthy();
    expect(toasts.toasts.value).toEqual([]);
    closeScopeEngine('w-team');
  });
});
