import { describe, expect, it, vi } from 'vitest';
import type { AppEngine } from '../engine/engine';
import type { Item, Project } from '../model/records';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import { makeArea, makeHeading, makeItem, makeProject } from '../testing/fixtures/rows';
import {
  changeProjectWorkflow,
  completeProject,
  convertHeadingToProject,
  createArea,
  createHeading,
  createProject,
  migrateLegacyWorkflows,
  moveArea,
  moveHeading,
  moveProject,
  removeArea,
  removeHeadingKeepingItems,
  removeHeadingWithItems,
  removeProject,
  reorderProject,
  setItemHeading,
  setProjectArea,
  uncompleteProject,
  updateArea,
  updateHeading,
  updateProject,
} from './containers';

const engine = useTestEngines();

async function project(made: AppEngine, id: string): Promise<Project> {
  return (await made.ctx.projects.get(id)) as Project;
}

async function item(made: AppEngine, id: string): Promise<Item> {
  return (await made.ctx.items.get(id)) as Item;
}

/** Area a1 holds p1 > p2 > p3; area a2 holds q1. */
async function projectTree(made: TestEngine): Promise<void> {
  await made.ctx.areas.putMany([makeArea('a1'), makeArea('a2')]);
  await made.ctx.projects.putMany([
    makeProject('p1', { areaId: 'a1', order: 'V' }),
    makeProject('p2', { areaId: 'a1', parentId: 'p1' }),
    makeProject('p3', { areaId: 'a1', parentId: 'p2' }),
    makeProject('q1', { areaId: 'a2', order: 'k' }),
  ]);
}

