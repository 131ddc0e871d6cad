import { describe, expect, it } from 'vitest';
import type { AppEngine } from '../engine/engine';
import { countDatabaseWork, type DatabaseWork } from '../testing/fixtures/databaseWork';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeArea, makeItem, makeProject } from '../testing/fixtures/rows';
import { changeProjectWorkflow } from './containers';
import { completeItem, createItem, scheduleItem, updateItem } from './items';
import { removeRecords, restoreDeleted } from './recovery';

const engines = useTestEngines();

/** A test engine whose database work is counted from its first open. */
function countedEngine(): { engine: AppEngine; work: DatabaseWork } {
  const engine = engines();
  return { engine, work: countDatabaseWork(engine.ctx.db) };
}

const writes = (work: DatabaseWork) => work.transactions.filter((entry) => entry.mode === 'readwrite');

describe('one transaction per command', () => {
  it.each([
    ['an update', (engine: AppEngine) => updateItem(engine, 'a', { title: 'renamed' })],
    ['a new day', (engine: AppEngine) => scheduleItem(engine, 'a', '2026-05-01')],
    ['a completion', (engine: AppEngine) => completeItem(engine, 'a')],
    ['a creation in the inbox', (engine: AppEngine) => createItem(engine, { title: 'new' })],
  ])('%s reads, writes, logs and records its activity in one transaction', async (_name, run) => {
    const { engine, work } = countedEngine();
    await engine.ctx.items.put(makeItem('a', { title: 'first' }));
    work.reset();

    await run(engine);

    expect(writes(work)).toHaveLength(1);
    expect(writes(work)[0]!.tables).toEqual(
      expect.arrayContaining(['items', 'actions', 'activity', 'syncOutbox']),
    );
    // Nothing is read before the write's own transaction: a read-back after it is all that may follow.
    expect(work.transactions.indexOf(writes(work)[0]!)).toBe(0);
    expect(work.transactions.length).toBeLessThanOrEqual(2);
    expect(await engine.ctx.db.activity.count()).toBe(1);
  });

  it('undoes and redoes a command in one transaction each', async () => {
    const { engine, work } = countedEngine();
    await engine.ctx.items.put(makeItem('a'));
    await updateItem(engine, 'a', { title: 'renamed' });
    work.reset();
    await engine.bus.undo();
    expect(writes(work)).toHaveLength(1);
    work.reset();
    await engine.bus.redo();
    expect(writes(work)).toHaveLength(1);
    expect((await engine.ctx.items.get('a'))?.title).toBe('renamed');
  });

  it('deletes a subtree of 300 rows in one transaction and restores it in one write', async () => {
    const { engine, work } = countedEngine();
    await engine.ctx.areas.put(makeArea('home'));
    await engine.ctx.projects.put(makeProject('p', { areaId: 'home' }));
    await engine.ctx.items.putMany(
      Array.from({ length: 300 }, (_, index) => makeItem(`i${index}`, { projectId: 'p', areaId: 'home' })),
    );
    work.reset();
    await removeRecords(engine, [{ table: 'areas', id: 'home' }]);
    expect(writes(work)).toHaveLength(1);
    expect(await engine.ctx.db.items.filter((item) => typeof item.deletedAt === 'string').count()).toBe(300);
    work.reset();
    await restoreDeleted(engine, 'areas', 'home');
    expect(writes(work)).toHaveLength(1);
    expect(await engine.ctx.db.items.filter((item) => typeof item.deletedAt === 'string').count()).toBe(0);
  });

  it('leaves nothing written when the build fails after reading', async () => {
    const { engine, work } = countedEngine();
    await engine.ctx.items.put(makeItem('a'));
    work.reset();
    await expect(updateItem(engine, 'missing', { title: 'x' })).rejects.toThrow(
      'updateItem: no item missing',
    );
    expect(await engine.ctx.db.actions.count()).toBe(0);
    expect(engine.bus.canUndo).toBe(false);
  });

  it('writes commands started together in one transaction, tells the listeners once, and fails one alone', async () => {
    const { engine, work } = countedEngine();
    await engine.ctx.items.putMany(['a', 'b', 'c'].map((id) => makeItem(id, { title: id })));
    work.reset();
    const notices: ReadonlySet<string>[] = [];
    engine.bus.onChange((notice) => notices.push(notice.ids.get('items') ?? new Set()));
    const transactionId = engine.ctx.ids.next();
    const results = await Promise.allSettled(
      ['a', 'missing', 'b', 'c'].map((id) => updateItem(engine, id, { title: `${id}!` }, { transactionId })),
    );
    expect(results.map((result) => result.status)).toEqual([
      'fulfilled',
      'rejected',
      'fulfilled',
      'fulfilled',
    ]);
    expect((await engine.ctx.db.items.orderBy(':id').toArray()).map((row) => row.title)).toEqual([
      'a!',
      'b!',
      'c!',
    ]);
    // The shared transaction failed on the missing row and left nothing; each was then written alone.
    expect(writes(work)).toHaveLength(5);
    expect(await engine.ctx.db.actions.count()).toBe(3);
    work.reset();
    notices.length = 0;
    await Promise.all(
      ['a', 'b', 'c'].map((id) => updateItem(engine, id, { title: `${id}?` }, { transactionId })),
    );
    expect(writes(work)).toHaveLength(1);
    expect(notices.map((ids) => [...ids].sort())).toEqual([['a', 'b', 'c']]);
    work.reset();
    await engine.bus.undo();
    expect(writes(work)).toHaveLength(1);
    expect((await engine.ctx.db.items.orderBy(':id').toArray()).map((row) => row.title)).toEqual([
      'a',
      'b',
      'c',
    ]);
  });

  it('keeps a write queued between two dispatches between them', async () => {
    const { engine } = countedEngine();
    await engine.ctx.items.put(makeItem('a', { title: 'first' }));
    const seen: string[] = [];
    const first = updateItem(engine, 'a', { title: 'second' });
    const between = engine.ctx.runMutation(async () => {
      seen.push((await engine.ctx.items.get('a'))?.title ?? '');
    });
    const last = updateItem(engine, 'a', { title: 'third' });
    await Promise.all([first, between, last]);
    expect(seen).toEqual(['second']);
    expect((await engine.ctx.items.get('a'))?.title).toBe('third');
  });

  it('moves the items of a project to another workflow in one transaction', async () => {
    const { engine, work } = countedEngine();
    await engine.ctx.projects.put(makeProject('p'));
    await engine.ctx.items.putMany(
      Array.from({ length: 50 }, (_, index) => makeItem(`i${index}`, { projectId: 'p', state: 'todo' })),
    );
    work.reset();
    await changeProjectWorkflow(engine, 'p', 'linear', { todo: 'backlog' });
    // The project's own update, then every item's.
    expect(writes(work)).toHaveLength(2);
    expect(new Set((await engine.ctx.items.byProject('p')).map((item) => item.state))).toEqual(
      new Set(['backlog']),
    );
  });

  it('completes rows started together in one transaction, once each, and undoes them in one step', async () => {
    const { engine, work } = countedEngine();
    await engine.ctx.items.putMany(['a', 'b', 'c'].map((id) => makeItem(id)));
    work.reset();
    const transactionId = engine.ctx.ids.next();
    await Promise.all(['a', 'c'].map((id) => completeItem(engine, id, undefined, { transactionId })));
    expect(writes(work)).toHaveLength(1);
    expect(await engine.ctx.db.actions.count()).toBe(2);
    await engine.bus.undo();
    const rows = await engine.ctx.db.items.orderBy(':id').toArray();
    expect(rows.map((row) => row.completedAt ?? null)).toEqual([null, null, null]);
  });

  it('fails a whole batch whose transaction committed early, writing none of it twice', async () => {
    const { engine } = countedEngine();
    await engine.ctx.items.put(makeItem('a', { title: 'first' }));
    const notices: boolean[] = [];
    engine.bus.onChange((notice) => notices.push(notice.reset));
    const put = (title: string) => ({
      kind: 'item.put',
      payload: makeItem('a', { title }),
      inverse: { kind: 'item.put', payload: makeItem('a', { title: 'first' }) },
    });
    const results = await Promise.allSettled([
      engine.bus.dispatch(put('second')),
      // Waiting on a timer inside the transaction lets it commit under the batch.
      engine.bus.dispatchPrepared(async () => {
        await new Promise((resolve) => setTimeout(resolve, 20));
        return put('third');
      }),
    ]);
    expect(results.map((result) => result.status)).toEqual(['rejected', 'rejected']);
    expect(await engine.ctx.db.actions.count()).toBeLessThanOrEqual(1);
    expect(engine.bus.canUndo).toBe(false);
    expect(notices).toEqual([true]);
  });
});
