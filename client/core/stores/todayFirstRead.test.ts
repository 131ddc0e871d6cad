import { effect, stop } from 'vue';
import { describe, expect, it, vi } from 'vitest';
import type { Item } from '../model/records';
import { makeItem } from '../testing/fixtures/rows';
import { useStoreEngines } from '../testing/fixtures/stores';
import { useItemsStore } from './items';

const installed = useStoreEngines();

// 11:00 in Berlin, 10:00 UTC.
const NOW = '2025-03-12T10:00:00.000Z';
const TODAY = '2025-03-12';

/** A history with one row of each kind Today must or must not show, each with its own order. */
const CASES: readonly [string, Partial<Item>][] = [
  ['scheduled-today', { scheduledFor: TODAY }],
  ['evening', { scheduledFor: TODAY, evening: true }],
  ['evening-of-yesterday', { scheduledFor: '2025-03-11', evening: true }],
  ['overdue-day', { scheduledFor: '2025-02-01' }],
  ['overdue-deadline', { dueAt: '2025-03-12T08:00:00.000Z' }],
  ['deadline-later-today', { dueAt: '2025-03-12T20:00:00.000Z' }],
  ['deadline-in-another-zone', { dueAt: '2025-03-13T01:00:00+09:00' }],
  ['start-instant', { startAt: '2025-03-12T15:00:00.000Z' }],
  ['completed-today', { scheduledFor: TODAY, completedAt: '2025-03-12T07:00:00.000Z' }],
  ['completed-yesterday', { scheduledFor: '2025-03-11', completedAt: '2025-03-11T20:00:00.000Z' }],
  ['future', { scheduledFor: '2025-03-14' }],
  ['future-deadline', { dueAt: '2025-03-13T12:00:00.000Z' }],
  ['someday', { scheduledFor: '2025-03-01', someday: true }],
  ['deleted', { scheduledFor: TODAY, deletedAt: '2025-03-12T09:00:00.000Z' }],
  ['inbox', { inbox: true }],
  ['subtask-of-today', { parentId: 'scheduled-today' }],
  ['done-subtask-of-today', { parentId: 'scheduled-today', completedAt: '2025-03-01T07:00:00.000Z' }],
];

function history(): Item[] {
  return CASES.map(([id, fields], index) =>
    makeItem(id, { order: `V${String(CASES.length - index).padStart(2, '0')}`, ...fields }),
  );
}

/** What Today reads of the store. */
function todayOf(items: ReturnType<typeof useItemsStore>) {
  const ids = (rows: readonly Item[]) => rows.map((row) => row.id);
  return {
    today: ids(items.today),
    evening: ids(items.evening),
    overdue: ids(items.overdue),
    doneToday: ids(items.doneToday),
    subtasks: ids(items.byParent.get('scheduled-today') ?? []),
  };
}

/**
 * A store whose whole read waits until released: it answers with the table as it was when the
 * read was asked for, as IndexedDB answers a read that began before a write.
 */
async function storeWithHeldRead(rows: Item[] = history()) {
  const engine = installed();
  engine.clock.set(NOW);
  await engine.ctx.items.putMany(rows);
  const all = engine.ctx.items.all.bind(engine.ctx.items);
  let release = (): void => undefined;
  const asked = vi.fn();
  vi.spyOn(engine.ctx.items, 'all').mockImplementationOnce(async () => {
    const snapshot = await all();
    asked();
    await new Promise<void>((resolve) => (release = resolve));
    return snapshot;
  });
  const items = useItemsStore();
  const loading = items.reload();
  await vi.waitFor(() => expect(asked).toHaveBeenCalled());
  return { engine, items, loading, release: () => release() };
}

/** The same history read by a store in full. */
async function fullStore(rows: Item[] = history()) {
  const engine = installed();
  engine.clock.set(NOW);
  await engine.ctx.items.putMany(rows);
  const items = useItemsStore();
  await items.reload();
  return todayOf(items);
}