describe('projects', () => {
  it('creates a trimmed project appended after its siblings of the same parent and area', async () => {
    const made = engine();
    await made.ctx.projects.putMany([
      makeProject('same', { order: 'a' }),
      makeProject('other-area', { areaId: 'a9', order: 'x' }),
    ]);
    const row = await createProject(made, { name: '  Launch  ' });
    expect(row).toMatchObject({ name: 'Launch', areaId: null, parentId: null, workflowId: 'simple' });
    expect(row.order > 'a' && row.order < 'x').toBe(true);
    await made.bus.undo();
    expect((await project(made, row.id)).deletedAt).toBeTruthy();
  });

  it('creates a project off the undo stack when asked', async () => {
    const made = engine();
    const row = await createProject(made, { name: 'Imported' }, { undoable: false });
    expect(made.bus.canUndo).toBe(false);
    expect((await project(made, row.id)).name).toBe('Imported');
  });

  it.each<[string, string | null, string]>([
    ['under one of its own sub-projects', 'p3', 'moveProject: would create a cycle p1'],
    ['under itself', 'p1', 'moveProject: would create a cycle p1'],
  ])('moving a project %s fails and writes nothing', async (_name, parentId, message) => {
    const made = engine();
    await projectTree(made);
    await expect(moveProject(made, 'p1', parentId)).rejects.toThrow(new Error(message));
    expect(await made.ctx.db.actions.count()).toBe(0);
  });

  it('moving a project to the top level keeps its area', async () => {
    const made = engine();
    await projectTree(made);
    const moved = await moveProject(made, 'p2', null);
    expect(moved).toMatchObject({ parentId: null, areaId: 'a1' });
    expect((await project(made, 'p3')).areaId).toBe('a1');
  });

  it('moving into a project of another area carries the area down, each project its own undo step', async () => {
    const made = engine();
    await projectTree(made);
    await moveProject(made, 'p2', 'q1');
    expect([(await project(made, 'p2')).areaId, (await project(made, 'p3')).areaId]).toEqual(['a2', 'a2']);
    expect((await project(made, 'p2')).parentId).toBe('q1');
    await made.bus.undo();
    expect([(await project(made, 'p2')).areaId, (await project(made, 'p3')).areaId]).toEqual(['a2', 'a1']);
    await made.bus.undo();
    expect(await project(made, 'p2')).toMatchObject({ areaId: 'a1', parentId: 'p1' });
  });

  it('setProjectArea puts the project at the top level of the area with its sub-projects', async () => {
    const made = engine();
    await projectTree(made);
    await setProjectArea(made, 'p2', 'a2');
    expect(await project(made, 'p2')).toMatchObject({ areaId: 'a2', parentId: null });
    expect((await project(made, 'p3')).areaId).toBe('a2');
  });

  it('reorders between two keys, and after `before` when the keys are out of order', async () => {
    const made = engine();
    await made.ctx.projects.put(makeProject('p'));
    expect((await reorderProject(made, 'p', 'a', 'c')).order).toBe('b');
    const after = (await reorderProject(made, 'p', 'c', 'a')).order;
    expect(after > 'c').toBe(true);
  });

  it('completes with the engine time and uncompletes by clearing it', async () => {
    const made = engine();
    await made.ctx.projects.put(makeProject('p'));
    expect((await completeProject(made, 'p')).completedAt).toBe(made.clock.nowIso());
    await uncompleteProject(made, 'p');
    expect((await project(made, 'p')).completedAt).toBeUndefined();
  });

  it('moving from linear to simple with an empty map keeps todo and done and turns the rest into todo', async () => {
    const made = engine();
    await made.ctx.projects.put(makeProject('p', { workflowId: 'linear' }));
    const states = ['backlog', 'todo', 'progress', 'review', 'done'];
    await made.ctx.items.putMany(
      states.map((state, index) =>
        makeItem(state, {
          projectId: 'p',
          state,
          order: `a${index + 1}`,
          ...(state === 'done' ? { completedAt: '2025-01-01T09:00:00.000Z' } : {}),
          ...(state === 'review' ? { parentId: 'todo' } : {}),
        }),
      ),
    );
    await changeProjectWorkflow(made, 'p', 'simple');
    expect((await project(made, 'p')).workflowId).toBe('simple');
    const after = await Promise.all(states.map(async (id) => (await item(made, id)).state));
    expect(after).toEqual(['todo', 'todo', 'todo', 'todo', 'done']);
    // One command for the project and one per changed item.
    expect(await made.ctx.db.actions.count()).toBe(4);
  });

  it('maps states by the given map, into the new workflow only', async () => {
    const made = engine();
    await made.ctx.projects.put(makeProject('p'));
    await made.ctx.items.putMany([
      makeItem('mapped', { projectId: 'p', state: 'todo' }),
      makeItem('bad-map', { projectId: 'p', state: 'done' }),
    ]);
    await changeProjectWorkflow(made, 'p', 'linear', { todo: 'review', done: 'nowhere' });
    expect([(await item(made, 'mapped')).state, (await item(made, 'bad-map')).state]).toEqual([
      'review',
      'done',
    ]);
  });

  it('refuses an unregistered workflow before writing anything', async () => {
    const made = engine();
    await made.ctx.projects.put(makeProject('p'));
    await expect(changeProjectWorkflow(made, 'p', 'kanban')).rejects.toThrow(
      'Registry: no entry for id "kanban"',
    );
    expect(await made.ctx.db.actions.count()).toBe(0);
  });

  it('migrates a gtd project once: waiting becomes todo, and later starts do nothing', async () => {
    const made = engine();
    await made.ctx.projects.putMany([
      makeProject('gtd', { workflowId: 'gtd' }),
      makeProject('kanban', { workflowId: 'kanban' }),
      makeProject('fine', { workflowId: 'linear' }),
    ]);
    await made.ctx.items.putMany([
      makeItem('waiting', { projectId: 'gtd', state: 'waiting' }),
      makeItem('doing', { projectId: 'kanban', state: 'doing' }),
    ]);
    expect(await migrateLegacyWorkflows(made)).toBe(2);
    expect(await project(made, 'gtd')).toMatchObject({ workflowId: 'simple' });
    expect(await project(made, 'kanban')).toMatchObject({ workflowId: 'linear' });
    expect([(await item(made, 'waiting')).state, (await item(made, 'doing')).state]).toEqual([
      'todo',
      'progress',
    ]);
    expect(await migrateLegacyWorkflows(made)).toBe(0);
  });

  it('ends the migration silently at the first failure, leaving the rest for the next start', async () => {
    const made = engine();
    await made.ctx.projects.putMany([
      makeProject('first', { workflowId: 'things' }),
      makeProject('second', { workflowId: 'gtd' }),
    ]);
    vi.spyOn(made.bus, 'dispatchPrepared').mockRejectedValueOnce(new Error('disk full'));
    expect(await migrateLegacyWorkflows(made)).toBe(0);
    expect((await project(made, 'second')).workflowId).toBe('gtd');
    vi.restoreAllMocks();
    expect(await migrateLegacyWorkflows(made)).toBe(2);
  });

  it('migrates a project without a workflow to simple, giving unknown states the first state', async () => {
    const made = engine();
    const bare = makeProject('bare') as Partial<Project>;
    delete bare.workflowId;
    await made.ctx.projects.put(bare as Project);
    await made.ctx.items.put(makeItem('odd', { projectId: 'bare', state: 'whatever' }));
    expect(await migrateLegacyWorkflows(made)).toBe(1);
    expect((await item(made, 'odd')).state).toBe('todo');
  });

  it('soft-deletes a project with its subtree', async () => {
    const made = engine();
    await projectTree(made);
    await made.ctx.items.put(makeItem('i', { projectId: 'p3' }));
    const removed = await removeProject(made, 'p1');
    expect(removed.deletedAt).toBeTruthy();
    expect((await item(made, 'i')).deletionGroup).toBe(removed.deletionGroup);
    await expect(removeProject(made, 'p1')).rejects.toThrow(new Error('Record is unavailable'));
  });
});

