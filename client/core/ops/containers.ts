/**
 * Operations on the containers of items: projects (with sub-projects,
 * workflows, completion and parking), areas, and the headings that divide a
 * project. Soft deletes go through the generic subtree removal.
 */

import type { Command } from '../engine/commandBus';
import type { AppEngine } from '../engine/engine';
import { orderKeyBetween, orderKeyForPlacement } from '../kernel/orderKeys';
import { workflowRegistry } from '../kernel/workflows';
import type { Area, Heading, Item, Project } from '../model/records';
import { isLive } from '../repo/repositories';
import { hasOwn, overlayOwn, setOwn } from '../util/json';
import { isDescendant, validHeadingId } from '../kernel/predicates';
import { updateItem, type MutationOptions } from './items';
import { removeRecord, removeRecords } from './recovery';
import { type CommandFlags, createRow, updateRow } from './rowCommands';

/** Old state id to new state id. */
export type StateMap = Readonly<Record<string, string>>;

function greatestOrder(rows: readonly { order?: unknown }[]): string | null {
  let last: string | null = null;
  for (const row of rows) {
    if (typeof row.order === 'string' && (last === null || row.order > last)) last = row.order;
  }
  return last;
}

function sameArea(row: { areaId?: string | null }, areaId: string | null): boolean {
  return (row.areaId ?? null) === areaId;
}

// Projects

export interface NewProject {
  name: string;
  areaId?: string | null;
  parentId?: string | null;
  workflowId?: string;
}

/** A new project appended after its siblings (same parent, same area); `undoable: false` keeps it off the undo stack. */
export async function createProject(
  engine: AppEngine,
  input: NewProject,
  options: Pick<CommandFlags, 'undoable'> = {},
): Promise<Project> {
  const { ctx } = engine;
  const areaId = input.areaId ?? null;
  const parentId = input.parentId ?? null;
  return createRow<Project>(
    engine,
    'project',
    async (now) => {
      const siblings = (await ctx.projects.children(parentId)).filter((project) => sameArea(project, areaId));
      return {
        id: ctx.ids.next(),
        areaId,
        parentId,
        name: input.name.trim(),
        workflowId: input.workflowId ?? 'simple',
        order: orderKeyBetween(greatestOrder(siblings), null),
        createdAt: now,
        updatedAt: now,
      };
    },
    { undoable: options.undoable },
  );
}

export async function updateProject(
  engine: AppEngine,
  id: string,
  patch: Partial<Project>,
): Promise<Project> {
  return updateRow(engine, 'project', engine.ctx.projects, id, 'updateProject: no project', (stored, now) =>
    overlayOwn(overlayOwn(stored, patch), { updatedAt: now }),
  );
}

/** The projects below the root, reachable downward by parentId, nearest first. */
function descendantsOf(rootId: string, projects: readonly Project[]): Project[] {
  const found: Project[] = [];
  const seen = new Set([rootId]);
  const queue = [rootId];
  for (let parentId = queue.shift(); parentId !== undefined; parentId = queue.shift()) {
    for (const project of projects) {
      if (project.parentId !== parentId || seen.has(project.id)) continue;
      seen.add(project.id);
      found.push(project);
      queue.push(project.id);
    }
  }
  return found;
}

/** Gives every descendant whose area differs the new area, each as its own command. */
async function carryAreaDown(
  engine: AppEngine,
  project: Project,
  projects: readonly Project[],
  areaId: string | null,
): Promise<void> {
  if (sameArea(project, areaId)) return;
  for (const descendant of descendantsOf(project.id, projects)) {
    if (!sameArea(descendant, areaId)) await updateProject(engine, descendant.id, { areaId });
  }
}

async function liveProject(
  engine: AppEngine,
  id: string,
  missing: string,
): Promise<{ project: Project; projects: Project[] }> {
  const projects = await engine.ctx.projects.all();
  const project = projects.find((row) => row.id === id);
  if (project === undefined) throw new Error(`${missing} ${id}`);
  return { project, projects };
}

/**
 * Moves a project under another (or to the top level with null). Below a
 * parent it takes the parent's area; at the top level it keeps its own. Its
 * sub-projects follow a change of area.
 */
