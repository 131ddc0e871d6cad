import { describe, expect, it, vi } from 'vitest';
import { useAreasStore, useItemsStore, useProjectsStore, type Area, type Project } from '@core';
import { makeArea, makeItem, makeProject, useStoreEngines, type TestEngine } from '@core/testing';
import type { ItemDragData } from '../dnd/itemDragData';
import { areaDropRules, dropNeighbourKeys, projectDropRules, zoneOf } from './dropTargets';

describe('the zone under the pointer', () => {
  it.each([
    [29, true, 'before'],
    [31, true, 'nest'],
    [69, true, 'nest'],
    [71, true, 'after'],
    [49, false, 'before'],
    [50, false, 'after'],
    [71, false, 'after'],
    [29, false, 'before'],
  ])('at %d of 100 px with nesting %s: %s', (y, nest, zone) => {
    expect(zoneOf(y, 100, nest)).toBe(zone);
  });
});

describe('the neighbours of a drop', () => {
  const rows = [
    { id: 'a', order: 'B' },
    { id: 'b', order: 'D' },
    { id: 'c', order: 'F' },
  ];
  it.each([
    ['a', 'c', 'after', { before: 'F', after: null }],
    ['c', 'a', 'before', { before: null, after: 'B' }],
    ['a', 'b', 'after', { before: 'D', after: 'F' }],
    ['c', 'b', 'before', { before: 'B', after: 'D' }],
    ['x', 'a', 'after', { before: 'B', after: 'D' }],
  ] as const)('moving %s %s… onto %s', (moved, target, zone, keys) => {
    expect(dropNeighbourKeys(rows, moved, target, zone)).toEqual(keys);
  });
  it('leaves the moved row out, and gives none for a missing target', () => {
    expect(dropNeighbourKeys(rows, 'b', 'b', 'after')).toBeNull();
    expect(dropNeighbourKeys(rows, 'a', 'zz', 'before')).toBeNull();
  });
});

const storeEngine = useStoreEngines();

async function seed(made: TestEngine, projects: Project[], areas: Area[] = []) {
  await made.ctx.projects.putMany(projects);
  await made.ctx.areas.putMany(areas);
  await made.ctx.items.putMany([makeItem('i1', { inbox: true }), makeItem('i2')]);
  const stores = { items: useItemsStore(), projects: useProjectsStore(), areas: useAreasStore() };
  await Promise.all([stores.items.reload(), stores.projects.reload(), stores.areas.reload()]);
  return stores;
}

const project = (id: string, parentId: string | null = null): ItemDragData => ({
  kind: 'project',
  id,
  parentId,
});
const area = (id: string, parentId: string | null = null): ItemDragData => ({ kind: 'area', id, parentId });
const item = (id: string, scopeId?: string): ItemDragData => ({
  kind: 'item',
  id,
  group: 'inbox',
  ...(scopeId ? { scopeId } : {}),
});

describe('drops on a project row', () => {
  const tree = () => [
    makeProject('t', { areaId: 'x', order: 'B' }),
    makeProject('t2', { areaId: 'x', order: 'D' }),
    makeProject('sub', { areaId: 'x', parentId: 't', order: 'B' }),
    makeProject('sub2', { areaId: 'x', parentId: 't', order: 'D' }),
    makeProject('y1', { areaId: 'y', order: 'B' }),
    makeProject('y2', { areaId: 'y', order: 'D' }),
    makeProject('loose', { order: 'F' }),
  ];
  const rulesFor = (stores: Awaited<ReturnType<typeof seed>>, id: string, log = vi.fn()) =>
    projectDropRules(stores, () => stores.projects.byId.get(id)!, log);

  it('nests a project dropped on the middle', async () => {
    const made = storeEngine();
    const stores = await seed(made, tree(), [makeArea('x'), makeArea('y')]);
    await rulesFor(stores, 'y1').onDrop(project('loose'), 'nest');
    expect(await made.ctx.projects.get('loose')).toMatchObject({ parentId: 'y1', areaId: 'y' });
  });

  it('on the top 30 % moves a project to the target’s parent and area, then before it', async () => {
    const made = storeEngine();
    const stores = await seed(made, tree(), [makeArea('x'), makeArea('y')]);
    await rulesFor(stores, 'sub2').onDrop(project('y2'), 'before');
    const moved = (await made.ctx.projects.get('y2'))!;
    expect(moved).toMatchObject({ parentId: 't', areaId: 'x' });
    expect(moved.order > 'B' && moved.order < 'D').toBe(true);
  });

  it('puts a top-level project of X dropped low on one of Y into Y, right after it', async () => {
    const made = storeEngine();
    const stores = await seed(made, tree(), [makeArea('x'), makeArea('y')]);
    await rulesFor(stores, 'y1').onDrop(project('t2'), 'after');
    const moved = (await made.ctx.projects.get('t2'))!;
    expect(moved).toMatchObject({ parentId: null, areaId: 'y' });
    expect(moved.order > 'B' && moved.order < 'D').toBe(true);
  });

  it('files an item dropped anywhere into the project and its area, and refuses a shared one', async () => {
    const made = storeEngine();
    const stores = await seed(made, tree(), [makeArea('x')]);
    const rules = rulesFor(stores, 't');
    await rules.onDrop(item('i1'), 'before');
    expect(await made.ctx.items.get('i1')).toMatchObject({ projectId: 't', areaId: 'x', inbox: false });
    expect(rules.canDrop(item('i2', 'w1'))).toBe(false);
    expect(rules.canDrop(item('i2'))).toBe(true);
  });

  it('refuses the project itself and does not let it nest in itself', async () => {
    const stores = await seed(storeEngine(), tree());
    const rules = rulesFor(stores, 't');
    expect(rules.canDrop(project('t'))).toBe(false);
    expect(rules.canDrop(project('y1'))).toBe(true);
    expect(rules.canNest(project('y1'))).toBe(true);
    expect([rules.files('item'), rules.files('project')]).toEqual([true, false]);
  });

  it('dropped onto its own sub-project’s middle changes nothing and logs the failure', async () => {
    const made = storeEngine();
    const stores = await seed(made, tree(), [makeArea('x')]);
    const log = vi.fn();
    const before = await made.ctx.projects.all();
    await expect(rulesFor(stores, 'sub', log).onDrop(project('t'), 'nest')).resolves.toBeUndefined();
    expect(await made.ctx.projects.all()).toEqual(before);
    expect(log).toHaveBeenCalledWith('project drop failed', {
      sourceKind: 'project',
      targetId: 'sub',
      error: expect.stringContaining('would create a cycle'),
    });
  });
});