describe('areas', () => {
  it('creates an area appended after the areas of its parent, colour and icon only when given', async () => {
    const made = engine();
    await made.ctx.areas.put(makeArea('top', { order: 'c' }));
    const row = await createArea(made, { name: ' Home ' });
    expect(row).toEqual({
      id: row.id,
      name: 'Home',
      parentId: null,
      order: row.order,
      createdAt: made.clock.nowIso(),
      updatedAt: made.clock.nowIso(),
    });
    expect(row.order > 'c').toBe(true);
    expect(
      await createArea(made, { name: 'Work', color: 'red', icon: 'briefcase', parentId: 'top' }),
    ).toMatchObject({
      color: 'red',
      icon: 'briefcase',
      parentId: 'top',
      order: 'V',
    });
  });

  it('refuses to move an area under its own sub-area and keeps projects in place on a move', async () => {
    const made = engine();
    await made.ctx.areas.putMany([makeArea('a'), makeArea('b', { parentId: 'a' }), makeArea('c')]);
    await made.ctx.projects.put(makeProject('p', { areaId: 'a' }));
    await expect(moveArea(made, 'a', 'b')).rejects.toThrow(new Error('moveArea: would create a cycle a'));
    await moveArea(made, 'a', 'c');
    expect((await made.ctx.areas.get('a'))?.parentId).toBe('c');
    expect((await project(made, 'p')).areaId).toBe('a');
  });

  it('soft-deletes an area with its projects', async () => {
    const made = engine();
    await projectTree(made);
    await removeArea(made, 'a1');
    expect((await project(made, 'p3')).deletedAt).toBeTruthy();
    expect((await project(made, 'q1')).deletedAt).toBeUndefined();
  });
});

