import { describe, expect, it, vi } from 'vitest';
import { countDatabaseWork } from '../testing/fixtures/databaseWork';
import { makeItem } from '../testing/fixtures/rows';
import { useStoreEngines } from '../testing/fixtures/stores';
import { useItemsStore } from './items';

const installed = useStoreEngines();

async function loadedStore() {
  const engine = installed();
  const work = countDatabaseWork(engine.ctx.db);
  await engine.ctx.items.putMany([makeItem('a', { title: 'first' }), makeItem('b')]);
  const items = useItemsStore();
  await items.reload();
  work.reset();
  return { engine, work, items };
}

describe('the stores after a write', () => {
  it('patch from the rows the write carried, with no read of their own', async () => {
    const { work, items } = await loadedStore();
    await items.update('a', { title: 'renamed' });
    await vi.waitFor(() => expect(items.byId.get('a')?.title).toBe('renamed'));
    // The write and the operation's read-back of its row; nothing after them.
    expect(work.transactions.map((entry) => entry.mode)).toEqual(['readwrite']);
  });

  it('keep their own copy of a row, whatever the writer does with its object afterwards', async () => {
    const { items } = await loadedStore();
    const made = await items.create({ title: 'Buy bread' });
    await vi.waitFor(() => expect(items.byId.get(made.id)?.title).toBe('Buy bread'));
    made.title = 'changed by the caller';
    expect(items.byId.get(made.id)?.title).toBe('Buy bread');
  });

  it('read the rows a notice names without carrying them', async () => {
    const { engine, items } = await loadedStore();
    await items.update('a', { title: 'by the bus' });
    await engine.ctx.items.put(makeItem('a', { title: 'written beside the bus' }));
    engine.bus.notifyChange({
      tables: new Set(['items']),
      ids: new Map([['items', new Set(['a'])]]),
      source: 'remote',
      reset: false,
    });
    await vi.waitFor(() => expect(items.byId.get('a')?.title).toBe('written beside the bus'));
  });

  it('read a row again after a deletion in the same write', async () => {
    const { engine, items } = await loadedStore();
    await engine.bus.dispatch({
      kind: 'item.remove',
      payload: { id: 'b' },
      inverse: { kind: 'item.put', payload: makeItem('b') },
    });
    await vi.waitFor(() => expect(items.byId.has('b')).toBe(false));
    expect(items.byId.get('a')?.title).toBe('first');
  });
});
