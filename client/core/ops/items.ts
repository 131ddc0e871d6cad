/**
 * Item operations: the only way the client changes items. Each builds one
 * command with the command that undoes it and hands it to the engine's bus;
 * the rows a command depends on are read inside the engine's write queue,
 * so the row replaced is the row read.
 */

import type { Command } from '../engine/commandBus';
import { type Preview, rowPreview } from '../engine/screenRows';
import type { AppEngine } from '../engine/engine';
import type { EngineContext } from '../engine/context';
import { localDateKey, toDateKey } from '../kernel/dateKeys';
import { orderKeyForPlacement } from '../kernel/orderKeys';
import { isInbox, isSet, PLACEMENT_MEMBERS } from '../kernel/predicates';
import type { DateKey, EmbeddedReminder, IsoTime, Item, ItemLink, RecurrenceRule } from '../model/records';
import { stampRow } from '../repo/stamp';
import { copyOwn, hasOwn, overlayOwn, setOwn } from '../util/json';
import {
  appendedOrder,
  doneStateFor,
  initialStateFor,
  nextSiblingOrderAbove,
  siblingKeyOf,
} from './itemPlacement';
import { isValidLink, normalizeLinks } from './links';
import { removeRecord } from './recovery';
import { nextOccurrenceItem } from './recurrence';
import { type CommandFlags, commandFlags, createRow } from './rowCommands';
import type { ItemSeriesPayload } from './series';

/** What an operation passes on to its command: a transaction id and whether it can be undone. */
export type MutationOptions = CommandFlags;

/** The members a caller may give a new item; any other member is ignored. */
export type NewItemInput = {
  title: string;
  id?: string;
  /** A date key or an ISO instant; null leaves the item unscheduled. */
  scheduledFor?: string | null;
} & Partial<
  Pick<
    Item,
    | 'type'
    | 'projectId'
    | 'areaId'
    | 'parentId'
    | 'headingId'
    | 'dueAt'
    | 'priority'
    | 'tags'
    | 'someday'
    | 'evening'
    | 'body'
    | 'assigneeId'
    | 'inbox'
    | 'state'
    | 'source'
  >
>;

/** Members of an item to change; a member present with the value undefined is cleared. */
export type ItemPatch = { [K in keyof Item]?: Item[K] | undefined };

/** The device's IANA time zone, as its date formatting uses it. */
export function deviceTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}

function todayOf(ctx: EngineContext): DateKey {
  return localDateKey(ctx.clock.now());
}

function givenText(value: string | undefined): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

async function newItemRow(ctx: EngineContext, input: NewItemInput, now: IsoTime): Promise<Item> {
  const projectId = input.projectId ?? null;
  const areaId = input.areaId ?? null;
  const parentId = input.parentId ?? null;
  const evening = input.evening === true;
  let scheduledFor: DateKey | null | undefined;
  if (evening) scheduledFor = toDateKey(input.scheduledFor) ?? todayOf(ctx);
  else if (input.scheduledFor !== undefined) scheduledFor = toDateKey(input.scheduledFor);
  const someday = input.someday === true && !evening;
  const inbox =
    typeof input.inbox === 'boolean'
      ? input.inbox
      : isInbox({ projectId, areaId, parentId, scheduledFor, dueAt: input.dueAt, someday });
  const row: Item = {
    id: givenText(input.id) ?? ctx.ids.next(),
    type: givenText(input.type) ?? 'task',
    title: input.title.trim(),
    areaId,
    projectId,
    parentId,
    inbox,
    state: givenText(input.state) ?? (await initialStateFor(ctx, projectId)),
    order: await appendedOrder(ctx, { projectId, areaId, parentId }),
    source: givenText(input.source) ?? 'manual',
    createdBy: 'user',
    createdAt: now,
    updatedAt: now,
  };
  if (scheduledFor !== undefined) row.scheduledFor = scheduledFor;
  if (isSet(input.dueAt)) row.dueAt = input.dueAt;
  if (isSet(input.priority)) row.priority = input.priority;
  if (input.tags !== undefined && input.tags !== null) row.tags = input.tags;
  if (someday) row.someday = true;
  if (evening) row.evening = true;
  if (input.body !== undefined && input.body !== null) row.body = input.body;
  if (input.assigneeId !== undefined) row.assigneeId = input.assigneeId;
  if (isSet(input.headingId) && isSet(projectId)) row.headingId = input.headingId;
  return row;
}

