import type { Area, Item, Project } from '@core';
import { makeArea, makeItem, makeProject } from '@core/testing';
import type { TextFunction } from '@i18n';
import { describe, expect, it, vi } from 'vitest';
import {
  breadcrumbOf,
  collapseChain,
  isSharedWorkspace,
  leaveItemPage,
  siblingPosition,
  subtaskContext,
} from './itemPage';

const t: TextFunction = (key) => String(key);
const links = (count: number) =>
  Array.from({ length: count }, (_, index) => ({ id: `l${index}`, name: `L${index}` }));

describe('collapseChain', () => {
  it.each([
    [0, []],
    [1, ['L0']],
    [3, ['L0', 'L1', 'L2']],
    [4, ['L0', '…', 'L3']],
    [5, ['L0', '…', 'L4']],
  ])('a chain of %i links gives %j', (count, names) => {
    const crumbs = collapseChain(links(count), 'project', 3);
    expect(crumbs.map((crumb) => crumb.name)).toEqual(names);
    expect(crumbs.map((crumb) => crumb.ellipsis)).toEqual(names.map((name) => name === '…'));
  });
});

/** A chain of records named after their ids, each the child of the one before. */
function chain<T extends { id: string; parentId: string | null }>(
  ids: string[],
  make: (id: string) => T,
): Map<string, T> {
  return new Map(ids.map((id, index) => [id, { ...make(id), parentId: ids[index - 1] ?? null }]));
}

describe('breadcrumbOf', () => {
  const areas = chain(['a1', 'a2', 'a3'], (id) => makeArea(id));
  const projects = chain(['p1', 'p2', 'p3', 'p4', 'p5'], (id) => makeProject(id, { areaId: 'a3' }));
  const sources = { area: (id: string) => areas.get(id), project: (id: string) => projects.get(id) };

  it('shows the area chain, then the top project, "…" and the bottom project', () => {
    const crumbs = breadcrumbOf(makeItem('i', { projectId: 'p5' }), sources, t).crumbs;
    expect(crumbs.map((crumb) => [crumb.kind, crumb.name])).toEqual([
      ['area', 'a1'],
      ['area', 'a2'],
      ['area', 'a3'],
      ['project', 'p1'],
      ['project', '…'],
      ['project', 'p5'],
    ]);
  });

  it('starts the area chain at the project only when the item has no area of its own', () => {
    const ownArea = new Map<string, Area>([['x', makeArea('x')]]);
    const top = new Map<string, Project>([['p', makeProject('p', { areaId: 'a1' })]]);
    const crumbs = breadcrumbOf(
      makeItem('i', { projectId: 'p', areaId: 'x' }),
      { area: (id) => ownArea.get(id) ?? areas.get(id), project: (id) => top.get(id) },
      t,
    ).crumbs;
    expect(crumbs.map((crumb) => crumb.name)).toEqual(['x', 'p']);
  });

  it('ends the walk at a parent loop', () => {
    const looped = new Map<string, Area>([
      ['a', makeArea('a', { parentId: 'b' })],
      ['b', makeArea('b', { parentId: 'a' })],
    ]);
    const crumbs = breadcrumbOf(
      makeItem('i', { areaId: 'a' }),
      { area: (id) => looped.get(id), project: () => undefined },
      t,
    );
    expect(crumbs.crumbs.map((crumb) => crumb.name)).toEqual(['b', 'a']);
  });

  it.each([
    [{ inbox: true }, 'quickAdd.inbox'],
    [{ inbox: false }, 'planning.standalone'],
  ] as [Partial<Item>, Parameters<TextFunction>[0]][])(
    'without area and project %j reads %s',
    (extra, label) => {
      expect(breadcrumbOf(makeItem('i', extra), sources, t)).toEqual({ crumbs: [], label: t(label) });
    },
  );
});

describe('siblingPosition', () => {
  const siblings = ['A', 'a', 'b', 'unparented', 'dated'].map((id) => makeItem(id));

  it('places a completed item at −1 with Next on the first sibling', () => {
    expect(siblingPosition(siblings, 'done')).toEqual({ index: -1, count: 5, previousId: null, nextId: 'A' });
  });

  it.each([
    ['A', { index: 0, previousId: null, nextId: 'a' }],
    ['b', { index: 2, previousId: 'a', nextId: 'unparented' }],
    ['dated', { index: 4, previousId: 'unparented', nextId: null }],
  ])('gives %s its neighbours', (id, expected) => {
    expect(siblingPosition(siblings, id)).toMatchObject(expected);
  });
});

describe('subtaskContext and isSharedWorkspace', () => {
  it('puts a subtask under the item in its project and area', () => {
    expect(subtaskContext(makeItem('i', { projectId: 'p' }))).toEqual({
      parentId: 'i',
      projectId: 'p',
      areaId: null,
    });
  });

  it.each([
    [null, [], false],
    ['personal:u1', [], false],
    ['w1', [{ id: 'w1', kind: 'personal' }], false],
    ['w1', [{ id: 'w1', kind: 'shared' }], true],
    ['w2', [], true],
  ])('workspace %s among %j is shared: %s', (workspaceId, workspaces, shared) => {
    expect(isSharedWorkspace({ workspaceId, workspaces })).toBe(shared);
  });
});

describe('leaveItemPage', () => {
  it.each([
    [1, 0, [{ kind: 'today' }]],
    [3, 1, []],
  ])('with %i history entries goes back %i times', (length, backs, targets) => {
    const router = { back: vi.fn() };
    const navigate = vi.fn();
    leaveItemPage(router, navigate, { length });
    expect(router.back).toHaveBeenCalledTimes(backs);
    expect(navigate.mock.calls.map(([target]) => target)).toEqual(targets);
  });
});
