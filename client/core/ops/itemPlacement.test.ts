import { describe, expect, it } from 'vitest';
import { orderKeyBetween } from '../kernel/orderKeys';
import { countDatabaseWork } from '../testing/fixtures/databaseWork';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import type { Item } from '../model/records';
import { appendedOrder, nextSiblingOrderAbove } from './itemPlacement';

const engines = useTestEngines();

/** `count` order keys, ascending from "V". */
function keys(count: number): string[] {
  const made: string[] = [];
  for (let index = 0; index < count; index += 1) made.push(orderKeyBetween(made.at(-1) ?? null, null));
  return made;
}

/** 600 loose items (no project, area or parent) and 600 in a project, their keys interleaved. */
async function crowdedDatabase() {
  const engine = engines();
  const work = countDatabaseWork(engine.ctx.db);
  const order = keys(1200);
  const rows: Item[] = order.map((key, index) =>
    index % 2 === 0
      ? makeItem(`loose${index}`, { order: key })
      : makeItem(`p${index}`, { order: key, projectId: 'p' }),
  );
  rows.push(
    makeItem('gone', { order: orderKeyBetween(order.at(-1)!, null), deletedAt: '2025-01-01T09:00:00.000Z' }),
  );
  await engine.ctx.items.putMany(rows);
  work.reset();
  return { engine, work, order };
}

describe('placing a loose item', () => {
  it('appends after the last live loose item, reading a few rows instead of the table', async () => {
    const { engine, work, order } = await crowdedDatabase();
    const key = await appendedOrder(engine.ctx, { projectId: null, areaId: null, parentId: null });
    expect(key).toBe(orderKeyBetween(order[1198]!, null));
    expect(work.rowsRead.get('items') ?? 0).toBeLessThan(10);
  });

  it('finds the next loose key above a key by walking up the order index', async () => {
    const { engine, work, order } = await crowdedDatabase();
    const next = await nextSiblingOrderAbove(engine.ctx, {}, order[100]!, 'loose102');
    expect(next).toBe(order[104]);
    expect(work.rowsRead.get('items') ?? 0).toBeLessThan(10);
  });

  it('still reads a project list through its index', async () => {
    const { engine } = await crowdedDatabase();
    expect(await appendedOrder(engine.ctx, { projectId: 'p' })).toBe(
      orderKeyBetween(keys(1200)[1199]!, null),
    );
    expect(await appendedOrder(engine.ctx, { projectId: 'empty' })).toBe('V');
  });
});
