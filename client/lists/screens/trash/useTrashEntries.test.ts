import { afterEach, describe, expect, it, vi } from 'vitest';
import { effectScope } from 'vue';
import { readDeletedRows, removeRecord, setEngine, type AppEngine } from '@core';
import {
  clearInstalledEngine,
  makeComment,
  makeHeading,
  makeItem,
  makeProject,
  useTestEngines,
  type TestEngine,
} from '@core/testing';
import { buildTrashEntries, trashEntryTarget } from './trashEntries';
import { TRASH_PAGE, useTrashEntries, type TrashEntries } from './useTrashEntries';

const engines = useTestEngines();
const UNTITLED = 'untitled-text';
const scopes: ReturnType<typeof effectScope>[] = [];

afterEach(() => {
  for (const scope of scopes.splice(0)) scope.stop();
  clearInstalledEngine();
  vi.restoreAllMocks();
});

function installed(): TestEngine {
  const engine = engines();
  setEngine(engine);
  return engine;
}

function mountTrash(): { trash: TrashEntries; scope: ReturnType<typeof effectScope> } {
  const scope = effectScope();
  scopes.push(scope);
  const trash = scope.run(() => useTrashEntries(() => UNTITLED)) as TrashEntries;
  return { trash, scope };
}

async function settled(trash: TrashEntries, check: () => boolean = () => true) {
  await vi.waitFor(() => {
    expect(trash.loaded.value).toBe(true);
    expect(check()).toBe(true);
  });
}

async function seedProject(engine: AppEngine, id: string, tasks: number, subtasksOfFirst = 0) {
  await engine.ctx.projects.put(makeProject(id, { name: `  Project ${id}  ` }));
  for (let index = 0; index < tasks; index += 1)
    await engine.ctx.items.put(makeItem(`${id}-t${index}`, { projectId: id }));
  for (let index = 0; index < subtasksOfFirst; index += 1)
    await engine.ctx.items.put(makeItem(`${id}-s${index}`, { projectId: id, parentId: `${id}-t0` }));
}