export async function moveProject(engine: AppEngine, id: string, parentId: string | null): Promise<Project> {
  const { project, projects } = await liveProject(engine, id, 'moveProject: no project');
  const byId = new Map(projects.map((row) => [row.id, row]));
  if (isDescendant(id, parentId, byId)) throw new Error(`moveProject: would create a cycle ${id}`);
  const areaId = parentId !== null ? (byId.get(parentId)?.areaId ?? null) : (project.areaId ?? null);
  const moved = await updateProject(engine, id, { parentId, areaId });
  await carryAreaDown(engine, project, projects, areaId);
  return moved;
}

/** Puts a project at the top level of an area (or of no area), its sub-projects following. */
export async function setProjectArea(engine: AppEngine, id: string, areaId: string | null): Promise<Project> {
  const { project, projects } = await liveProject(engine, id, 'setProjectArea: no project');
  const moved = await updateProject(engine, id, { areaId, parentId: null });
  await carryAreaDown(engine, project, projects, areaId);
  return moved;
}

export async function reorderProject(
  engine: AppEngine,
  id: string,
  before: string | null,
  after: string | null,
): Promise<Project> {
  return updateProject(engine, id, { order: orderKeyForPlacement(before, after) });
}

/**
 * Puts a project on another workflow and moves each of its items (completed
 * ones and subtasks included) to the mapped state, or keeps its state when
 * the new workflow has it, or else gives it the new workflow's first state.
 */
export async function changeProjectWorkflow(
  engine: AppEngine,
  id: string,
  workflowId: string,
  stateMap: StateMap = {},
): Promise<void> {
  const { ctx } = engine;
  if ((await ctx.projects.get(id)) === undefined) throw new Error(`changeProjectWorkflow: no project ${id}`);
  const states = workflowRegistry.require(workflowId).states.map((state) => state.id);
  const known = new Set(states);
  await updateProject(engine, id, { workflowId });
  // Dispatched all at once, the item commands are written in one transaction and told once.
  const moves: Promise<unknown>[] = [];
  for (const item of await ctx.items.byProject(id)) {
    const mapped = hasOwn(stateMap, item.state) ? stateMap[item.state] : undefined;
    const state =
      mapped !== undefined && known.has(mapped) ? mapped : known.has(item.state) ? item.state : states[0];
    if (state === undefined || state === item.state) continue;
    moves.push(
      engine.bus.dispatch({
        kind: 'item.put',
        payload: overlayOwn<Item>(item, { state, updatedAt: ctx.clock.nowIso() }),
        inverse: { kind: 'item.put', payload: item },
      }),
    );
  }
  await Promise.all(moves);
}

export async function completeProject(engine: AppEngine, id: string): Promise<Project> {
  return updateProject(engine, id, { completedAt: engine.ctx.clock.nowIso() });
}

export async function uncompleteProject(engine: AppEngine, id: string): Promise<Project> {
  return updateProject(engine, id, { completedAt: undefined });
}

/** Soft-deletes the project with its sub-projects, headings, items and icon. */
export async function removeProject(engine: AppEngine, id: string): Promise<Project> {
  return (await removeRecord(engine, 'projects', id)) as Project;
}

/** Workflows that are no longer offered, with the workflow and states their projects move to. */
const LEGACY_WORKFLOWS: Readonly<Record<string, { workflowId: string; states: StateMap }>> = Object.freeze({
  things: { workflowId: 'simple', states: { done: 'done' } },
  gtd: {
    workflowId: 'simple',
    states: { inbox: 'todo', next: 'todo', waiting: 'todo', someday: 'todo', done: 'done' },
  },
  kanban: {
    workflowId: 'linear',
    states: { ideas: 'backlog', doing: 'progress', review: 'review', shipped: 'done' },
  },
});

/**
 * Moves every live project whose workflow is not registered to its
 * successor; the first failure ends the run, leaving the rest for the next
 * start. Answers the number of projects moved.
 */
export async function migrateLegacyWorkflows(engine: AppEngine): Promise<number> {
  let migrated = 0;
  for (const project of await engine.ctx.projects.all()) {
    const stored = typeof project.workflowId === 'string' ? project.workflowId : undefined;
    if (stored !== undefined && workflowRegistry.has(stored)) continue;
    const legacy =
      stored !== undefined && hasOwn(LEGACY_WORKFLOWS, stored) ? LEGACY_WORKFLOWS[stored] : undefined;
    try {
      await changeProjectWorkflow(engine, project.id, legacy?.workflowId ?? 'simple', legacy?.states ?? {});
    } catch {
      break;
    }
    migrated += 1;
  }
  return migrated;
}

// Areas

export interface NewArea {
  name: string;
  color?: string;
  icon?: string;
  parentId?: string | null;
}