/**
 * A new item, in the inbox unless placed, appended after its siblings. Its
 * order is computed in the write queue, so items created together never
 * share a key. Undoing the creation soft-deletes the row.
 */
export function createItem(
  engine: AppEngine,
  input: NewItemInput,
  options: MutationOptions = {},
): Promise<Item> {
  return createRow<Item>(engine, 'item', (now) => newItemRow(engine.ctx, input, now), options);
}

/**
 * The stored row with the patch laid over it and the rules of an update applied, and whether the
 * item moved to another sibling group without an order of its own, so it still needs one.
 */
function laidOver(ctx: EngineContext, stored: Item, patch: ItemPatch): { row: Item; needsOrder: boolean } {
  const row = copyOwn(stored);
  for (const name of Object.keys(patch)) {
    const value = (patch as Record<string, unknown>)[name];
    if (value === undefined) delete row[name];
    else setOwn(row, name, value);
  }
  setOwn(row, 'updatedAt', ctx.clock.nowIso());
  if (hasOwn(patch, 'scheduledFor')) setOwn(row, 'scheduledFor', toDateKey(patch.scheduledFor));
  const patchHasInbox = hasOwn(patch, 'inbox');
  if (typeof stored.inbox !== 'boolean' && typeof patch.inbox !== 'boolean') {
    setOwn(row, 'inbox', isInbox(stored));
  }
  if (!patchHasInbox && PLACEMENT_MEMBERS.some((name) => hasOwn(patch, name) && isSet(row[name]))) {
    setOwn(row, 'inbox', false);
  }
  const projectChanged = (stored.projectId ?? null) !== (row.projectId ?? null);
  if (projectChanged && !hasOwn(patch, 'headingId') && isSet(row.headingId)) setOwn(row, 'headingId', null);
  return { row, needsOrder: !hasOwn(patch, 'order') && siblingKeyOf(stored) !== siblingKeyOf(row) };
}

/** The stored row with the patch laid over it, appended to its new sibling group when it moved. */
async function patchedRow(ctx: EngineContext, stored: Item, patch: ItemPatch): Promise<Item> {
  const { row, needsOrder } = laidOver(ctx, stored, patch);
  if (needsOrder) setOwn(row, 'order', await appendedOrder(ctx, row));
  return row;
}

/**
 * What the update shows at once over the row the screen holds, stamped as a write stamps it; none
 * when the screen holds no row or the item's new place needs a read of the database. Only an
 * update whose patch is built without reading asks for one.
 */
function previewOf(
  engine: AppEngine,
  id: string,
  buildPatch: (stored: Item) => Promise<ItemPatch> | ItemPatch,
): Preview | undefined {
  const held = engine.bus.screen.held<Item>('items', id);
  if (held === undefined) return undefined;
  let patch: Promise<ItemPatch> | ItemPatch;
  try {
    patch = buildPatch(held);
  } catch {
    // The write's own build, from the stored row, raises what the caller is to hear.
    return undefined;
  }
  if (patch instanceof Promise) throw new TypeError('previewOf: the patch needs a synchronous build');
  const { row, needsOrder } = laidOver(engine.ctx, held, patch);
  return needsOrder ? undefined : rowPreview('items', id, stampRow(held, row), held);
}

/**
 * Shows the update at once over the row the stores hold, where that needs no read; then reads
 * the item in the write's own transaction (failing with `operation` and the id when there is
 * none), builds the patch from it and dispatches the update, so the row written is built from
 * the row stored, whatever the screen held.
 * Answers the row as the write stored it (as read when the update changed nothing).
 */
