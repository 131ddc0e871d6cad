import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, watch } from 'vue';
import { closeScopeEngine, engineForScope } from '../accounts/scopeEngines';
import { setEngine } from '../engine/engine';
import type { Item } from '../model/records';
import { completeItem, updateItem } from '../ops/items';
import { occurrenceId } from '../ops/recurrence';
import { installAccountPort, noAccountPort } from '../ports/account';
import { type FakeAccountPort, installFakeAccountPort } from '../testing/fakeAccountPort';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import { createMemoryStorage } from '../testing/memoryStorage';
import { REMINDER_DEVICE_KEY } from './deviceNotifications';
import { refreshReminderFeed, usePersonalReminderFeed } from './feed';
import {
  reminderFeedError,
  reminderFeedItems,
  reminderScopeIds,
  resetReminderState,
  setReminderScopeIds,
} from './feedState';
import { type NewPersonalReminder, putPersonalReminder } from './personal';

const makeEngine = useTestEngines();
const personal = { id: 'personal:u1', name: 'Me', kind: 'personal', role: 'owner' } as const;
const team = { id: 'w-team', name: 'Team', kind: 'shared', role: 'member' } as const;

let engine: TestEngine;
let account: FakeAccountPort;
const scopes: ReturnType<typeof effectScope>[] = [];

beforeEach(() => {
  vi.stubGlobal('localStorage', createMemoryStorage());
  resetReminderState();
  engine = makeEngine();
  setEngine(engine);
  account = installFakeAccountPort({ workspaces: [personal, team], workspaceId: personal.id });
});
afterEach(() => {
  for (const scope of scopes.splice(0)) scope.stop();
  closeScopeEngine(team.id);
  installAccountPort(noAccountPort());
  vi.unstubAllGlobals();
});

function startFeed() {
  const scope = effectScope();
  scopes.push(scope);
  return scope.run(() => usePersonalReminderFeed()) as ReturnType<typeof usePersonalReminderFeed>;
}

const reminder = (extra: Partial<NewPersonalReminder> = {}): NewPersonalReminder => ({
  id: 'r1',
  itemId: 'i1',
  scopeId: null,
  at: '2025-03-10T08:00:00.000Z',
  ...extra,
});

async function settled(feed: ReturnType<typeof startFeed>, ids: string[]): Promise<void> {
  await vi.waitFor(() =>
    expect(feed.items.value.map((item) => item.reminders[0]?.id).sort()).toEqual(ids.sort()),
  );
}