/** A new area appended after the areas of the same parent. */
export async function createArea(engine: AppEngine, input: NewArea): Promise<Area> {
  const { ctx } = engine;
  const parentId = input.parentId ?? null;
  return createRow<Area>(engine, 'area', async (now) => {
    const row = { id: ctx.ids.next(), name: input.name.trim() } as Area;
    if (input.color !== undefined) setOwn(row, 'color', input.color);
    if (input.icon !== undefined) setOwn(row, 'icon', input.icon);
    setOwn(row, 'parentId', parentId);
    setOwn(row, 'order', orderKeyBetween(greatestOrder(await ctx.areas.children(parentId)), null));
    setOwn(row, 'createdAt', now);
    setOwn(row, 'updatedAt', now);
    return row;
  });
}

export async function updateArea(engine: AppEngine, id: string, patch: Partial<Area>): Promise<Area> {
  return updateRow(engine, 'area', engine.ctx.areas, id, 'updateArea: no area', (stored, now) =>
    overlayOwn(overlayOwn(stored, patch), { updatedAt: now }),
  );
}

/** Moves an area under another; its projects and items keep their area. */
export async function moveArea(engine: AppEngine, id: string, parentId: string | null): Promise<Area> {
  const areas = await engine.ctx.areas.all();
  if (isDescendant(id, parentId, new Map(areas.map((area) => [area.id, area])))) {
    throw new Error(`moveArea: would create a cycle ${id}`);
  }
  return updateArea(engine, id, { parentId });
}

export async function reorderArea(
  engine: AppEngine,
  id: string,
  before: string | null,
  after: string | null,
): Promise<Area> {
  return updateArea(engine, id, { order: orderKeyForPlacement(before, after) });
}

/** Soft-deletes the area with everything below it. */
export async function removeArea(engine: AppEngine, id: string): Promise<Area> {
  return (await removeRecord(engine, 'areas', id)) as Area;
}

// Headings

export interface NewHeading {
  projectId: string;
  title: string;
  /** The heading to place the new one after; the end when absent or not found. */
  afterId?: string | null;
}

/** A new heading after `afterId` or after the project's last heading. */
export async function createHeading(
  engine: AppEngine,
  input: NewHeading,
  options: Pick<CommandFlags, 'undoable'> = {},
): Promise<Heading> {
  const { ctx } = engine;
  return createRow<Heading>(
    engine,
    'heading',
    async (now) => {
      const project = await ctx.projects.get(input.projectId);
      if (project === undefined || !isLive(project)) {
        throw new Error(`createHeading: no project ${input.projectId}`);
      }
      const headings = await ctx.headings.byProject(input.projectId);
      const at = headings.findIndex((heading) => heading.id === input.afterId);
      const before = at >= 0 ? headings[at]?.order : headings[headings.length - 1]?.order;
      const after = at >= 0 ? headings[at + 1]?.order : undefined;
      return {
        id: ctx.ids.next(),
        projectId: input.projectId,
        title: input.title.trim(),
        order: orderKeyForPlacement(before ?? null, after ?? null),
        createdAt: now,
        updatedAt: now,
      };
    },
    { undoable: options.undoable },
  );
}

export async function updateHeading(
  engine: AppEngine,
  id: string,
  patch: Partial<Heading>,
): Promise<Heading> {
  return updateRow(engine, 'heading', engine.ctx.headings, id, 'updateHeading: no heading', (stored, now) => {
    const row = overlayOwn(stored, patch);
    if (hasOwn(patch, 'title') && typeof patch.title === 'string') setOwn(row, 'title', patch.title.trim());
    return setOwn(row, 'updatedAt', now);
  });
}

/**
 * Moves a heading by `delta` places among its project's headings. Null when
 * the heading is missing or the place lies outside the list.
 */
export async function moveHeading(engine: AppEngine, id: string, delta: number): Promise<Heading | null> {
  const { headings } = engine.ctx;
  const heading = await headings.get(id);
  if (heading === undefined) return null;
  const list = await headings.byProject(heading.projectId);
  const at = list.findIndex((row) => row.id === id);
  const target = at + delta;
  if (at < 0 || target < 0 || target >= list.length) return null;
  const rest = list.filter((row) => row.id !== id);
  const before = target > 0 ? (rest[target - 1]?.order ?? null) : null;
  const after = rest[target]?.order ?? null;
  return updateHeading(engine, id, { order: orderKeyForPlacement(before, after) });
}