async function patchItem(
  engine: AppEngine,
  id: string,
  operation: string,
  buildPatch: (stored: Item) => Promise<ItemPatch> | ItemPatch,
  options: MutationOptions & { shown?: false } = {},
): Promise<Item> {
  const { ctx, bus } = engine;
  let read: Item | undefined;
  const build = async (): Promise<Command> => {
    const stored = await ctx.items.get(id);
    if (stored === undefined) throw new Error(`${operation}: no item ${id}`);
    read = stored;
    const row = await patchedRow(ctx, stored, await buildPatch(stored));
    return {
      kind: 'item.put',
      payload: row,
      inverse: { kind: 'item.put', payload: stored },
      ...commandFlags(options),
    };
  };
  const preview = options.shown === false ? undefined : previewOf(engine, id, buildPatch);
  const { written } = await bus.dispatchPreparedWritten(build, { preview });
  return (written.rows.get('items')?.get(id) as Item | undefined) ?? (read as Item);
}

/**
 * Changes the members of the patch. A date is stored as its date key; a new
 * project, area, parent, date, due or someday takes the item out of the
 * inbox; a new project drops the heading; a new sibling group appends the
 * item at its end unless the patch gives an order. Only the members that
 * differ are written, so changes made meanwhile by others survive.
 */
export function updateItem(
  engine: AppEngine,
  id: string,
  patch: ItemPatch,
  options: MutationOptions = {},
): Promise<Item> {
  return patchItem(engine, id, 'updateItem', () => patch, options);
}

/** Assigns the item to a user (null unassigns), naming who assigned it. */
export function assignItem(
  engine: AppEngine,
  id: string,
  assigneeId: string | null,
  assignedById?: string | null,
): Promise<Item> {
  return updateItem(engine, id, {
    assigneeId,
    assignedById: assigneeId === null ? null : (assignedById ?? null),
  });
}

function linksOf(item: Item): ItemLink[] {
  return Array.isArray(item.links) ? item.links : [];
}

/** Adds a link at the end of the item's links, replacing one with the same uri. */
export function linkItem(engine: AppEngine, id: string, link: ItemLink): Promise<Item> {
  return patchItem(engine, id, 'linkItem', (stored) => {
    const uri = typeof link.uri === 'string' ? link.uri.trim() : '';
    if (!isValidLink(uri)) throw new Error(`linkItem: invalid link ${String(link.uri)}`);
    const kept = linksOf(stored).filter((entry) => entry.uri !== uri);
    return { links: normalizeLinks([...kept, { ...link, uri }]) ?? [] };
  });
}

/** Removes the item's link with the uri. */
export function unlinkItem(engine: AppEngine, id: string, uri: string): Promise<Item> {
  return patchItem(engine, id, 'unlinkItem', (stored) => ({
    links: linksOf(stored).filter((entry) => entry.uri !== uri),
  }));
}

/**
 * Completes the item: its first completion time is kept, its state becomes
 * the done state of its project's workflow, and a repeating item gets its
 * next occurrence in the same command. Undoing withdraws that occurrence
 * only while it is open and untouched. Answers the completed row as built.
 */
export async function completeItem(
  engine: AppEngine,
  id: string,
  order?: string | null,
  options: Pick<MutationOptions, 'transactionId'> = {},
): Promise<Item> {
  const { ctx, bus } = engine;
  let built: Item | undefined;
  await bus.dispatchPrepared(async (): Promise<Command> => {
    const stored = await ctx.items.get(id);
    if (stored === undefined) throw new Error(`completeItem: no item ${id}`);
    const now = ctx.clock.nowIso();
    const completed = copyOwn(stored);
    setOwn(completed, 'completedAt', stored.completedAt || now);
    setOwn(completed, 'updatedAt', now);
    const done = await doneStateFor(ctx, stored.projectId);
    if (done !== undefined) setOwn(completed, 'state', done);
    const hasOrder = typeof order === 'string';
    if (hasOrder) setOwn(completed, 'order', order);
    const next = stored.recurrence ? await nextOccurrenceItem(engine, completed) : undefined;

    const payload: ItemSeriesPayload = { item: completed };
    const inverse: ItemSeriesPayload = { item: stored };
    if (hasOrder) {
      payload.order = order;
      inverse.order = stored.order;
    }
    if (next !== undefined) {
      payload.next = next;
      inverse.removeNext = next.id;
      inverse.nextBaseline = next;
    }
    built = completed;
    return {
      kind: 'item.series',
      payload: payload as unknown as Command['payload'],
      inverse: { kind: 'item.series', payload: inverse as unknown as Command['payload'] },
      ...commandFlags({ transactionId: options.transactionId }),
    };
  });
  return built as Item;
}