describe("the items store's first read of Today's rows", () => {
  it('shows the lists of Today as the whole table gives them, and nothing else until it is read', async () => {
    const expected = await fullStore();
    expect(expected).toEqual({
      today: [
        'start-instant',
        'deadline-in-another-zone',
        'deadline-later-today',
        'overdue-deadline',
        'overdue-day',
        'evening-of-yesterday',
        'evening',
        'scheduled-today',
      ],
      evening: ['evening-of-yesterday', 'evening'],
      overdue: ['overdue-deadline', 'overdue-day', 'evening-of-yesterday'],
      doneToday: ['completed-today'],
      subtasks: ['done-subtask-of-today', 'subtask-of-today'],
    });

    const { items, loading, release } = await storeWithHeldRead();
    expect(todayOf(items)).toEqual(expected);
    expect(items.loaded).toBe(false);
    expect(items.items).toEqual([]);
    expect([items.inbox, items.logbook, items.anytime, items.someday]).toEqual([[], [], [], []]);
    expect(items.openByProject.size).toBe(0);
    release();
    await loading;
    expect(items.loaded).toBe(true);
    expect(todayOf(items)).toEqual(expected);
    expect(items.inbox.map((row) => row.id)).toEqual(['inbox']);
    expect(items.logbook.map((row) => row.id)).toEqual([
      'completed-today',
      'completed-yesterday',
      'done-subtask-of-today',
    ]);
  });

  it('is replaced by the whole table without a list emptied or a row drawn again', async () => {
    const { items, loading, release } = await storeWithHeldRead();
    const seen: string[][] = [];
    const runner = effect(() => {
      seen.push(items.today.map((row) => row.id));
    });
    const rowsBefore = [...items.today];
    release();
    await loading;
    stop(runner);
    expect(seen.every((ids) => ids.length === 8)).toBe(true);
    expect(items.today.every((row, index) => row === rowsBefore[index])).toBe(true);
  });

  it('keeps the edits made before the whole table lands, and they are stored', async () => {
    const { engine, items, loading, release } = await storeWithHeldRead();
    const titles: string[] = [];
    const runner = effect(() => {
      titles.push(items.byId.get('scheduled-today')?.title ?? '(none)');
    });
    const renamed = items.update('scheduled-today', { title: 'renamed' });
    expect(items.byId.get('scheduled-today')?.title).toBe('renamed');
    await Promise.all([renamed, items.complete('overdue-day')]);
    expect(items.doneToday.map((row) => row.id)).toEqual(['overdue-day', 'completed-today']);
    expect(items.overdue.map((row) => row.id)).not.toContain('overdue-day');
    // The whole read began before both writes and answers the table without them.
    release();
    await loading;
    await items.reload();
    stop(runner);
    // Never back to the old title, not even for a frame.
    expect(titles.filter((title, index) => title !== titles[index - 1])).toEqual([
      'scheduled-today',
      'renamed',
    ]);
    expect(items.doneToday.map((row) => row.id)).toEqual(['overdue-day', 'completed-today']);
    expect(items.logbook.map((row) => row.id)).toContain('overdue-day');
    expect((await engine.ctx.items.get('scheduled-today'))?.title).toBe('renamed');
    expect((await engine.ctx.items.get('overdue-day'))?.completedAt).toBe(NOW);
  });

  it('takes a row that a sync writes meanwhile once the whole table is read', async () => {
    const { engine, items, loading, release } = await storeWithHeldRead();
    await engine.ctx.db.items.put(makeItem('pulled', { scheduledFor: TODAY, order: 'A' }));
    engine.bus.notifyChange();
    release();
    await loading;
    await vi.waitFor(() => expect(items.today.map((row) => row.id)[0]).toBe('pulled'));
  });

  it('leaves the store to the whole read when the first read fails', async () => {
    const engine = installed();
    engine.clock.set(NOW);
    await engine.ctx.items.putMany(history());
    const firstRead = vi
      .spyOn(engine.ctx.db, 'transaction')
      .mockRejectedValueOnce(new Error('the index is unreadable'));
    const items = useItemsStore();
    await items.reload();
    expect(firstRead).toHaveBeenCalledTimes(1);
    expect(items.loaded).toBe(true);
    expect(todayOf(items)).toEqual(await fullStore());
  });
});