describe('usePersonalReminderFeed', () => {
  it('follows an anchored reminder to its item date and drops it when the date goes', async () => {
    await engine.ctx.items.put(makeItem('i1', { dueAt: '2025-03-10T17:00:00.000Z' }));
    await putPersonalReminder(engine, reminder({ anchor: 'dueAt', offsetMinutes: -15 }));
    const feed = startFeed();
    await settled(feed, ['r1']);
    expect(feed.items.value[0]?.reminders[0]?.at).toBe('2025-03-10T16:45:00.000Z');
    expect(feed.items.value[0]?.reminderScopeId).toBeUndefined();
    expect(reminderFeedItems.value).toBe(feed.items.value);

    const stored = (await engine.ctx.items.get('i1')) as Item;
    await engine.ctx.items.put({ ...stored, dueAt: undefined });
    refreshReminderFeed();
    await settled(feed, []);
  });

  it('leaves out reminders bound to another device and counts missing items', async () => {
    localStorage.setItem(REMINDER_DEVICE_KEY, 'device-a');
    await engine.ctx.items.put(makeItem('i1'));
    await putPersonalReminder(engine, reminder({ id: 'mine', deviceId: 'device-a' }));
    await putPersonalReminder(engine, reminder({ id: 'theirs', deviceId: 'device-b' }));
    await putPersonalReminder(engine, reminder({ id: 'gone', itemId: 'nope' }));
    const feed = startFeed();
    await settled(feed, ['mine']);
    expect(feed.missing.value).toBe(1);
  });

  it('reads items of other workspaces and ignores workspaces the user left', async () => {
    const teamEngine = engineForScope(team.id);
    await teamEngine.ctx.items.put(makeItem('t1', { title: 'Team task' }));
    await putPersonalReminder(engine, reminder({ id: 'team', itemId: 't1', scopeId: team.id }));
    await putPersonalReminder(engine, reminder({ id: 'left', itemId: 't1', scopeId: 'w-left' }));
    const feed = startFeed();
    await settled(feed, ['team']);
    expect(feed.items.value[0]).toMatchObject({ title: 'Team task', reminderScopeId: team.id });
    expect(reminderScopeIds.value).toEqual([team.id]);
  });

  it('keeps the previous list minus departed workspaces when a run fails', async () => {
    await engine.ctx.items.put(makeItem('i1'));
    await engineForScope(team.id).ctx.items.put(makeItem('t1'));
    await putPersonalReminder(engine, reminder());
    await putPersonalReminder(engine, reminder({ id: 'team', itemId: 't1', scopeId: team.id }));
    const feed = startFeed();
    await settled(feed, ['r1', 'team']);

    vi.spyOn(engine.ctx.reminders, 'all').mockRejectedValue(new Error('disk gone'));
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    account.session.workspaces = [personal];
    await vi.waitFor(() => expect(reminderFeedError.value).toBe(true));
    await settled(feed, ['r1']);
    expect(consoleError).toHaveBeenCalled();
  });

  it('skips a poisoned entry and still delivers the rest', async () => {
    await engine.ctx.items.put(
      makeItem('i1', {
        reminders: [
          { id: 'bad id!', at: '2025-03-10T08:00:00.000Z' },
          { id: 'e1', at: '2025-03-10T09:00:00.000Z' },
        ],
      }),
    );
    await engine.ctx.items.put(makeItem('p1', { scheduledFor: '2025-03-10', recurrence: { freq: 'daily' } }));
    await engine.ctx.items.put(
      makeItem('o1', {
        scheduledFor: '2025-03-11',
        recurrenceParentId: 'p1',
        recurrence: { freq: 'daily', timeZone: 'Nowhere/City' },
      }),
    );
    await putPersonalReminder(engine, reminder({ id: 'p-r', itemId: 'p1' }));
    const feed = startFeed();
    await settled(feed, ['e1', 'p-r']);
    expect(reminderFeedError.value).toBe(false);
    expect(account.debug.map((entry) => entry.message)).toEqual(
      expect.arrayContaining(['embedded reminder skipped', 'occurrence reminder skipped']),
    );
  });

  it('does not recreate an embedded reminder whose creation was undone', async () => {
    await putPersonalReminder(engine, reminder({ id: 'e1' }));
    await engine.bus.undo();
    await engine.ctx.items.put(
      makeItem('i1', {
        reminders: [
          { id: 'e1', at: '2025-03-10T08:00:00.000Z' },
          { id: 'e2', at: '2025-03-10T09:00:00.000Z' },
        ],
      }),
    );
    const feed = startFeed();
    await settled(feed, ['e2']);
    expect((await engine.ctx.reminders.get('e1'))?.deletedAt).toBeTruthy();
    expect(await engine.ctx.reminders.get('e2')).toMatchObject({
      seriesReminderId: 'e2',
      anchor: 'absolute',
      scopeId: null,
    });
  });

  it('gives the next occurrence the same reminder one day before its date, with the same id on every device', async () => {
    const ids: string[] = [];
    for (const device of [makeEngine(), makeEngine()]) {
      for (const scope of scopes.splice(0)) scope.stop();
      setEngine(device);
      const rule = { freq: 'daily' as const, timeZone: 'Europe/Berlin' };
      await device.ctx.items.put(
        makeItem('p1', {
          scheduledFor: '2025-03-10',
          recurrence: rule,
          completedAt: '2025-03-10T10:00:00.000Z',
        }),
      );
      await device.ctx.items.put(
        makeItem('o1', { scheduledFor: '2025-03-11', recurrence: rule, recurrenceParentId: 'p1' }),
      );
      // 09:00 in Berlin on the day before the date.
      await putPersonalReminder(device, reminder({ id: 'r1', itemId: 'p1', at: '2025-03-09T08:00:00.000Z' }));
      const feed = startFeed();
      const derived = occurrenceId('o1:r1');
      await settled(feed, [derived]);
      expect(feed.items.value[0]?.reminders[0]?.at).toBe('2025-03-10T08:00:00.000Z');
      expect(await device.ctx.reminders.get(derived)).toMatchObject({ itemId: 'o1', seriesReminderId: 'r1' });
      ids.push(derived);
    }
    expect(ids[0]).toBe(ids[1]);
  });

  it('runs once more, not once per request, when asked during a run', async () => {
    await engine.ctx.items.put(makeItem('i1'));
    await putPersonalReminder(engine, reminder());
    let release!: () => void;
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    const all = engine.ctx.items.all.bind(engine.ctx.items);
    const reads = vi.spyOn(engine.ctx.items, 'all').mockImplementationOnce(async () => {
      await gate;
      return all();
    });
    let publishes = 0;
    const feed = startFeed();
    scopes[0]?.run(() => watch(feed.items, () => (publishes += 1), { flush: 'sync' }));
    await vi.waitFor(() => expect(reads).toHaveBeenCalledTimes(1));
    refreshReminderFeed();
    refreshReminderFeed();
    refreshReminderFeed();
    release();
    await vi.waitFor(() => expect(publishes).toBe(2));
    const readsOfTwoRuns = reads.mock.calls.length;
    // A further run would start its first read within these microtasks.
    for (let i = 0; i < 10; i += 1) await Promise.resolve();
    expect(reads).toHaveBeenCalledTimes(readsOfTwoRuns);
    expect(publishes).toBe(2);
  });

  it('after a change re-reads only the items its notice names', async () => {
    await engine.ctx.items.put(makeItem('i1'));
    await engine.ctx.items.put(makeItem('i2'));
    await putPersonalReminder(engine, reminder());
    await putPersonalReminder(engine, reminder({ id: 'r2', itemId: 'i2' }));
    const feed = startFeed();
    await settled(feed, ['r1', 'r2']);
    const fullReads = vi.spyOn(engine.ctx.items, 'all');
    await updateItem(engine, 'i1', { title: 'Renamed' });
    await vi.waitFor(() => expect(feed.items.value.find((item) => item.id === 'i1')?.title).toBe('Renamed'));
    await completeItem(engine, 'i2');
    await settled(feed, ['r1']);
    expect(fullReads).not.toHaveBeenCalled();
    refreshReminderFeed();
    await vi.waitFor(() => expect(fullReads).toHaveBeenCalled());
  });

  it('clears the shared state when its scope ends', async () => {
    await engine.ctx.items.put(makeItem('i1'));
    await putPersonalReminder(engine, reminder());
    const feed = startFeed();
    await settled(feed, ['r1']);
    for (const scope of scopes.splice(0)) scope.stop();
    expect(reminderFeedItems.value).toEqual([]);
    expect(reminderScopeIds.value).toEqual([]);
  });
});

describe('setReminderScopeIds', () => {
  it('replaces the list only when its joined text changes', () => {
    setReminderScopeIds(['b', 'a']);
    const first = reminderScopeIds.value;
    expect(first).toEqual(['a', 'b']);
    setReminderScopeIds(['a', 'b']);
    expect(reminderScopeIds.value).toBe(first);
    setReminderScopeIds(['a']);
    expect(reminderScopeIds.value).toEqual(['a']);
  });
});
