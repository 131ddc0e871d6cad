import { describe, expect, it } from 'vitest';
import { orderKeyBetween } from '../kernel/orderKeys';
import { countDatabaseWork } from '../testing/fixtures/databaseWork';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import type { Item } from '../model/records';
import { appendedOrder, nextSiblingOrderAbove, warmLoosePlacement } from './itemPlacement';
import { completeItem, createItem, updateItem } from './items';
import { removeRecord, restoreDeleted } from './recovery';
import type { TestEngine } from '../testing/fixtures/engines';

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

/** What the scan of the whole table gives: the key after the greatest key of a live loose item. */
async function scannedLooseKey(engine: TestEngine): Promise<string> {
  let last: string | null = null;
  for (const row of await engine.ctx.db.items.toArray()) {
    const loose = !row.projectId && !row.areaId && !row.parentId && !row.deletedAt;
    if (loose && (last === null || row.order > last)) last = row.order;
  }
  return orderKeyBetween(last, null);
}

/** 200 loose items under a project of 600, whose keys run far above the loose ones. */
async function longProjectDatabase(engine: TestEngine = engines()) {
  const project = keys(600);
  const rows: Item[] = [
    ...keys(200).map((key, index) => makeItem(`loose${index}`, { order: key })),
    ...project.map((key, index) => makeItem(`big${index}`, { order: key, projectId: 'big' })),
  ];
  await engine.ctx.items.putMany(rows);
  return { engine, project };
}

/** A raw write into the database, as another page's write whose notice has not come yet. */
async function putUnannounced(name: string, row: Item): Promise<void> {
  const open = indexedDB.open(name);
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  await new Promise<void>((resolve, reject) => {
    const transaction = db.transaction('items', 'readwrite');
    transaction.objectStore('items').put(row);
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
  });
  db.close();
}

describe('placing loose items beside a longer list', () => {
  it('reads no rows of the other lists once the first add has read the top', async () => {
    const engine = engines();
    const work = countDatabaseWork(engine.ctx.db);
    await longProjectDatabase(engine);
    await createItem(engine, { title: 'first' });
    work.reset();
    const added: string[] = [];
    for (const title of ['second', 'third', 'fourth'])
      added.push((await createItem(engine, { title })).order);
    const after = keys(204).slice(201);
    expect(added).toEqual(after);
    expect(work.rowsRead.get('items') ?? 0).toBeLessThan(12);
  });

  it('reads the top ahead, so that even the first add reads no rows of the other lists', async () => {
    const engine = engines();
    const work = countDatabaseWork(engine.ctx.db);
    await longProjectDatabase(engine);
    await warmLoosePlacement(engine.ctx);
    // Written after the read ahead, and so checked at the add like any later write.
    await engine.ctx.items.put(makeItem('late', { order: keys(201)[200]! }));
    const expected = await scannedLooseKey(engine);
    work.reset();
    expect((await createItem(engine, { title: 'first' })).order).toBe(expected);
    expect(work.rowsRead.get('items') ?? 0).toBeLessThan(12);
  });

  it('keeps the top a placement read while the read ahead ran', async () => {
    const { engine } = await longProjectDatabase();
    const [, first] = await Promise.all([
      warmLoosePlacement(engine.ctx),
      createItem(engine, { title: 'first' }),
    ]);
    expect(first.order).toBe(keys(201)[200]);
    expect((await createItem(engine, { title: 'second' })).order).toBe(keys(202)[201]);
  });

  it.each<[string, (engine: TestEngine) => Promise<unknown>]>([
    ['the last loose item completed', (engine) => completeItem(engine, 'loose199')],
    ['the last loose item deleted', (engine) => removeRecord(engine, 'items', 'loose199')],
    [
      'the last loose item deleted and restored',
      async (engine) => {
        await removeRecord(engine, 'items', 'loose199');
        await restoreDeleted(engine, 'items', 'loose199');
      },
    ],
    [
      'the last loose item moved into the project',
      (engine) => updateItem(engine, 'loose199', { projectId: 'big' }),
    ],
    ['a project item moved out of its project', (engine) => updateItem(engine, 'big10', { projectId: null })],
    [
      'a project item written loose with its key',
      (engine) => engine.ctx.items.put(makeItem('big599', { order: keys(600)[599]! })),
    ],
    [
      'a bulk write of rows',
      (engine) => engine.ctx.items.putMany(keys(80).map((key, i) => makeItem(`bulk${i}`, { order: key }))),
    ],
    [
      'another page adding a loose item',
      async (engine) => {
        const other = engines({ dbName: engine.ctx.db.name });
        await createItem(other, { title: 'from the other page' });
      },
    ],
    [
      'another page writing a loose item far above',
      (engine) =>
        engines({ dbName: engine.ctx.db.name }).ctx.items.put(makeItem('pulled', { order: keys(600)[599]! })),
    ],
    [
      'another page moving a project item out, keeping its key',
      (engine) => engines({ dbName: engine.ctx.db.name }).ctx.db.items.update('big599', { projectId: null }),
    ],
  ])('appends after the scan of the table after %s', async (_, change) => {
    const { engine } = await longProjectDatabase();
    await createItem(engine, { title: 'before' });
    await change(engine);
    const expected = await scannedLooseKey(engine);
    expect((await createItem(engine, { title: 'after' })).order).toBe(expected);
  });

  it('walks again when another page wrote the next key before its notice came', async () => {
    const { engine } = await longProjectDatabase();
    const first = await createItem(engine, { title: 'first' });
    const next = orderKeyBetween(first.order, null);
    await putUnannounced(engine.ctx.db.name, makeItem('elsewhere', { order: next }));
    await putUnannounced(engine.ctx.db.name, makeItem('elsewhere2', { order: orderKeyBetween(next, null) }));
    const expected = await scannedLooseKey(engine);
    expect((await createItem(engine, { title: 'second' })).order).toBe(expected);
  });

  it('gives loose creations written in one transaction distinct keys in their order', async () => {
    const { engine } = await longProjectDatabase();
    await createItem(engine, { title: 'warm' });
    const rows = await Promise.all(['one', 'two', 'three'].map((title) => createItem(engine, { title })));
    expect(rows.map((row) => row.order)).toEqual(keys(204).slice(201));
  });

  it('keeps the key sequence when a transaction that placed items aborts', async () => {
    const { engine } = await longProjectDatabase();
    await createItem(engine, { title: 'warm' });
    const one = createItem(engine, { title: 'one' });
    const two = createItem(engine, { title: 'two' });
    const failing = engine.bus.dispatch({
      kind: 'nothing.put',
      payload: {},
      inverse: { kind: 'nothing.put', payload: {} },
    });
    await expect(failing).rejects.toThrow('Registry');
    expect([(await one).order, (await two).order]).toEqual(keys(203).slice(201));
  });
});
