/**
 * Where an item stands among its siblings and which workflow states it
 * takes from its project. Shared by the item operations and by the next
 * occurrence of a repeating item.
 */

import type { EngineContext } from '../engine/context';
import { isOrderKey, orderKeyBetween } from '../kernel/orderKeys';
import { doneStateOf, initialStateOf, normalizeWorkflowId } from '../kernel/workflows';
import type { Item } from '../model/records';
import { isLive } from '../repo/repositories';

/** The members whose texts together name an item's siblings. */
export interface SiblingFields {
  projectId?: string | null;
  areaId?: string | null;
  parentId?: string | null;
}

function part(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** projectId, areaId and parentId joined by "|", each empty when null or absent. */
export function siblingKeyOf(fields: SiblingFields): string {
  return `${part(fields.projectId)}|${part(fields.areaId)}|${part(fields.parentId)}`;
}

/** Whether the item is a live sibling of the group the fields name. */
function siblingTest(fields: SiblingFields): (item: Item) => boolean {
  const key = siblingKeyOf(fields);
  return (item) => isLive(item) && siblingKeyOf(item) === key;
}

/**
 * The live items with the given sibling key, in no particular order, read through the index of
 * the group's parent, project or area; null for the loose items (none of the three), which no
 * index holds together.
 */
function indexedSiblings(ctx: EngineContext, fields: SiblingFields): Promise<Item[]> | null {
  for (const index of ['parentId', 'projectId', 'areaId'] as const) {
    const value = part(fields[index]);
    if (value !== '') return ctx.db.items.where(index).equals(value).filter(siblingTest(fields)).toArray();
  }
  return null;
}

const reportedBadKeys = new Set<string>();

/**
 * The item's order key, or null when it has none or a malformed one (a row
 * written by an older or foreign client): such a sibling is passed over, so
 * one bad row never stops placing items in its list. Each bad row is logged
 * once.
 */
function orderOf(item: Item): string | null {
  if (typeof item.order !== 'string') return null;
  if (isOrderKey(item.order)) return item.order;
  if (!reportedBadKeys.has(item.id)) {
    reportedBadKeys.add(item.id);
    console.warn('[core] an item with a malformed order key is passed over in placing', { id: item.id });
  }
  return null;
}

/**
 * The key that places an item after every live sibling ("V" when there is none). The loose items
 * are walked down the order index from the top, so placing one reads the rows above the last of
 * them, never the whole table.
 */
export async function appendedOrder(ctx: EngineContext, fields: SiblingFields): Promise<string> {
  const siblings = indexedSiblings(ctx, fields);
  let last: string | null = null;
  if (siblings === null) {
    const isSibling = siblingTest(fields);
    const top = await ctx.db.items
      .orderBy('order')
      .reverse()
      .filter((item) => isSibling(item) && orderOf(item) !== null)
      .first();
    last = top?.order ?? null;
  } else {
    for (const sibling of await siblings) {
      const order = orderOf(sibling);
      if (order !== null && (last === null || order > last)) last = order;
    }
  }
  return orderKeyBetween(last, null);
}

/** The smallest order key of a live sibling (other than `exceptId`) that is greater than `key`. */
export async function nextSiblingOrderAbove(
  ctx: EngineContext,
  fields: SiblingFields,
  key: string,
  exceptId: string,
): Promise<string | null> {
  const siblings = indexedSiblings(ctx, fields);
  if (siblings === null) {
    const isSibling = siblingTest(fields);
    const next = await ctx.db.items
      .where('order')
      .above(key)
      .filter((item) => isSibling(item) && item.id !== exceptId && orderOf(item) !== null)
      .first();
    return next?.order ?? null;
  }
  let next: string | null = null;
  for (const sibling of await siblings) {
    const order = orderOf(sibling);
    if (sibling.id === exceptId || order === null || order <= key) continue;
    if (next === null || order < next) next = order;
  }
  return next;
}
/** The workflow of a project, read even when deleted; "simple" without a project or a registered workflow. */
export async function projectWorkflowId(
  ctx: EngineContext,
  projectId: string | null | undefined,
): Promise<string> {
  if (typeof projectId !== 'string' || projectId === '') return normalizeWorkflowId(null);
  const project = await ctx.projects.get(projectId);
  return normalizeWorkflowId(project?.workflowId);
}

/** The first state of the project's workflow. */
export async function initialStateFor(
  ctx: EngineContext,
  projectId: string | null | undefined,
): Promise<string> {
  return initialStateOf(await projectWorkflowId(ctx, projectId));
}

/** The first done state of the project's workflow, when it has one. */
export async function doneStateFor(
  ctx: EngineContext,
  projectId: string | null | undefined,
): Promise<string | undefined> {
  return doneStateOf(await projectWorkflowId(ctx, projectId));
}
