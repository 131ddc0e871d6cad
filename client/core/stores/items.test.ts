import { effect, stop } from 'vue';
import { describe, expect, it, vi } from 'vitest';
import type { Item } from '../model/records';
import type { TestEngine } from '../testing/fixtures/engines';
import { makeItem, makeProject } from '../testing/fixtures/rows';
import { useStoreEngines } from '../testing/fixtures/stores';
import { useItemsStore } from './items';
import { useProjectsStore } from './projects';

const storeEngine = useStoreEngines();

// 11:00 in Berlin on 10 March 2025.
const NOW = '2025-03-10T10:00:00.000Z';
const DELETED = { deletedAt: '2025-03-01T00:00:00.000Z' };

const ROWS: Item[] = [
  makeItem('yesterday', { scheduledFor: '2025-03-09', order: 'a' }),
  makeItem('dueEarlier', { dueAt: '2025-03-10T08:00:00.000Z', order: 'b' }),
  makeItem('dueLater', { dueAt: '2025-03-10T20:00:00.000Z', order: 'c' }),
  makeItem('startsToday', { startAt: '2025-03-10T07:00:00.000Z', inbox: false, order: 'd' }),
  makeItem('tomorrowStartedYesterday', {
    scheduledFor: '2025-03-11',
    startAt: '2025-03-09T07:00:00.000Z',
    order: 'e',
  }),
  makeItem('tonight', { scheduledFor: '2025-03-10', evening: true, order: 'f' }),
  makeItem('somedayPast', { someday: true, scheduledFor: '2025-03-01', order: 'g' }),
  makeItem('inbox', { order: 'h' }),
  makeItem('goneParent', { areaId: 'a1', ...DELETED }),
  makeItem('orphan', { parentId: 'goneParent', areaId: 'a1', order: 'i' }),
  makeItem('inArea', { areaId: 'a1', order: 'j' }),
  makeItem('subtask', { parentId: 'inArea', areaId: 'a1', order: 'a' }),
  makeItem('underParked', { projectId: 'child', order: 'k' }),
  makeItem('open', { projectId: 'p', order: 'm' }),
  makeItem('done', { projectId: 'p', order: 'l', completedAt: '2025-03-09T12:00:00.000Z', state: 'done' }),
  makeItem('doneLater', { completedAt: '2025-03-10T09:00:00.000Z', state: 'done', order: 'n' }),
  makeItem('mover', { projectId: 'mover-project', order: 'o' }),
];

async function loadedStores(made: TestEngine) {
  made.clock.set(NOW);
  await made.ctx.projects.putMany([
    makeProject('parked', { someday: true }),
    makeProject('child', { parentId: 'parked' }),
    makeProject('p'),
    makeProject('mover-project'),
  ]);
  await made.ctx.items.putMany(ROWS);
  const items = useItemsStore();
  const projects = useProjectsStore();
  await Promise.all([items.reload(), projects.reload()]);
  return { items, projects };
}

const ids = (rows: readonly Item[]): string[] => rows.map((row) => row.id);

describe('items store lists', () => {
  it('derives every list from the loaded rows', async () => {
    const { items } = await loadedStores(storeEngine());
    expect(ids(items.today)).toEqual(['yesterday', 'dueEarlier', 'dueLater', 'startsToday', 'tonight']);
    expect(ids(items.overdue)).toEqual(['yesterday', 'dueEarlier']);
    expect(ids(items.evening)).toEqual(['tonight']);
    expect(ids(items.inbox)).toEqual(['inbox']);
    expect(ids(items.someday)).toEqual(['somedayPast']);
    expect(ids(items.anytime)).toEqual(['dueEarlier', 'dueLater', 'orphan', 'inArea', 'open', 'mover']);
    expect(ids(items.logbook)).toEqual(['doneLater', 'done']);
  });

  it('keeps completed items in byProject and counts them as done', async () => {
    const { items } = await loadedStores(storeEngine());
    expect(ids(items.byProject('p'))).toEqual(['done', 'open']);
    expect(items.progressByProject.get('p')).toEqual({ done: 1, total: 2 });
    expect(items.openByProject.get('p')).toBe(1);
    expect(items.byProject('nothing')).toEqual([]);
  });

  it('treats a subtask of a deleted parent as top level and counts only top-level items per area', async () => {
    const { items } = await loadedStores(storeEngine());
    const orphan = items.byId.get('orphan') as Item;
    const subtask = items.byId.get('subtask') as Item;
    expect([items.isTopLevel(orphan), items.isTopLevel(subtask)]).toEqual([true, false]);
    expect(items.openByArea.get('a1')).toBe(2);
    expect(ids(items.byParent.get('inArea') ?? [])).toEqual(['subtask']);
    expect(items.byParent.has('goneParent')).toBe(true);
  });

  it('takes every item of a project moved into a parked project out of anytime at the next reload', async () => {
    const made = storeEngine();
    const { items, projects } = await loadedStores(made);
    await projects.move('mover-project', 'parked');
    await vi.waitFor(() => expect(projects.parkedIds.has('mover-project')).toBe(true));
    expect(ids(items.anytime)).not.toContain('mover');
  });

  it('has empty lists and maps before the first reload and over an empty database', async () => {
    storeEngine();
    const items = useItemsStore();
    const empty = () => [
      items.today,
      items.evening,
      items.overdue,
      items.inbox,
      items.anytime,
      items.someday,
      items.logbook,
      items.byProject('p'),
    ];
    const maps = () => [
      items.byId,
      items.byParent,
      items.openByProject,
      items.progressByProject,
      items.openByArea,
    ];
    expect(items.loaded).toBe(false);
    expect(empty().every((list) => list.length === 0)).toBe(true);
    await items.reload();
    expect(items.loaded).toBe(true);
    expect(empty().every((list) => list.length === 0)).toBe(true);
    expect(maps().every((map) => map.size === 0)).toBe(true);
  });
});

