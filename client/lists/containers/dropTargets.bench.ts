import { bench, describe } from 'vitest';
import { makeArea, makeProject } from '@core/testing';
import type { ItemDragData } from '../dnd/itemDragData';
import { areaDropRules, projectDropRules, zoneOf, type ContainerDropStores } from './dropTargets';

// A deep area tree, so the descendant walk of the nesting test has work to do.
const areas = Array.from({ length: 200 }, (_, i) =>
  makeArea(`a${i}`, { parentId: i === 0 ? null : `a${i - 1}`, order: `${i}` }),
);
const areasById = new Map(areas.map((area) => [area.id, area]));
const project = makeProject('target', { areaId: 'a10' });
const never = () => Promise.reject(new Error('not written in a benchmark'));
const stores: ContainerDropStores = {
  items: { update: never },
  projects: {
    byId: new Map([[project.id, project]]),
    byArea: () => [],
    children: () => [],
    move: never,
    setArea: never,
    reorder: never,
  },
  areas: { byId: areasById, children: () => [], move: never, reorder: never },
};
const projectRules = projectDropRules(stores, () => project);
const areaRules = areaDropRules(stores, () => areasById.get('a199')!);
const dragged: ItemDragData = { kind: 'area', id: 'a0', parentId: null };
const draggedProject: ItemDragData = { kind: 'project', id: 'other', parentId: null };

describe('container row drag-over', () => {
  bench('zone and acceptance over a project row (goal: under 0.5 ms)', () => {
    if (projectRules.canDrop(draggedProject)) zoneOf(17, 34, projectRules.canNest(draggedProject));
  });
  bench('zone and acceptance over the deepest of 200 nested areas (goal: under 0.5 ms)', () => {
    if (areaRules.canDrop(dragged)) zoneOf(17, 34, areaRules.canNest(dragged));
  });
});