/** The live top-level items shown under the heading, in order. */
export async function headingItems(engine: AppEngine, heading: Heading): Promise<Item[]> {
  const only = new Map([[heading.id, heading]]);
  return (await engine.ctx.items.byProject(heading.projectId)).filter(
    (item) => (item.parentId ?? '') === '' && validHeadingId(item, only) === heading.id,
  );
}

export interface ItemHeadingOptions extends MutationOptions {
  /** An order key to give the item with its heading. */
  order?: string;
}

const HEADING_ELSEWHERE = 'setItemHeading: the heading is not in the item\u2019s project';

/** Puts an item under a heading of its project, or under none with null. */
export async function setItemHeading(
  engine: AppEngine,
  itemId: string,
  headingId: string | null,
  options: ItemHeadingOptions = {},
): Promise<Item> {
  const { order, ...flags } = options;
  if (headingId !== null) {
    const item = await engine.ctx.items.get(itemId);
    const heading = await engine.ctx.headings.get(headingId);
    if (
      item === undefined ||
      heading === undefined ||
      !isLive(heading) ||
      heading.projectId !== item.projectId
    ) {
      throw new Error(`${HEADING_ELSEWHERE} ${itemId}`);
    }
  }
  const patch: Partial<Item> = { headingId };
  if (order !== undefined) patch.order = order;
  return updateItem(engine, itemId, patch, flags);
}

async function liveHeading(engine: AppEngine, id: string): Promise<Heading | undefined> {
  const heading = await engine.ctx.headings.get(id);
  return heading !== undefined && isLive(heading) ? heading : undefined;
}

/** Removes the heading and leaves its items in the project without heading, as one undo step. */
export async function removeHeadingKeepingItems(engine: AppEngine, id: string): Promise<void> {
  const heading = await liveHeading(engine, id);
  if (heading === undefined) return;
  const transactionId = engine.ctx.ids.next();
  for (const item of await headingItems(engine, heading)) {
    await updateItem(engine, item.id, { headingId: null }, { transactionId });
  }
  await removeRecords(engine, [{ table: 'headings', id }], { transactionId });
}

/** Soft-deletes the heading and its items with their subtrees, in one deletion group. */
export async function removeHeadingWithItems(engine: AppEngine, id: string): Promise<void> {
  const heading = await liveHeading(engine, id);
  if (heading === undefined) return;
  const items = await headingItems(engine, heading);
  await removeRecords(engine, [
    { table: 'headings', id },
    ...items.map((item) => ({ table: 'items' as const, id: item.id })),
  ]);
}

/**
 * Turns a heading into a project placed right after the heading's project,
 * moves the heading's items there in their order and deletes the heading,
 * all as one undo step. Answers the new project.
 */
export async function convertHeadingToProject(engine: AppEngine, id: string): Promise<Project> {
  const { ctx } = engine;
  const heading = await liveHeading(engine, id);
  if (heading === undefined) throw new Error(`convertHeadingToProject: no heading ${id}`);
  const source = await ctx.projects.get(heading.projectId);
  if (source === undefined) throw new Error(`convertHeadingToProject: no project ${heading.projectId}`);
  const transactionId = ctx.ids.next();
  const sourceOrder = typeof source.order === 'string' ? source.order : null;
  const areaId = source.areaId ?? null;
  const parentId = source.parentId ?? null;
  const project = await createRow<Project>(
    engine,
    'project',
    async (now) => {
      const siblings = (await ctx.projects.children(parentId)).filter(
        (row) => row.id !== source.id && sameArea(row, areaId),
      );
      const next = siblings
        .map((row) => row.order)
        .filter((order) => typeof order === 'string' && (sourceOrder === null || order > sourceOrder))
        .reduce<string | null>((least, order) => (least === null || order < least ? order : least), null);
      return {
        id: ctx.ids.next(),
        areaId,
        parentId,
        name: typeof heading.title === 'string' && heading.title !== '' ? heading.title : source.name,
        workflowId: source.workflowId ?? 'simple',
        order: orderKeyForPlacement(sourceOrder, next),
        createdAt: now,
        updatedAt: now,
      };
    },
    { transactionId },
  );
  for (const item of await headingItems(engine, heading)) {
    await updateItem(engine, item.id, { projectId: project.id, headingId: null }, { transactionId });
  }
  await engine.bus.dispatch({
    kind: 'heading.remove',
    payload: { id },
    inverse: { kind: 'heading.put', payload: heading },
    transactionId,
  } satisfies Command);
  return project;
}
