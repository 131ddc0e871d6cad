import { itemWriter, useItemsStore } from '@core';
import { makeItem, useStoreEngines } from '@core/testing';
import { describe, expect, it } from 'vitest';
import { itemListOps, type ItemListOps } from './itemListOps';
import { useOwnListOps } from './useOwnListOps';

const storeEngine = useStoreEngines();

async function opsOver(
  kind: 'store' | 'scope',
): Promise<{ ops: ItemListOps; read: (id: string) => Promise<unknown> }> {
  const engine = storeEngine();
  await engine.ctx.items.putMany([makeItem('a', { order: 'B' }), makeItem('b', { order: 'D' })]);
  const items = useItemsStore();
  await items.reload();
  const ops =
    kind === 'store'
      ? useOwnListOps()
      : itemListOps(itemWriter(engine), (id) => items.items.find((item) => item.id === id));
  return { ops, read: (id) => engine.ctx.items.get(id) };
}

describe.each(['store', 'scope'] as const)('%s operations', (kind) => {
  it('groups writes of one transaction into one undo step and tracks the history order', async () => {
    const { ops, read } = await opsOver(kind);
    const start = ops.historyOrder();
    const transactionId = ops.transaction();
    await ops.schedule('a', '2026-05-01', { transactionId });
    await ops.update('b', { priority: 'high' }, { transactionId });
    expect(ops.historyOrder()).not.toBe(start);
    await ops.undo();
    expect(await read('a')).not.toHaveProperty('scheduledFor', '2026-05-01');
    expect(await read('b')).not.toHaveProperty('priority', 'high');
    expect(ops.historyOrder()).toBe(start);
    await ops.redo();
    expect(await read('b')).toHaveProperty('priority', 'high');
  });

  it('completes, parks and removes', async () => {
    const { ops, read } = await opsOver(kind);
    await ops.complete('a');
    await ops.setSomeday('b', true);
    expect(await read('a')).toHaveProperty('completedAt');
    expect(await read('b')).toMatchObject({ someday: true });
    await ops.remove('b');
    expect(await read('b')).toHaveProperty('deletedAt');
  });

  it('finds rows by id', async () => {
    const { ops } = await opsOver(kind);
    expect(ops.byId('a')?.id).toBe('a');
    expect(ops.byId('zz')).toBeUndefined();
  });
});
