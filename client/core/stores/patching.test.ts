import { describe, expect, it, vi } from 'vitest';
import { changeProjectWorkflow } from '../ops/containers';
import { updateItem } from '../ops/items';
import { restoreDeleted } from '../ops/recovery';
import type { Item } from '../model/records';
import { makeItem, makeProject } from '../testing/fixtures/rows';
import { useStoreEngines } from '../testing/fixtures/stores';
import { useItemsStore } from './items';
import { useProjectsStore } from './projects';

const storeEngine = useStoreEngines();

const ids = (rows: readonly { id: string }[]): string[] => rows.map((row) => row.id);

describe('patching the items store after a change', () => {
  it('replaces only the changed row: every other row object stays the same object', async () => {
    const made = storeEngine();
    await made.ctx.items.putMany(['a', 'b', 'c', 'd', 'e'].map((id) => makeItem(id, { order: id })));
    const items = useItemsStore();
    await items.reload();
    const before = [...items.items];
    const read = vi.spyOn(made.ctx.items, 'all');
    await items.update('c', { title: 'changed' });
    await vi.waitFor(() => expect(items.byId.get('c')?.title).toBe('changed'));
    expect(read).not.toHaveBeenCalled();
    expect(ids(items.items)).toEqual(['a', 'b', 'c', 'd', 'e']);
    items.items.forEach((row, index) => {
      if (row.id === 'c') expect(row).not.toBe(before[index]);
      else expect(row).toBe(before[index]);
    });
  });

  it('keeps a list that the change does not touch as the same object', async () => {
    const made = storeEngine();
    await made.ctx.items.putMany([
      makeItem('open', { order: 'a', inbox: false, areaId: 'x' }),
      makeItem('done', { order: 'b', completedAt: '2025-01-01T09:00:00.000Z' }),
    ]);
    const items = useItemsStore();
    await items.reload();
    const { logbook, anytime } = items;
    await items.update('open', { title: 'renamed' });
    await vi.waitFor(() => expect(items.byId.get('open')?.title).toBe('renamed'));
    expect(items.logbook).toBe(logbook);
    expect(items.anytime).not.toBe(anytime);
    expect(items.anytime[0]?.title).toBe('renamed');
  });

  it('moves a row between lists and into its place by order key', async () => {
    const made = storeEngine();
    await made.ctx.items.putMany([
      makeItem('x', { order: 'b' }),
      makeItem('y', { order: 'd' }),
      makeItem('z', { order: 'f' }),
    ]);
    const items = useItemsStore();
    await items.reload();
    await items.update('z', { order: 'a' });
    await vi.waitFor(() => expect(ids(items.inbox)).toEqual(['z', 'x', 'y']));
    await items.complete('x');
    await vi.waitFor(() => expect(ids(items.inbox)).toEqual(['z', 'y']));
    expect(ids(items.logbook)).toEqual(['x']);
    await items.remove('y');
    await vi.waitFor(() => expect(ids(items.items)).toEqual(['x', 'z']));
    expect(ids(items.inbox)).toEqual(['z']);
  });

  it('makes the children of a deleted parent top level and counts them again when it comes back', async () => {
    const made = storeEngine();
    await made.ctx.items.putMany([
      makeItem('parent', { projectId: 'p', order: 'a' }),
      makeItem('child', { projectId: 'p', parentId: 'parent', order: 'b' }),
    ]);
    const items = useItemsStore();
    await items.reload();
    expect(items.openByProject.get('p')).toBe(1);
    // Deleting the parent alone (not through the subtree removal) leaves its child behind.
    await updateItem(made, 'parent', { deletedAt: '2025-01-01T11:00:00.000Z' } as Partial<Item>);
    await vi.waitFor(() => expect(items.items).toHaveLength(1));
    expect(items.isTopLevel(items.byId.get('child') as Item)).toBe(true);
    expect(items.openByProject.get('p')).toBe(1);
    expect(items.progressByProject.get('p')).toEqual({ done: 0, total: 1 });
    await made.bus.undo();
    await vi.waitFor(() => expect(items.items).toHaveLength(2));
    expect(items.isTopLevel(items.byId.get('child') as Item)).toBe(false);
    expect(ids(items.byParent.get('parent') ?? [])).toEqual(['child']);
  });

  it('reads the whole table for a reset notice, and patches again afterwards', async () => {
    const made = storeEngine();
    const items = useItemsStore();
    await items.reload();
    const read = vi.spyOn(made.ctx.items, 'all');
    await made.ctx.items.put(makeItem('written-directly'));
    made.bus.notifyChange();
    await vi.waitFor(() => expect(ids(items.items)).toEqual(['written-directly']));
    expect(read).toHaveBeenCalledTimes(1);
    await items.update('written-directly', { title: 'again' });
    await vi.waitFor(() => expect(items.items[0]?.title).toBe('again'));
    expect(read).toHaveBeenCalledTimes(1);
  });
});

