import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope } from 'vue';
import { setEngine } from '../engine/engine';
import type { Item } from '../model/records';
import { installAccountPort, noAccountPort } from '../ports/account';
import { type FakeAccountPort, installFakeAccountPort } from '../testing/fakeAccountPort';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import { createMemoryStorage } from '../testing/memoryStorage';
import { REMINDER_DELIVERY_KEY, REMINDER_DEVICE_KEY } from './deviceNotifications';
import { useItemReminders } from './itemReminders';
import { DEVICE_STORAGE_UNAVAILABLE, PERSONAL_WORKSPACE_UNAVAILABLE, putPersonalReminder } from './personal';

const makeEngine = useTestEngines();
const personal = { id: 'personal:u1', name: 'Me', kind: 'personal', role: 'owner' } as const;
const team = { id: 'w-team', name: 'Team', kind: 'shared', role: 'member' } as const;

let engine: TestEngine;
let account: FakeAccountPort;
let scopes: ReturnType<typeof effectScope>[] = [];

beforeEach(() => {
  vi.stubGlobal('localStorage', createMemoryStorage());
  engine = makeEngine();
  setEngine(engine);
  account = installFakeAccountPort({ workspaces: [personal, team], workspaceId: personal.id });
});
afterEach(() => {
  for (const made of scopes) made.stop();
  scopes = [];
  installAccountPort(noAccountPort());
  vi.unstubAllGlobals();
});

function listFor(itemId: string, scopeId: string | null = null) {
  const made = effectScope();
  scopes.push(made);
  return made.run(() => useItemReminders(itemId, scopeId)) as ReturnType<typeof useItemReminders>;
}

describe('useItemReminders', () => {
  it('times anchored reminders against the item and waits when its date goes', async () => {
    await engine.ctx.items.put(makeItem('i1', { dueAt: '2025-03-10T17:00:00.000Z' }));
    const list = listFor('i1', personal.id);
    await list.add('2025-03-10T17:00:00.000Z', 'dueAt', -15);
    await vi.waitFor(() =>
      expect(list.reminders.value).toEqual([
        expect.objectContaining({
          at: '2025-03-10T16:45:00.000Z',
          waitingForDate: false,
          scopeId: null,
          deviceId: null,
        }),
      ]),
    );
    expect(account.usage).toEqual([{ event: 'feature_used', properties: { feature: 'reminder' } }]);
    const stored = (await engine.ctx.items.get('i1')) as Item;
    await engine.bus.dispatch({
      kind: 'item.put',
      payload: { ...stored, dueAt: null },
      inverse: { kind: 'item.put', payload: stored },
    });
    await vi.waitFor(() => expect(list.reminders.value[0]?.waitingForDate).toBe(true));
  });

  it('reads again for its item and for reminders, not for writes to other items', async () => {
    const [mine, other] = [makeItem('i1'), makeItem('i2')];
    for (const item of [mine, other]) await engine.ctx.items.put(item);
    const list = listFor('i1', personal.id);
    await vi.waitFor(() => expect(list.reminders.value).toEqual([]));
    const reads = vi.spyOn(engine.ctx.reminders, 'all');
    const retitle = (item: Item, title: string) =>
      engine.bus.dispatch({
        kind: 'item.put',
        payload: { ...item, title },
        inverse: { kind: 'item.put', payload: item },
      });
    await retitle(other, 'Another title');
    await retitle(mine, 'My new title');
    await vi.waitFor(() => expect(reads).toHaveBeenCalledTimes(1));
    await list.add('2025-03-10T17:00:00.000Z');
    await vi.waitFor(() => expect(list.reminders.value).toHaveLength(1));
    expect(reads).toHaveBeenCalledTimes(2);
  });

  it('lists only the reminders of the item in its own workspace and removes them', async () => {
    await engine.ctx.items.put(makeItem('i1'));
    await putPersonalReminder(engine, {
      id: 'own',
      itemId: 'i1',
      scopeId: null,
      at: '2025-03-10T08:00:00.000Z',
    });
    await putPersonalReminder(engine, {
      id: 'other',
      itemId: 'i1',
      scopeId: team.id,
      at: '2025-03-10T08:00:00.000Z',
    });
    const list = listFor('i1');
    await vi.waitFor(() => expect(list.reminders.value.map((r) => r.id)).toEqual(['own']));
    await list.remove('own');
    await vi.waitFor(() => expect(list.reminders.value).toEqual([]));
  });

  it('binds new reminders to this device when delivery is "this"', async () => {
    localStorage.setItem(REMINDER_DELIVERY_KEY, 'this');
    const list = listFor('i1');
    const made = await list.add('2025-03-10T08:00:00.000Z');
    expect(made.deviceId).toBe(localStorage.getItem(REMINDER_DEVICE_KEY));
    expect(made.deviceId).toMatch(/^[0-9a-f-]{36}$/);
  });

  it('fails with "this" delivery when the device cannot store its id', async () => {
    const storage = createMemoryStorage({ refuseWrites: true });
    vi.stubGlobal('localStorage', {
      ...storage,
      getItem: (key: string) => (key === REMINDER_DELIVERY_KEY ? 'this' : null),
    });
    const list = listFor('i1');
    await expect(list.add('2025-03-10T08:00:00.000Z')).rejects.toThrow(DEVICE_STORAGE_UNAVAILABLE);
    expect(await engine.ctx.reminders.all()).toEqual([]);
  });

  it('refuses to add or remove without a personal workspace', async () => {
    account.session.workspaces = [team];
    const list = listFor('i1');
    expect(list.reminders.value).toEqual([]);
    await expect(list.add('2025-03-10T08:00:00.000Z')).rejects.toThrow(PERSONAL_WORKSPACE_UNAVAILABLE);
    await expect(list.remove('r1')).rejects.toThrow(PERSONAL_WORKSPACE_UNAVAILABLE);
  });
});
