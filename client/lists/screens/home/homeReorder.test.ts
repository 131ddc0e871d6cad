import { describe, expect, it } from 'vitest';
import { homeReorder, homeRowGroup, type HomeReorderSources } from './homeReorder';

const sources: HomeReorderSources = {
  areas: [
    { id: 'work', order: 'B', parentId: null },
    { id: 'home', order: 'A', parentId: null },
    { id: 'desk', order: 'A', parentId: 'work' },
    { id: 'lab', order: 'B', parentId: 'work' },
  ],
  projects: [
    { id: 'p1', order: 'A', areaId: null },
    { id: 'p2', order: 'C', areaId: null },
    { id: 'p3', order: 'E', areaId: null },
    { id: 'w1', order: 'A', areaId: 'work' },
    { id: 'w2', order: 'B', areaId: 'work' },
    { id: 'h1', order: 'A', areaId: 'home' },
  ],
};

describe('homeReorder', () => {
  it.each([
    ['a loose project after the last takes its key and none after', 'p1', 'p3', 'bottom', ['E', null]],
    ['a loose project before the first takes none and its key', 'p3', 'p1', 'top', [null, 'A']],
    ['a loose project between two keeps both neighbours', 'p1', 'p3', 'top', ['C', 'E']],
    ['an area project within its area', 'w1', 'w2', 'bottom', ['B', null]],
  ] as const)('%s', (_name, source, target, edge, [before, after]) => {
    expect(homeReorder({ kind: 'project', id: source }, target, edge, sources)).toEqual({
      table: 'projects',
      id: source,
      before,
      after,
    });
  });

  it('moves areas among the areas of the same parent', () => {
    expect(homeReorder({ kind: 'area', id: 'home' }, 'work', 'bottom', sources)).toEqual({
      table: 'areas',
      id: 'home',
      before: 'B',
      after: null,
    });
    expect(homeReorder({ kind: 'area', id: 'lab' }, 'desk', 'top', sources)).toEqual({
      table: 'areas',
      id: 'lab',
      before: null,
      after: 'A',
    });
  });

  it.each([
    ['a project of another area', { kind: 'project', id: 'w1' }, 'h1'],
    ['a loose project next to an area project', { kind: 'project', id: 'p1' }, 'w2'],
    ['a top-level area onto a sub-area', { kind: 'area', id: 'home' }, 'desk'],
    ['a row onto itself', { kind: 'project', id: 'p2' }, 'p2'],
    ['a target that is no row at all', { kind: 'project', id: 'p2' }, 'nothing'],
    ['a source that is gone', { kind: 'area', id: 'gone' }, 'home'],
  ] as const)('changes nothing for %s', (_name, source, target) => {
    expect(homeReorder(source, target, 'top', sources)).toBeNull();
  });
});

describe('homeRowGroup', () => {
  it.each([
    [{ kind: 'area', id: 'work', parentId: null }, true, 'area:top'],
    [{ kind: 'area', id: 'desk', parentId: 'work' }, true, 'area:work'],
    [{ kind: 'project', id: 'p1', areaId: null }, true, 'proj:loose'],
    [{ kind: 'project', id: 'w1', areaId: 'work' }, true, 'proj:work'],
    [{ kind: 'project', id: 'w1', areaId: 'work' }, false, 'proj:loose'],
  ] as const)('%o with areas shown %s is in %s', (row, areasShown, group) => {
    expect(homeRowGroup(row, areasShown)).toBe(group);
  });
});
