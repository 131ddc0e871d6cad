import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useItemsStore, type Item } from '@core';
import { makeItem, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { listGroupKey } from '../listView/applyListView';
import type { ListGroupBy } from '../listView/types';
import { useOwnListOps } from '../selection/useOwnListOps';
import { applyBoardDrop, type BoardDrop } from './boardMoves';

const { t, setLocale } = useI18n();
const newEngine = useStoreEngines();
const toasts = useToast();
beforeAll(() => setLocale('en'));
afterEach(() => {
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  vi.restoreAllMocks();
});

async function board(groupBy: ListGroupBy, rows: Item[], keys: string[], extra = {}) {
  const engine = newEngine();
  await engine.ctx.items.putMany(rows);
  const store = useItemsStore();
  await store.reload();
  const ops = useOwnListOps();
  const columns = () =>
    keys.map((key) => ({
      key,
      items: rows
        .map((row) => store.byId.get(row.id)!)
        .filter((item) => listGroupKey(item, groupBy) === key)
        .sort((a, b) => (a.order < b.order ? -1 : 1)),
    }));
  const drop = (input: BoardDrop) =>
    applyBoardDrop(
      {
        groupBy,
        columns: columns(),
        ops,
        t,
        keyOf: (item) => listGroupKey(item, groupBy),
        projectArea: () => null,
        reorder: (id, before, after) => store.reorder(id, before, after),
        ...extra,
      },
      input,
    );
  return { engine, store, ops, drop, read: (id: string) => engine.ctx.items.get(id) };
}

const lastToast = () => toasts.toasts.at(-1);

describe('board drops', () => {
  it('completes a card dropped on the done column, after its last card', async () => {
    const { drop, read } = await board(
      'status',
      [
        makeItem('a', { order: 'B' }),
        makeItem('d', { order: 'M', state: 'done', completedAt: '2026-01-01T00:00:00.000Z' }),
      ],
      ['todo', 'done'],
    );
    await drop({ kind: 'move', sourceId: 'a', toKey: 'done' });
    const done = await read('a');
    expect(done?.completedAt).toBeTruthy();
    expect(done?.state).toBe('done');
    expect(done!.order > 'M').toBe(true);
  });

  it('reopens a completed card dropped on the todo column and sets its state', async () => {
    const { drop, read } = await board(
      'status',
      [
        makeItem('a', { order: 'B' }),
        makeItem('d', { order: 'M', state: 'done', completedAt: '2026-01-01T00:00:00.000Z' }),
      ],
      ['todo', 'done'],
    );
    await drop({ kind: 'move', sourceId: 'd', toKey: 'todo' });
    const open = await read('d');
    expect(open?.completedAt).toBeUndefined();
    expect(open?.state).toBe('todo');
  });

  it("moves a card dropped on its own column's empty area to the end, without a toast", async () => {
    const { drop, read } = await board(
      'priority',
      [makeItem('a', { order: 'B', priority: 'high' }), makeItem('b', { order: 'D', priority: 'high' })],
      ['high', 'low'],
    );
    await drop({ kind: 'move', sourceId: 'a', toKey: 'high' });
    expect((await read('a'))!.order > 'D').toBe(true);
    expect(toasts.toasts).toHaveLength(0);
  });

  it('moves to another column with an undo of field and order, and a late undo is refused', async () => {
    const { drop, read, store } = await board(
      'priority',
      [makeItem('a', { order: 'B', priority: 'high' }), makeItem('b', { order: 'D', priority: 'low' })],
      ['high', 'low'],
    );
    await drop({ kind: 'move', sourceId: 'a', toKey: 'low' });
    expect(await read('a')).toMatchObject({ priority: 'low' });
    expect((await read('a'))!.order > 'D').toBe(true);
    expect(lastToast()?.message).toBe(t('itemMenu.movedToast'));
    lastToast()!.action!.run();
    await vi.waitFor(
      async () => {
        expect(await read('a')).toMatchObject({ priority: 'high', order: 'B' });
        expect(store.byId.get('a')?.priority).toBe('high');
      },
      { timeout: 20_000 },
    );

    await drop({ kind: 'move', sourceId: 'a', toKey: 'low' });
    const undo = lastToast()!.action!;
    await store.update('b', { title: 'later' });
    undo.run();
    expect(lastToast()?.message).toBe(t('planning.undoExpired'));
    expect(await read('a')).toMatchObject({ priority: 'low' });
  });

  it('reports a failed write', async () => {
    const { drop, ops } = await board(
      'priority',
      [makeItem('a', { order: 'B', priority: 'high' })],
      ['high', 'low'],
    );
    vi.spyOn(ops, 'update').mockRejectedValue(new Error('gone'));
    expect(await drop({ kind: 'move', sourceId: 'a', toKey: 'low' })).toBe(false);
    expect(lastToast()?.message).toBe(t('planning.moveFailed'));
  });

  it('still moves between two cards whose keys are out of order', async () => {
    // Under sort "title" a column shows Alpha (key X) above Beta (key C).
    const rows = [
      makeItem('a', { order: 'B', priority: 'high', title: 'Moved' }),
      makeItem('x', { order: 'X', priority: 'low', title: 'Alpha' }),
      makeItem('c', { order: 'C', priority: 'low', title: 'Beta' }),
    ];
    const { read } = await board('priority', rows, ['high', 'low']);
    const store = useItemsStore();
    const ops = useOwnListOps();
    const columns = [
      { key: 'high', items: [store.byId.get('a')!] },
      { key: 'low', items: [store.byId.get('x')!, store.byId.get('c')!] },
    ];
    const moved = await applyBoardDrop(
      { groupBy: 'priority', columns, ops, t, keyOf: (item) => item.priority ?? '', projectArea: () => null },
      { kind: 'reorder', sourceId: 'a', toKey: 'low', targetId: 'x', edge: 'bottom' },
    );
    expect(moved).toBe(true);
    const after = await read('a');
    expect(after?.priority).toBe('low');
    expect(after!.order > 'X').toBe(true);
  });

  it('moves heading columns through the section move with the order key', async () => {
    const moveToSection = vi.fn();
    const rows = [
      makeItem('a', { order: 'B', projectId: 'p', headingId: null }),
      makeItem('b', { order: 'D', projectId: 'p', headingId: 'h1' }),
    ];
    const engine = newEngine();
    await engine.ctx.items.putMany(rows);
    const store = useItemsStore();
    await store.reload();
    await applyBoardDrop(
      {
        groupBy: 'heading',
        columns: [
          { key: '', items: [store.byId.get('a')!] },
          { key: 'h1', items: [store.byId.get('b')!] },
        ],
        ops: useOwnListOps(),
        t,
        keyOf: (item) => item.headingId ?? '',
        projectArea: () => null,
        moveToSection,
      },
      { kind: 'reorder', sourceId: 'a', toKey: 'h1', targetId: 'b', edge: 'top' },
    );
    expect(moveToSection).toHaveBeenCalledOnce();
    const [id, heading, order] = moveToSection.mock.calls[0]!;
    expect([id, heading]).toEqual(['a', 'h1']);
    expect(order < 'D').toBe(true);
  });
});