describe('headings', () => {
  async function withHeadings(made: TestEngine): Promise<void> {
    await made.ctx.projects.put(makeProject('p'));
    await made.ctx.headings.putMany([
      makeHeading('h1', 'p', { order: 'a' }),
      makeHeading('h2', 'p', { order: 'c' }),
      makeHeading('h3', 'p', { order: 'e' }),
    ]);
  }

  async function headingOrder(made: AppEngine): Promise<string[]> {
    return (await made.ctx.headings.byProject('p')).map((heading) => heading.id);
  }

  it.each<[string, string | undefined, string[]]>([
    ['after the last heading', 'h3', ['h1', 'h2', 'h3', 'new']],
    ['with an afterId that does not exist', 'missing', ['h1', 'h2', 'h3', 'new']],
    ['without an afterId', undefined, ['h1', 'h2', 'h3', 'new']],
    ['after the first heading', 'h1', ['h1', 'new', 'h2', 'h3']],
  ])('creating a heading %s places it', async (_name, afterId, expected) => {
    const made = engine();
    await withHeadings(made);
    const created = await createHeading(made, { projectId: 'p', title: ' New ', afterId });
    expect(created.title).toBe('New');
    await made.ctx.headings.put({ ...created, id: 'new' });
    await made.ctx.db.headings.delete(created.id);
    expect(await headingOrder(made)).toEqual(expected);
  });

  it('creates a heading off the undo stack when asked', async () => {
    const made = engine();
    await withHeadings(made);
    await createHeading(made, { projectId: 'p', title: 'x' }, { undoable: false });
    expect(made.bus.canUndo).toBe(false);
  });

  it.each<[string, string, number, string[] | null]>([
    ['the first heading up by one gives null', 'h1', -1, null],
    ['the last heading down by one gives null', 'h3', 1, null],
    ['a missing heading gives null', 'nope', 1, null],
    ['the first heading down by one', 'h1', 1, ['h2', 'h1', 'h3']],
    ['the first heading to the end', 'h1', 2, ['h2', 'h3', 'h1']],
    ['the last heading to the front', 'h3', -2, ['h3', 'h1', 'h2']],
  ])('moveHeading: %s', async (_name, id, delta, expected) => {
    const made = engine();
    await withHeadings(made);
    const moved = await moveHeading(made, id, delta);
    if (expected === null) {
      expect(moved).toBeNull();
      expect(await made.ctx.db.actions.count()).toBe(0);
    } else {
      expect(await headingOrder(made)).toEqual(expected);
    }
  });

  it('renames with a trimmed title', async () => {
    const made = engine();
    await withHeadings(made);
    expect((await updateHeading(made, 'h1', { title: '  Later ' })).title).toBe('Later');
  });

  it('setItemHeading refuses a heading of another project with the typographic apostrophe', async () => {
    const made = engine();
    await withHeadings(made);
    await made.ctx.projects.put(makeProject('other'));
    await made.ctx.headings.put(makeHeading('elsewhere', 'other'));
    await made.ctx.items.put(makeItem('i', { projectId: 'p' }));
    await expect(setItemHeading(made, 'i', 'elsewhere')).rejects.toThrow(
      new Error('setItemHeading: the heading is not in the item\u2019s project i'),
    );
    await setItemHeading(made, 'i', 'h2', { order: 'k' });
    expect(await item(made, 'i')).toMatchObject({ headingId: 'h2', order: 'k' });
    await setItemHeading(made, 'i', null);
    expect((await item(made, 'i')).headingId).toBeNull();
  });

  async function headingWithItems(made: TestEngine): Promise<void> {
    await withHeadings(made);
    await made.ctx.items.putMany([
      makeItem('i1', { projectId: 'p', headingId: 'h2', order: 'a' }),
      makeItem('i2', { projectId: 'p', headingId: 'h2', order: 'b' }),
      makeItem('sub', { projectId: 'p', headingId: 'h2', parentId: 'i1', order: 'a' }),
      makeItem('other', { projectId: 'p', headingId: 'h1', order: 'c' }),
    ]);
  }

  it('removing a heading and keeping its items is undone in one step', async () => {
    const made = engine();
    await headingWithItems(made);
    await removeHeadingKeepingItems(made, 'h2');
    expect((await made.ctx.headings.get('h2'))?.deletedAt).toBeTruthy();
    expect([(await item(made, 'i1')).headingId, (await item(made, 'i2')).headingId]).toEqual([null, null]);
    expect((await item(made, 'i1')).deletedAt).toBeUndefined();
    await made.bus.undo();
    expect((await made.ctx.headings.get('h2'))?.deletedAt).toBeFalsy();
    expect([(await item(made, 'i1')).headingId, (await item(made, 'i2')).headingId]).toEqual(['h2', 'h2']);
    expect(made.bus.canUndo).toBe(false);
  });

  it('removing a heading with its items deletes them and their subtasks in one group', async () => {
    const made = engine();
    await headingWithItems(made);
    await removeHeadingWithItems(made, 'h2');
    const group = (await made.ctx.headings.get('h2'))?.deletionGroup;
    expect(group).toBeTruthy();
    for (const id of ['i1', 'i2', 'sub']) expect((await item(made, id)).deletionGroup).toBe(group);
    expect((await item(made, 'other')).deletedAt).toBeUndefined();
    expect(await made.ctx.db.actions.count()).toBe(1);
  });

  it.each([removeHeadingKeepingItems, removeHeadingWithItems])(
    '%o does nothing for a missing heading',
    async (remove) => {
      const made = engine();
      await remove(made, 'nope');
      expect(await made.ctx.db.actions.count()).toBe(0);
    },
  );

  it('converting a heading with an empty title gives a project named like its project, right after it', async () => {
    const made = engine();
    await made.ctx.projects.putMany([
      makeProject('p', { name: 'Garden', areaId: 'a', order: 'a', workflowId: 'linear' }),
      makeProject('next', { areaId: 'a', order: 'c' }),
      makeProject('elsewhere', { order: 'b' }),
    ]);
    await made.ctx.headings.put(makeHeading('h', 'p', { title: '' }));
    await made.ctx.items.putMany([
      makeItem('i1', { projectId: 'p', areaId: 'a', headingId: 'h', order: 'a', state: 'review' }),
      makeItem('i2', { projectId: 'p', areaId: 'a', headingId: 'h', order: 'b' }),
    ]);
    const created = await convertHeadingToProject(made, 'h');
    expect(created).toMatchObject({ name: 'Garden', areaId: 'a', parentId: null, workflowId: 'linear' });
    expect(created.order > 'a' && created.order < 'c').toBe(true);
    const moved = [await item(made, 'i1'), await item(made, 'i2')];
    expect(moved.map((row) => [row.projectId, row.headingId, row.state])).toEqual([
      [created.id, null, 'review'],
      [created.id, null, 'todo'],
    ]);
    expect(moved[0]!.order < moved[1]!.order).toBe(true);
    expect(await made.ctx.db.headings.get('h')).toBeUndefined();
    await made.bus.undo();
    expect(await made.ctx.headings.get('h')).toBeDefined();
    expect((await item(made, 'i1')).projectId).toBe('p');
    expect((await project(made, created.id)).deletedAt).toBeTruthy();
  });
});

