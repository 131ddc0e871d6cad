import { afterEach, describe, expect, it, vi } from 'vitest';
import { useItemsStore, type Item } from '@core';
import { makeItem, useStoreEngines, type TestEngine } from '@core/testing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { createReminderAdder, useItemFieldWrites, type ReminderAdderDeps } from './useItemFieldWrites';

const storeEngine = useStoreEngines();
const { t } = useI18n();
const toastQueue = useToast();

afterEach(() => {
  for (const toast of [...toastQueue.toasts]) toastQueue.dismiss(toast.id);
});

const noGrace = { isPending: () => false, scheduleComplete: () => {}, cancelCompletion: () => {} };

async function setUp(made: TestEngine, rows: Item[]) {
  await made.ctx.items.putMany(rows);
  const items = useItemsStore();
  await items.reload();
  const writes = useItemFieldWrites(() => items.byId.get(rows[0]!.id), noGrace, items);
  return { items, writes, stored: (id = rows[0]!.id) => made.ctx.items.get(id) };
}

describe('field writes', () => {
  it.each([
    { name: 'someday item', row: { someday: true }, expected: { scheduledFor: null, someday: false } },
    {
      name: 'dated item',
      row: { scheduledFor: '2026-03-04', someday: false },
      expected: { scheduledFor: null, someday: false },
    },
  ])('clearing the day of a $name', async ({ row, expected }) => {
    const { writes, stored } = await setUp(storeEngine(), [makeItem('a', row)]);
    await writes.chooseDay(null);
    const after = await stored();
    expect({ scheduledFor: after?.scheduledFor ?? null, someday: after?.someday ?? false }).toEqual(expected);
  });

  it.each([
    { name: 'sets completion now', completedAt: undefined },
    { name: 'keeps an earlier completion', completedAt: '2025-01-02T03:04:05.000Z' },
  ])('a done workflow state $name', async ({ completedAt }) => {
    const { writes, stored } = await setUp(storeEngine(), [makeItem('a', { completedAt, state: 'todo' })]);
    await writes.chooseState({ id: 'done', label: 'Done', kind: 'done' });
    const after = await stored();
    expect(after?.state).toBe('done');
    if (completedAt) expect(after?.completedAt).toBe(completedAt);
    else expect(Date.parse(after?.completedAt ?? '')).not.toBeNaN();
    await writes.chooseState({ id: 'todo', label: 'Todo', kind: 'open' });
    expect((await stored())?.completedAt).toBeUndefined();
  });

  it('moves into the Inbox, and Undo writes back every place field', async () => {
    const before = {
      projectId: null,
      areaId: 'area-1',
      parentId: 'parent',
      headingId: null,
      inbox: false,
      scheduledFor: '2026-05-06',
      someday: false,
      evening: true,
    };
    const { writes, stored } = await setUp(storeEngine(), [
      makeItem('a', before),
      makeItem('parent', { areaId: 'area-1' }),
    ]);
    await writes.moveItemTo({ inbox: true, projectId: null, areaId: null, sharedScopeId: null });
    const moved = await stored();
    expect(moved).toMatchObject({
      inbox: true,
      parentId: null,
      areaId: null,
      someday: false,
      evening: false,
    });
    expect(moved?.scheduledFor ?? null).toBeNull();
    const toast = toastQueue.toasts.at(-1);
    expect(toast).toMatchObject({ message: t('itemMenu.movedToast'), action: { label: t('command.undo') } });
    toastQueue.choose(toast!.id);
    await vi.waitFor(async () => expect(await stored()).toMatchObject(before));
  });

  it('shows no toast when the move fails', async () => {
    const made = storeEngine();
    const { items, writes } = await setUp(made, [makeItem('a')]);
    vi.spyOn(items, 'update').mockRejectedValueOnce(new Error('gone'));
    await writes.moveItemTo({ projectId: null, areaId: null, sharedScopeId: null });
    expect(toastQueue.toasts).toHaveLength(0);
  });

  it('clears the deadline and sets tags, priority and type', async () => {
    const { writes, stored } = await setUp(storeEngine(), [
      makeItem('a', { dueAt: '2026-01-01T10:00:00.000Z', priority: 'low' }),
    ]);
    await writes.clearDeadline();
    await writes.setTags(['Work', 'home']);
    await writes.setPriority(undefined);
    await writes.setType('idea');
    const after = await stored();
    expect(after).toMatchObject({ tags: ['Work', 'home'], type: 'idea' });
    expect(after?.dueAt).toBeUndefined();
    expect(after?.priority).toBeUndefined();
  });
});

describe('createReminderAdder', () => {
  function adder(overrides: Partial<ReminderAdderDeps> = {}) {
    const deps: ReminderAdderDeps = {
      currentItemId: () => 'a',
      ensurePermission: async () => true,
      add: vi.fn(async () => undefined),
      failed: vi.fn(),
      ...overrides,
    };
    return { add: createReminderAdder(deps), deps };
  }

  it('adds once for two quick taps', async () => {
    const { add, deps } = adder();
    await Promise.all([
      add('2026-01-01T09:45:00.000Z', 'dueAt', -15),
      add('2026-01-01T09:45:00.000Z', 'dueAt', -15),
    ]);
    expect(deps.add).toHaveBeenCalledTimes(1);
    expect(deps.add).toHaveBeenCalledWith('2026-01-01T09:45:00.000Z', 'dueAt', -15);
    await add('2026-01-02T09:00:00.000Z');
    expect(deps.add).toHaveBeenCalledTimes(2);
  });

  it('abandons the add when the item changes during the permission request', async () => {
    let itemId = 'a';
    const { add, deps } = adder({
      currentItemId: () => itemId,
      ensurePermission: async () => {
        itemId = 'b';
        return true;
      },
    });
    await add('2026-01-01T09:00:00.000Z');
    expect(deps.add).not.toHaveBeenCalled();
  });

  it.each([
    {
      name: 'a failing add reports it',
      add: async () => Promise.reject(new Error('no workspace')),
      failed: 1,
      added: 1,
    },
    {
      name: 'a refused permission still adds',
      permission: async () => Promise.reject(new Error('denied')),
      failed: 0,
      added: 1,
    },
  ])('$name', async ({ add: addImpl, permission, failed, added }) => {
    const add = vi.fn(addImpl ?? (async () => undefined));
    const { add: run, deps } = adder({ add, ...(permission ? { ensurePermission: permission } : {}) });
    await run('2026-01-01T09:00:00.000Z');
    expect(add).toHaveBeenCalledTimes(added);
    expect(deps.failed).toHaveBeenCalledTimes(failed);
  });

  it('does nothing without an item', async () => {
    const { add, deps } = adder({ currentItemId: () => null });
    await add('2026-01-01T09:00:00.000Z');
    expect(deps.add).not.toHaveBeenCalled();
  });
});
