/**
 * Starter content: one project with a few tasks, written into an empty
 * database at first start or on request. It is written directly through the
 * repositories (in the write queue, as one job), so it is neither logged nor
 * undoable and records no activity.
 */

import type { AppEngine } from '../engine/engine';
import { localDateKey } from '../kernel/dateKeys';
import { orderKeyBetween } from '../kernel/orderKeys';
import { initialStateOf } from '../kernel/workflows';
import type { Item, Project, RichTextDoc } from '../model/records';
import { isLive } from '../repo/repositories';
import { setOwn } from '../util/json';

export interface StarterTask {
  title: string;
  type?: string;
  /** A plain text shown as the item's body. */
  note?: string;
  /** Schedules the task for today. */
  today?: boolean;
}

export interface StarterContent {
  projectName: string;
  tasks: readonly StarterTask[];
}

export interface SeededContent {
  projectId: string;
  itemIds: string[];
}

const STARTER_WORKFLOW = 'simple';

function noteDoc(note: string): RichTextDoc {
  return { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: note }] }] };
}

/** Writes the starter project and its tasks, then tells the stores to reload. */
export async function seedStarterContent(engine: AppEngine, content: StarterContent): Promise<SeededContent> {
  const { ctx } = engine;
  const now = ctx.clock.nowIso();
  const today = localDateKey(ctx.clock.now());
  const project: Project = {
    id: ctx.ids.next(),
    name: content.projectName,
    areaId: null,
    parentId: null,
    workflowId: STARTER_WORKFLOW,
    order: orderKeyBetween(null, null),
    createdAt: now,
    updatedAt: now,
  };
  const state = initialStateOf(STARTER_WORKFLOW);
  let order: string | null = null;
  const items = content.tasks.map((task): Item => {
    order = orderKeyBetween(order, null);
    const item: Item = {
      id: ctx.ids.next(),
      type: task.type ?? 'task',
      title: task.title,
      areaId: null,
      projectId: project.id,
      parentId: null,
      state,
      order,
      source: 'manual',
      createdBy: 'user',
      createdAt: now,
      updatedAt: now,
    };
    if (typeof task.note === 'string' && task.note !== '') setOwn(item, 'body', noteDoc(task.note));
    if (task.today === true) setOwn(item, 'scheduledFor', today);
    return item;
  });
  await ctx.runMutation(async () => {
    await ctx.projects.put(project);
    await ctx.items.putMany(items);
  });
  engine.bus.notifyChange();
  return { projectId: project.id, itemIds: items.map((item) => item.id) };
}

/** Writes the starter content when there is no live item, project or area; else null. */
export async function seedStarterIfEmpty(
  engine: AppEngine,
  content: StarterContent,
): Promise<SeededContent | null> {
  const { db } = engine.ctx;
  const hasLive = async (table: 'items' | 'projects' | 'areas'): Promise<boolean> =>
    (await db.table<{ deletedAt?: unknown }>(table).filter(isLive).count()) > 0;
  if ((await hasLive('items')) || (await hasLive('projects')) || (await hasLive('areas'))) return null;
  return seedStarterContent(engine, content);
}