/** Counts the notifications that reach a reader of `read`: what would queue a component's update. */
function notificationsOf(read: () => unknown): { count: () => number; stop: () => void } {
  let count = 0;
  const runner = effect(read, { scheduler: () => (count += 1) });
  return { count: () => count, stop: () => stop(runner) };
}

describe('items store notifications', () => {
  it.each<[string, number, (items: ReturnType<typeof useItemsStore>) => unknown]>([
    ['the inbox, which holds the renamed item', 1, (items) => items.inbox],
    ['today', 0, (items) => items.today],
    ['the evening', 0, (items) => items.evening],
    ['overdue', 0, (items) => items.overdue],
    ['the logbook', 0, (items) => items.logbook],
    ['the sub-items by parent', 0, (items) => items.byParent],
    ['the current day', 0, (items) => items.currentDay],
  ])('renaming an inbox item notifies readers of %s %i time(s)', async (_name, expected, read) => {
    const { items } = await loadedStores(storeEngine());
    const reader = notificationsOf(() => read(items));
    await items.update('inbox', { title: 'Renamed' });
    await vi.waitFor(() => expect(items.byId.get('inbox')?.title).toBe('Renamed'));
    expect(reader.count()).toBe(expected);
    reader.stop();
  });

  it('moves the current day only when the clock passes midnight', async () => {
    const made = storeEngine();
    const { items } = await loadedStores(made);
    expect(items.currentDay).toBe('2025-03-10');
    const reader = notificationsOf(() => items.currentDay);
    made.clock.advance(3_600_000);
    items.refreshTime();
    expect(reader.count()).toBe(0);
    made.clock.advance(12 * 3_600_000);
    items.refreshTime();
    expect(items.currentDay).toBe('2025-03-11');
    expect(reader.count()).toBe(1);
    reader.stop();
  });
});

describe('items store time', () => {
  it('moves now only at reloads and through refreshTime', async () => {
    const made = storeEngine();
    const { items } = await loadedStores(made);
    expect(items.now.toISOString()).toBe(NOW);
    made.clock.advance(24 * 3_600_000);
    expect(ids(items.overdue)).toEqual(['yesterday', 'dueEarlier']);
    items.refreshTime();
    expect(items.now.toISOString()).toBe(made.clock.nowIso());
    expect(ids(items.overdue)).toEqual(['yesterday', 'dueEarlier', 'dueLater', 'startsToday', 'tonight']);
    made.clock.advance(3_600_000);
    await items.reload();
    expect(items.now.toISOString()).toBe(made.clock.nowIso());
  });

  it("moves an open row into Overdue when its deadline passes, and no reader when a completed row's does", async () => {
    const made = storeEngine();
    await made.ctx.items.putMany([
      makeItem('doneDueNoon', { dueAt: '2025-03-10T12:00:00.000Z', completedAt: NOW, state: 'done' }),
    ]);
    const { items } = await loadedStores(made);
    const reader = notificationsOf(() => items.overdue);
    made.clock.set('2025-03-10T12:30:00.000Z');
    items.refreshTime();
    expect(reader.count()).toBe(0);
    made.clock.set('2025-03-10T20:30:00.000Z');
    items.refreshTime();
    expect(ids(items.overdue)).toEqual(['yesterday', 'dueEarlier', 'dueLater']);
    expect(reader.count()).toBe(1);
    reader.stop();
  });

  it('groups operations under one transaction id and undoes them as one step', async () => {
    const made = storeEngine();
    const items = useItemsStore();
    const transactionId = items.transaction();
    await items.create({ title: 'one' }, { transactionId });
    await items.create({ title: 'two' }, { transactionId });
    await vi.waitFor(() => expect(items.items).toHaveLength(2));
    await items.undo();
    await vi.waitFor(() => expect(items.items).toHaveLength(0));
    await items.redo();
    await vi.waitFor(() => expect(items.items).toHaveLength(2));
    expect(made.bus.canUndo).toBe(true);
  });
});

describe('items store actions', () => {
  it('reports action calls to observers with name, arguments and the result after success', async () => {
    storeEngine();
    const items = useItemsStore();
    const seen: [string, unknown[], unknown][] = [];
    items.$onAction(({ name, args, after }) => {
      after((result) => seen.push([name, args, result]));
    });
    const created = await items.create({ title: 'Buy milk' });
    await items.complete(created.id);
    await expect(items.update('missing', { title: 'x' })).rejects.toThrow('updateItem: no item missing');
    expect(seen.map(([name, args]) => [name, args])).toEqual([
      ['create', [{ title: 'Buy milk' }]],
      ['complete', [created.id]],
    ]);
    expect(seen[0]?.[2]).toMatchObject({ id: created.id, title: 'Buy milk' });
  });
});