describe('drops on an area row', () => {
  const areas = () => [
    makeArea('a', { order: 'B' }),
    makeArea('b', { order: 'D' }),
    makeArea('c', { order: 'F' }),
    makeArea('a1', { parentId: 'a', order: 'B' }),
    makeArea('a1x', { parentId: 'a1', order: 'B' }),
  ];
  const projects = () => [
    makeProject('p', { areaId: 'a', order: 'B' }),
    makeProject('ps', { areaId: 'a', parentId: 'p', order: 'B' }),
    makeProject('q', { areaId: 'b', parentId: null, order: 'B' }),
  ];
  const rulesFor = (stores: Awaited<ReturnType<typeof seed>>, id: string, log = vi.fn()) =>
    areaDropRules(stores, () => stores.areas.byId.get(id)!, log);

  it('does not offer nesting into the dragged area’s own descendant, and such a drop does nothing', async () => {
    const made = storeEngine();
    const stores = await seed(made, projects(), areas());
    const rules = rulesFor(stores, 'a1x');
    expect(rules.canNest(area('a'))).toBe(false);
    expect(rules.canNest(area('b'))).toBe(true);
    const before = await made.ctx.areas.all();
    await rules.onDrop(area('a'), 'before');
    await rules.onDrop(area('a'), 'nest');
    expect(await made.ctx.areas.all()).toEqual(before);
  });

  it('moves a project in; one already in it, sub-projects included, stays', async () => {
    const made = storeEngine();
    const stores = await seed(made, projects(), areas());
    const before = await made.ctx.projects.get('ps');
    await rulesFor(stores, 'a').onDrop(project('ps', 'p'), 'nest');
    expect(await made.ctx.projects.get('ps')).toEqual(before);
    await rulesFor(stores, 'a').onDrop(project('q'), 'after');
    expect(await made.ctx.projects.get('q')).toMatchObject({ areaId: 'a', parentId: null });
  });

  it('files an item into the area, out of its project', async () => {
    const made = storeEngine();
    const stores = await seed(made, projects(), areas());
    await made.ctx.items.put(makeItem('i3', { projectId: 'p', areaId: 'a' }));
    await rulesFor(stores, 'b').onDrop(item('i3'), 'after');
    expect(await made.ctx.items.get('i3')).toMatchObject({ projectId: null, areaId: 'b' });
  });

  it.each([
    ['after b', 'b', 'after', null, ['a', 'b', 'a1', 'c']],
    ['before a', 'a', 'before', null, ['a1', 'a', 'b', 'c']],
    ['nest in c', 'c', 'nest', 'c', ['a', 'b', 'c']],
  ] as const)('a sub-area dropped %s', async (_name, targetId, zone, parentId, topOrder) => {
    const made = storeEngine();
    const stores = await seed(made, [], areas());
    await rulesFor(stores, targetId).onDrop(area('a1', 'a'), zone);
    const rows = await made.ctx.areas.all();
    expect(rows.find((row) => row.id === 'a1')?.parentId ?? null).toBe(parentId);
    const top = rows.filter((row) => !row.parentId).sort((l, r) => (l.order < r.order ? -1 : 1));
    expect(top.map((row) => row.id)).toEqual(topOrder);
  });
});
