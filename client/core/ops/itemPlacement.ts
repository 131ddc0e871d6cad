/**
 * Where an item stands among its siblings and which workflow states it
 * takes from its project. Shared by the item operations and by the next
 * occurrence of a repeating item.
 */

import { Dexie } from 'dexie';
import type { ItemOrderWrites } from '../db/itemOrderWrites';
import type { LocalDatabase } from '../db/localDatabase';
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

/** The greatest order key among the live loose items and the id of an item that holds it. */
interface LooseTop {
  readonly order: string | null;
  readonly id: string | null;
}

const NO_LOOSE_ITEMS: LooseTop = { order: null, id: null };

/** A top as read, and the transaction it was read in until that transaction commits. */
interface ReadTop {
  readonly top: LooseTop;
  readIn: IDBTransaction | null;
}

/** Per database, the loose items' top as last read, to be checked against the item writes since. */
const looseTops = new WeakMap<LocalDatabase, ReadTop>();

/**
 * The top last read, unless it was read in a transaction that has not committed and is not the one
 * running now: such a read may have seen that transaction's own writes, which an abort takes back.
 */
function trustedTop(db: LocalDatabase): LooseTop | undefined {
  const read = looseTops.get(db);
  if (read === undefined) return undefined;
  if (read.readIn !== null && read.readIn !== Dexie.currentTransaction?.idbtrans) return undefined;
  return read.top;
}

function rememberTop(db: LocalDatabase, top: LooseTop): void {
  const transaction = Dexie.currentTransaction?.idbtrans ?? null;
  const read: ReadTop = { top, readIn: transaction };
  transaction?.addEventListener('complete', () => (read.readIn = null));
  looseTops.set(db, read);
}

/** Reads the top by walking the order index down from its end: every row above it is read. */
async function walkedLooseTop(ctx: EngineContext, isSibling: (item: Item) => boolean): Promise<LooseTop> {
  const top = await ctx.db.items
    .orderBy('order')
    .reverse()
    .filter((item) => isSibling(item) && orderOf(item) !== null)
    .first();
  return top === undefined ? NO_LOOSE_ITEMS : { order: top.order, id: top.id };
}

/**
 * The top known before, brought up to date with the item rows written since, which are read again:
 * only a written row can rise above the top or take the top away. Undefined when that is not
 * enough to tell (a write that named no rows, or the top's item gone with no written row at or
 * above its key).
 */
async function checkedLooseTop(
  ctx: EngineContext,
  known: LooseTop,
  writes: ItemOrderWrites,
  isSibling: (item: Item) => boolean,
): Promise<LooseTop | undefined> {
  if (writes.wide) return undefined;
  if (writes.ids.size === 0) return known;
  let top: LooseTop | undefined = known;
  if (known.id !== null && writes.ids.has(known.id)) top = undefined;
  for (const row of await ctx.db.items.bulkGet([...writes.ids])) {
    if (row === undefined || !isSibling(row)) continue;
    const order = orderOf(row);
    if (order === null || (known.order !== null && order < known.order)) continue;
    if (top === undefined || top.order === null || order > top.order) top = { order, id: row.id };
  }
  return top;
}

/** Whether a live loose item already holds the key. */
async function isLooseKeyTaken(
  ctx: EngineContext,
  key: string,
  isSibling: (item: Item) => boolean,
): Promise<boolean> {
  const holder = await ctx.db.items
    .where('order')
    .equals(key)
    .filter((item) => isSibling(item) && orderOf(item) !== null)
    .first();
  return holder !== undefined;
}

/**
 * The key after every live loose item. No index holds the loose items, so their top is kept per
 * database and checked against the item writes since it was read; the order index is walked only
 * for the first placement, or when those writes cannot tell.
 *
 * Other pages write the same database under the same write lock, so their writes and this one are
 * ordered; Dexie tells this page of their writes once they committed, which may come after this
 * page's next write job has begun. The key about to be given is therefore looked up first: when a
 * live loose item of another page already holds it, the index is walked. A row another page wrote
 * above the key in that moment by other means (a sync pull) is not seen and the new item goes
 * below it; where two items share an order key, the lists keep them by id.
 *
 * A top read inside a transaction may include that transaction's own writes, so it is trusted
 * outside that transaction only once it committed.
 */
async function appendedLooseOrder(ctx: EngineContext, isSibling: (item: Item) => boolean): Promise<string> {
  const writes = ctx.db.itemOrders.take();
  const known = trustedTop(ctx.db);
  let top = known === undefined ? undefined : await checkedLooseTop(ctx, known, writes, isSibling);
  if (top !== undefined && (await isLooseKeyTaken(ctx, orderKeyBetween(top.order, null), isSibling))) {
    top = undefined;
  }
  top ??= await walkedLooseTop(ctx, isSibling);
  rememberTop(ctx.db, top);
  return orderKeyBetween(top.order, null);
}

/**
 * Reads the loose items' top ahead of the first placement, off the write queue, so that the first
 * item added to the Inbox after the start does not wait for the walk. The writes taken here are
 * all in the walk: a read transaction starts only after every write transaction begun before it
 * has committed. A top some placement remembered meanwhile is kept.
 */
export async function warmLoosePlacement(ctx: EngineContext): Promise<void> {
  if (looseTops.has(ctx.db)) return;
  ctx.db.itemOrders.take();
  const top = await walkedLooseTop(ctx, siblingTest({}));
  if (!looseTops.has(ctx.db)) rememberTop(ctx.db, top);
}

/** The key that places an item after every live sibling ("V" when there is none). */
export async function appendedOrder(ctx: EngineContext, fields: SiblingFields): Promise<string> {
  const siblings = indexedSiblings(ctx, fields);
  if (siblings === null) return appendedLooseOrder(ctx, siblingTest(fields));
  let last: string | null = null;
  for (const sibling of await siblings) {
    const order = orderOf(sibling);
    if (order !== null && (last === null || order > last)) last = order;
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