describe('trash entries over a real engine', () => {
  it.each([
    ['a project with its tasks and sub-tasks', 'projects', 'p1', 'Project p1', 12],
    ['a task with its sub-tasks', 'items', 'p1-t0', 'p1-t0', 3],
  ] as const)('%s is one entry led by its owner', async (_case, table, id, title, alsoItems) => {
    const engine = installed();
    await seedProject(engine, 'p1', 9, 3);
    await removeRecord(engine, table, id);
    const { trash } = mountTrash();
    await settled(trash);
    expect(trash.entries.value).toEqual([
      expect.objectContaining({ key: `${table}:${id}`, table, id, title, alsoItems }),
    ]);
  });

  it('lists a heading deleted with its items as the heading, pointing at its project', async () => {
    const engine = installed();
    await engine.ctx.projects.put(makeProject('p1'));
    await engine.ctx.headings.put(makeHeading('h1', 'p1', { title: 'Phase one' }));
    for (const id of ['a', 'b'])
      await engine.ctx.items.put(makeItem(id, { projectId: 'p1', headingId: 'h1' }));
    // Headings own their items through headingId only; the delete is one group written as one command.
    const deletedAt = engine.clock.nowIso();
    for (const [table, row] of [
      ['headings', await engine.ctx.headings.get('h1')],
      ['items', await engine.ctx.items.get('a')],
      ['items', await engine.ctx.items.get('b')],
    ] as const)
      await engine.ctx.db.table(table).put({ ...row, deletedAt, deletionGroup: 'g-heading' });
    const entries = buildTrashEntries(await readDeletedRows(engine, TRASH_PAGE), UNTITLED);
    expect(entries).toEqual([
      expect.objectContaining({ key: 'headings:h1', title: 'Phase one', alsoItems: 2 }),
    ]);
    expect(trashEntryTarget(entries[0]!)).toEqual({ kind: 'project', id: 'p1' });
  });

  it('lists a lone comment as untitled, opening its item once restored', async () => {
    const engine = installed();
    await engine.ctx.items.put(makeItem('i1'));
    await engine.ctx.comments.put(makeComment('c1', 'i1', { deletedAt: engine.clock.nowIso() }));
    const { trash } = mountTrash();
    await settled(trash);
    const [entry] = trash.entries.value;
    expect(entry).toMatchObject({ table: 'comments', title: UNTITLED, itemId: 'i1', alsoItems: 0 });
    expect(await trash.restore(entry!)).toBe(true);
    expect((await engine.ctx.comments.get('c1'))?.deletedAt).toBeUndefined();
    expect(trashEntryTarget(entry!)).toEqual({ kind: 'item', id: 'i1' });
    await settled(trash, () => trash.entries.value.length === 0);
  });

  it('offers more when a table holds more than a page, and more adds no entry for one big group', async () => {
    const engine = installed();
    await seedProject(engine, 'p1', 60);
    await removeRecord(engine, 'projects', 'p1');
    const { trash } = mountTrash();
    await settled(trash);
    expect(trash.hasMore.value).toBe(true);
    expect(trash.entries.value).toEqual([expect.objectContaining({ id: 'p1', alsoItems: 60 })]);
    await trash.showMore();
    expect(trash.hasMore.value).toBe(false);
    expect(trash.entries.value.map((entry) => entry.key)).toEqual(['projects:p1']);
  });

  it('restores a task with the project deleted after it, leaving the project’s other tasks deleted', async () => {
    const engine = installed();
    await seedProject(engine, 'p1', 3);
    await removeRecord(engine, 'items', 'p1-t0');
    engine.clock.advance(60_000);
    await removeRecord(engine, 'projects', 'p1');
    const { trash } = mountTrash();
    await settled(trash, () => trash.entries.value.length === 2);
    expect(trash.entries.value.map((entry) => [entry.key, entry.alsoItems])).toEqual([
      ['projects:p1', 2],
      ['items:p1-t0', 0],
    ]);
    expect(await trash.restore(trash.entries.value[1]!)).toBe(true);
    expect((await engine.ctx.projects.get('p1'))?.deletedAt).toBeUndefined();
    expect((await engine.ctx.items.get('p1-t0'))?.deletedAt).toBeUndefined();
    expect((await engine.ctx.items.get('p1-t1'))?.deletedAt).toBeTruthy();
  });

  it('fails a restore whose owner is gone for good, keeping the entry and clearing busy', async () => {
    const engine = installed();
    await engine.ctx.items.put(makeItem('orphan', { projectId: 'gone', deletedAt: engine.clock.nowIso() }));
    const { trash } = mountTrash();
    await settled(trash);
    expect(await trash.restore(trash.entries.value[0]!)).toBe(false);
    expect(trash.failed.value).toBe(true);
    expect(trash.busy.value).toBe(false);
    expect(trash.entries.value.map((entry) => entry.id)).toEqual(['orphan']);
    await trash.load();
    expect(trash.failed.value).toBe(false);
  });

  it('refuses a second restore while one runs', async () => {
    const engine = installed();
    for (const id of ['a', 'b'])
      await engine.ctx.items.put(makeItem(id, { deletedAt: engine.clock.nowIso() }));
    const { trash } = mountTrash();
    await settled(trash, () => trash.entries.value.length === 2);
    const first = trash.restore(trash.entries.value[0]!);
    expect(trash.busy.value).toBe(true);
    expect(await trash.restore(trash.entries.value[1]!)).toBe(false);
    expect(await first).toBe(true);
  });

  it('shows a delete made elsewhere without any action, and nothing once the scope ends', async () => {
    const engine = installed();
    await engine.ctx.items.put(makeItem('elsewhere'));
    await engine.ctx.items.put(makeItem('later'));
    const { trash, scope } = mountTrash();
    await settled(trash);
    expect(trash.entries.value).toEqual([]);
    await removeRecord(engine, 'items', 'elsewhere');
    await settled(trash, () => trash.entries.value.length === 1);
    scope.stop();
    await removeRecord(engine, 'items', 'later');
    await trash.load();
    expect(trash.entries.value.map((entry) => entry.id)).toEqual(['elsewhere']);
  });

  it('shows its entries while changes keep coming faster than a read', async () => {
    const engine = installed();
    await engine.ctx.items.put(makeItem('gone', { deletedAt: engine.clock.nowIso() }));
    const { db } = engine.ctx;
    const transaction = db.transaction.bind(db) as unknown as (...args: unknown[]) => Promise<unknown>;
    // Every read waits a little; a change arrives before each one has ended.
    vi.spyOn(db, 'transaction').mockImplementation((async (...args: unknown[]) => {
      await new Promise((resolve) => setTimeout(resolve, 20));
      return transaction(...args);
    }) as unknown as typeof db.transaction);
    const { trash } = mountTrash();
    const stream = setInterval(() => engine.bus.notifyChange(), 5);
    try {
      await vi.waitFor(() => expect(trash.entries.value).toEqual([expect.objectContaining({ id: 'gone' })]), {
        timeout: 10_000,
      });
    } finally {
      clearInterval(stream);
    }
  });

  it('applies only the newest of overlapping loads', async () => {
    const engine = installed();
    await engine.ctx.items.put(makeItem('old', { deletedAt: engine.clock.nowIso() }));
    const { trash } = mountTrash();
    await settled(trash);
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    let calls = 0;
    const { db } = engine.ctx;
    const transaction = db.transaction.bind(db) as unknown as (...args: unknown[]) => Promise<unknown>;
    const heldTransaction = async (...args: unknown[]) => {
      calls += 1;
      await held;
      return transaction(...args);
    };
    vi.spyOn(db, 'transaction').mockImplementationOnce(heldTransaction as unknown as typeof db.transaction);
    const slow = trash.load();
    await engine.ctx.items.put(makeItem('new', { deletedAt: engine.clock.nowIso() }));
    await trash.load();
    expect(trash.entries.value.map((entry) => entry.id).sort()).toEqual(['new', 'old']);
    await engine.ctx.items.delete('new');
    release();
    await slow;
    expect(calls).toBe(1);
    expect(trash.entries.value.map((entry) => entry.id).sort()).toEqual(['new', 'old']);
  });
});