/** Opens a completed item again in the first state of its project's workflow. */
export function uncompleteItem(engine: AppEngine, id: string): Promise<Item> {
  return patchItem(
    engine,
    id,
    'uncompleteItem',
    async (stored) => ({
      completedAt: undefined,
      state: await initialStateFor(engine.ctx, stored.projectId),
    }),
    { shown: false },
  );
}

/** Schedules the item for a day (a date key or an ISO instant), or clears its day. */
export function scheduleItem(
  engine: AppEngine,
  id: string,
  day: string | null,
  options: MutationOptions = {},
): Promise<Item> {
  const patch: ItemPatch = isSet(day)
    ? { scheduledFor: day, evening: false, someday: false }
    : { scheduledFor: undefined, evening: false };
  return updateItem(engine, id, patch, options);
}

/**
 * Places the item between two sibling keys. When `before` is not below
 * `after` (equal keys, or neighbours read out of order) the upper bound is
 * the next sibling key above `before`, read in the write queue, so the item
 * lands right after `before` instead of after every later sibling.
 */
export function reorderItem(
  engine: AppEngine,
  id: string,
  before: string | null,
  after: string | null,
): Promise<Item> {
  return patchItem(
    engine,
    id,
    'reorderItem',
    async (stored) => {
      const outOfOrder = before !== null && after !== null && before >= after;
      const above = outOfOrder ? await nextSiblingOrderAbove(engine.ctx, stored, before, stored.id) : null;
      return { order: orderKeyForPlacement(before, after, above) };
    },
    { shown: false },
  );
}

/** Moves the item to Someday (leaving the evening) or back; its day stays. */
export function setSomeday(
  engine: AppEngine,
  id: string,
  on: boolean,
  options: MutationOptions = {},
): Promise<Item> {
  return updateItem(engine, id, on ? { someday: true, evening: false } : { someday: false }, options);
}

/** Plans the item for this evening (today, out of Someday) or takes it out of the evening. */
export function setEvening(
  engine: AppEngine,
  id: string,
  on: boolean,
  options: MutationOptions = {},
): Promise<Item> {
  const patch: ItemPatch = on
    ? { evening: true, someday: false, scheduledFor: todayOf(engine.ctx) }
    : { evening: false };
  return updateItem(engine, id, patch, options);
}

/** Stores the repeat rule, in its own zone or else the device's; null stops repeating. */
export function setRecurrence(
  engine: AppEngine,
  id: string,
  rule: RecurrenceRule | null,
  options: MutationOptions = {},
): Promise<Item> {
  const recurrence =
    rule === null ? null : overlayOwn(rule, { timeZone: givenText(rule.timeZone) ?? deviceTimeZone() });
  return updateItem(engine, id, { recurrence }, options);
}

function remindersOf(item: Item): EmbeddedReminder[] {
  return Array.isArray(item.reminders) ? item.reminders : [];
}

/** Adds a reminder held in the item row, at an ISO instant. */
export function addReminder(engine: AppEngine, id: string, at: IsoTime): Promise<Item> {
  return patchItem(engine, id, 'addReminder', (stored) => ({
    reminders: [...remindersOf(stored), { id: engine.ctx.ids.next(), at }],
  }));
}

/** Removes a reminder held in the item row. */
export function removeReminder(engine: AppEngine, id: string, reminderId: string): Promise<Item> {
  return patchItem(engine, id, 'removeReminder', (stored) => ({
    reminders: remindersOf(stored).filter((entry) => entry.id !== reminderId),
  }));
}

/** Soft-deletes the item with its subtasks, comments and attachments. */
export async function removeItem(
  engine: AppEngine,
  id: string,
  options: MutationOptions = {},
): Promise<Item> {
  return (await removeRecord(engine, 'items', id, options)) as Item;
}