describe('bulk operations over patched stores', () => {
  async function projectWithItems(count: number) {
    const made = storeEngine();
    await made.ctx.projects.put(makeProject('bulk'));
    await made.ctx.items.putMany(
      Array.from({ length: count }, (_, i) => makeItem(`item-${i}`, { projectId: 'bulk', state: 'todo' })),
    );
    const items = useItemsStore();
    const projects = useProjectsStore();
    await Promise.all([items.reload(), projects.reload()]);
    return { made, items, projects };
  }

  it('a workflow change writes one command and one log entry per item and reads no table in full', async () => {
    const { made, items } = await projectWithItems(5);
    const itemReads = vi.spyOn(made.ctx.items, 'all');
    const projectReads = vi.spyOn(made.ctx.projects, 'all');
    const logged = await made.ctx.db.actions.count();
    await changeProjectWorkflow(made, 'bulk', 'linear', { todo: 'backlog' });
    await vi.waitFor(() => expect(items.items.every((item) => item.state === 'backlog')).toBe(true));
    const log = await made.ctx.db.actions.toArray();
    expect(log).toHaveLength(logged + 6);
    expect(log.filter((entry) => entry.kind === 'item.put')).toHaveLength(5);
    expect(log.every((entry) => entry.transactionId === undefined)).toBe(true);
    expect([itemReads.mock.calls.length, projectReads.mock.calls.length]).toEqual([0, 0]);
    await made.bus.undo();
    await vi.waitFor(() => expect(items.items.filter((item) => item.state === 'todo')).toHaveLength(1));
    expect(items.byProject('bulk')).toHaveLength(5);
  });

  it('a grouped bulk action keeps one transaction id and is undone as one step', async () => {
    const { made, items } = await projectWithItems(4);
    const transactionId = items.transaction();
    for (const id of ['item-0', 'item-1', 'item-2']) await items.complete(id, undefined, { transactionId });
    await vi.waitFor(() => expect(items.logbook).toHaveLength(3));
    const completions = (await made.ctx.db.actions.toArray()).filter(
      (entry) => entry.transactionId === transactionId,
    );
    expect(completions).toHaveLength(3);
    await items.undo();
    await vi.waitFor(() => expect(items.logbook).toHaveLength(0));
    expect(items.progressByProject.get('bulk')).toEqual({ done: 0, total: 4 });
  });

  it('restoring a removed project brings back its items in the store', async () => {
    const { made, items, projects } = await projectWithItems(3);
    await projects.remove('bulk');
    await vi.waitFor(() => expect(items.items).toHaveLength(0));
    await restoreDeleted(made, 'projects', 'bulk');
    await vi.waitFor(() => expect(ids(items.byProject('bulk'))).toEqual(['item-0', 'item-1', 'item-2']));
    expect(ids(projects.projects)).toEqual(['bulk']);
  });
});
