import { describe, expect, it, vi } from 'vitest';
import { effectScope, ref } from 'vue';
import { updateItem, type Item } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useSharedItem } from './useSharedItem';

const engines = useTestEngines();

const waitFor = (check: () => boolean) =>
  vi.waitFor(
    () => {
      if (!check()) throw new Error('not yet');
    },
    { timeout: 10_000 },
  );

async function setUp(itemId = 'i1') {
  const engine = engines();
  await engine.ctx.items.putMany([
    makeItem('i1', { title: 'Posters', priority: 'high', projectId: 'p1' }),
    makeItem('s-b', { parentId: 'i1', order: 'b' }),
    makeItem('s-a', { parentId: 'i1', order: 'a', completedAt: '2030-01-01T08:00:00.000Z' }),
    makeItem('s-gone', { parentId: 'i1', order: 'c', deletedAt: '2030-01-01T08:00:00.000Z' }),
  ]);
  const scopeId = ref('team');
  const id = ref(itemId);
  const scope = effectScope();
  const shared = scope.run(() =>
    useSharedItem(
      () => scopeId.value,
      () => id.value,
      () => engine,
    ),
  )!;
  return { engine, shared, scopeId, id, scope };
}

describe('useSharedItem', () => {
  it('reads the item with its live subtasks in order, and follows the workspace’s changes', async () => {
    const { engine, shared } = await setUp();
    await waitFor(() => shared.loaded.value);
    expect(shared.item.value?.title).toBe('Posters');
    expect(shared.subtasks.value.map((entry) => entry.id)).toEqual(['s-a', 's-b']);
    await updateItem(engine, 'i1', { deletedAt: '2030-01-02T08:00:00.000Z' });
    await waitFor(() => shared.item.value === null);
  });

  it('without an item id reads nothing and writes nothing', async () => {
    const { engine, shared } = await setUp('');
    const all = vi.spyOn(engine.ctx.items, 'all');
    await waitFor(() => shared.loaded.value);
    expect(shared.item.value).toBeNull();
    await shared.rename('Other');
    await shared.addSubtask('New one');
    expect(all).not.toHaveBeenCalled();
    expect((await engine.ctx.items.all()).length).toBe(3);
  });

  it('drops an older read that finishes after a newer one', async () => {
    const { engine, shared, id } = await setUp();
    await waitFor(() => shared.loaded.value);
    let release: (row: Item | undefined) => void = () => {};
    // The stale read waits on its item alone; its other reads answer at once.
    const get = engine.ctx.items.get.bind(engine.ctx.items);
    const all = engine.ctx.items.all.bind(engine.ctx.items);
    const byItem = engine.ctx.comments.byItem.bind(engine.ctx.comments);
    vi.spyOn(engine.ctx.items, 'get')
      .mockImplementationOnce(() => new Promise((resolve) => (release = resolve)))
      .mockImplementation(get);
    vi.spyOn(engine.ctx.items, 'all').mockResolvedValueOnce([]).mockImplementation(all);
    vi.spyOn(engine.ctx.comments, 'byItem').mockResolvedValueOnce([]).mockImplementation(byItem);
    engine.bus.notifyChange();
    id.value = 's-b';
    await waitFor(() => shared.loaded.value && shared.item.value?.id === 's-b');
    release(makeItem('i1', { title: 'Stale' }));
    await new Promise<void>((resolve) => setTimeout(resolve, 0));
    expect(shared.item.value?.id).toBe('s-b');
  });

  it('clears the priority, ignores a blank subtask and stops listening once closed', async () => {
    const { engine, shared, scope } = await setUp();
    await waitFor(() => shared.loaded.value);
    await shared.setPriority(null);
    expect((await engine.ctx.items.get('i1'))?.priority).toBeUndefined();
    await shared.addSubtask('   ');
    expect((await engine.ctx.items.all()).length).toBe(3);
    scope.stop();
    const reads = vi.spyOn(engine.ctx.items, 'get');
    engine.bus.notifyChange();
    expect(reads).not.toHaveBeenCalled();
  });
});