describe('failures', () => {
  it.each<[string, (made: AppEngine) => Promise<unknown>, string]>([
    ['updateProject', (made) => updateProject(made, 'x', { name: 'n' }), 'updateProject: no project x'],
    ['reorderProject', (made) => reorderProject(made, 'x', null, null), 'updateProject: no project x'],
    ['moveProject', (made) => moveProject(made, 'x', null), 'moveProject: no project x'],
    ['setProjectArea', (made) => setProjectArea(made, 'x', null), 'setProjectArea: no project x'],
    [
      'changeProjectWorkflow',
      (made) => changeProjectWorkflow(made, 'x', 'simple'),
      'changeProjectWorkflow: no project x',
    ],
    ['updateArea', (made) => updateArea(made, 'x', { name: 'n' }), 'updateArea: no area x'],
    ['moveArea', (made) => moveArea(made, 'x', null), 'updateArea: no area x'],
    [
      'createHeading',
      (made) => createHeading(made, { projectId: 'x', title: 't' }),
      'createHeading: no project x',
    ],
    ['updateHeading', (made) => updateHeading(made, 'x', { title: 't' }), 'updateHeading: no heading x'],
    [
      'setItemHeading',
      (made) => setItemHeading(made, 'x', 'h'),
      'setItemHeading: the heading is not in the item\u2019s project x',
    ],
    [
      'convertHeadingToProject',
      (made) => convertHeadingToProject(made, 'x'),
      'convertHeadingToProject: no heading x',
    ],
    [
      'convertHeadingToProject without its project',
      async (made) => {
        await made.ctx.headings.put(makeHeading('h', 'gone'));
        return convertHeadingToProject(made, 'h');
      },
      'convertHeadingToProject: no project gone',
    ],
    [
      'createHeading in a deleted project',
      async (made) => {
        await made.ctx.projects.put(makeProject('d', { deletedAt: '2025-01-01T00:00:00.000Z' }));
        return createHeading(made, { projectId: 'd', title: 't' });
      },
      'createHeading: no project d',
    ],
    ['removeArea', (made) => removeArea(made, 'x'), 'Record is unavailable'],
  ])('%s', async (_name, run, message) => {
    const made = engine();
    await expect(run(made)).rejects.toThrow(new Error(message));
    expect(await made.ctx.db.actions.count()).toBe(0);
  });
});
