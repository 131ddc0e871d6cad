/**
 * The writes of a bulk action over picked rows: one transaction id for all of them, every write
 * started at once, one toast once they are done. A write that fails leaves the others recorded under
 * the shared id; the failure toast can undo them while nothing else happened since.
 */
import { isInbox, type Item, type ItemPriority } from '@core';
import type { TextFunction } from '@i18n';
import { showToast } from '@shell';
import type { ItemListOps, ListWriteOptions } from './itemListOps';

export interface BulkDestination {
  inbox?: boolean;
  projectId: string | null;
  areaId: string | null;
}

/** Where an item sat before a bulk move, written back whole by the move's undo. */
export type PlacementSnapshot = Pick<
  Item,
  'id' | 'projectId' | 'headingId' | 'parentId' | 'areaId' | 'scheduledFor' | 'someday' | 'evening' | 'order'
> & { inbox: boolean };

export function placementOf(item: Item): PlacementSnapshot {
  return {
    id: item.id,
    projectId: item.projectId ?? null,
    headingId: item.headingId ?? null,
    parentId: item.parentId ?? null,
    areaId: item.areaId ?? null,
    // Rows whose Inbox state is derived carry no flag: the undo has to name it either way.
    inbox: isInbox(item),
    scheduledFor: item.scheduledFor ?? null,
    someday: item.someday ?? false,
    evening: item.evening ?? false,
    order: item.order,
  };
}

/** The patch that moves one item to the destination. */
export function movePatch(destination: BulkDestination): Partial<Item> {
  const inbox = destination.inbox ?? false;
  const patch: Partial<Item> = { projectId: destination.projectId, areaId: destination.areaId, inbox };
  if (inbox) Object.assign(patch, { parentId: null, scheduledFor: null, someday: false, evening: false });
  return patch;
}

export interface BulkContext {
  ops: ItemListOps;
  t: TextFunction;
}

type Write = (id: string, options: ListWriteOptions) => Promise<unknown>;

/**
 * Runs `write` for every id under one transaction. On success answers the history order read once
 * the writes are done; on any failure shows the failure toast and answers null.
 */
async function writeAll(
  { ops, t }: BulkContext,
  ids: readonly string[],
  write: Write,
): Promise<number | null> {
  const transactionId = ops.transaction();
  const results = await Promise.allSettled(ids.map((id) => write(id, { transactionId })));
  const order = ops.historyOrder();
  if (results.every((result) => result.status === 'fulfilled')) return order;
  const written = results.some((result) => result.status === 'fulfilled');
  showToast(
    t('planning.moveFailed'),
    written ? { label: t('command.undo'), run: () => undoWhileLatest(ops, order) } : undefined,
  );
  return null;
}

function undoWhileLatest(ops: ItemListOps, order: number): void {
  if (ops.historyOrder() === order) void ops.undo();
}

/** The toast of an undoable bulk action: its undo acts only while that action is still the latest. */
function undoToast({ ops, t }: BulkContext, message: string, order: number): void {
  showToast(message, { label: t('command.undo'), run: () => undoWhileLatest(ops, order) });
}

export async function bulkComplete(context: BulkContext, ids: readonly string[]): Promise<boolean> {
  const order = await writeAll(context, ids, (id, options) => context.ops.complete(id, undefined, options));
  if (order === null) return false;
  undoToast(context, context.t('triage.completedToast', { count: ids.length }), order);
  return true;
}

export async function bulkRemove(context: BulkContext, ids: readonly string[]): Promise<boolean> {
  const order = await writeAll(context, ids, (id, options) => context.ops.remove(id, options));
  if (order === null) return false;
  undoToast(context, context.t('triage.deletedToast', { count: ids.length }), order);
  return true;
}

export async function bulkSchedule(context: BulkContext, ids: readonly string[], day: string | null) {
  return (await writeAll(context, ids, (id, options) => context.ops.schedule(id, day, options))) !== null;
}

export async function bulkEvening(context: BulkContext, ids: readonly string[]) {
  return (await writeAll(context, ids, (id, options) => context.ops.setEvening(id, true, options))) !== null;
}

export async function bulkSomeday(context: BulkContext, ids: readonly string[]) {
  return (await writeAll(context, ids, (id, options) => context.ops.setSomeday(id, true, options))) !== null;
}

export async function bulkPrioritize(
  context: BulkContext,
  ids: readonly string[],
  priority: ItemPriority | null,
) {
  const patch: Partial<Item> = { priority: priority ?? undefined };
  return (await writeAll(context, ids, (id, options) => context.ops.update(id, patch, options))) !== null;
}

export async function bulkMove(
  context: BulkContext,
  ids: readonly string[],
  destination: BulkDestination,
): Promise<boolean> {
  const { ops, t } = context;
  const snapshots = ids.flatMap((id) => {
    const item = ops.byId(id);
    return item ? [placementOf(item)] : [];
  });
  const patch = movePatch(destination);
  const order = await writeAll(context, ids, (id, options) => ops.update(id, patch, options));
  if (order === null) return false;
  showToast(t('triage.movedToast', { count: snapshots.length }), {
    label: t('command.undo'),
    run: () => void restorePlacements(ops, snapshots),
  });
  return true;
}

/** Writes every snapshot back in one new transaction, whatever happened since. */
export async function restorePlacements(ops: ItemListOps, snapshots: readonly PlacementSnapshot[]) {
  const transactionId = ops.transaction();
  await Promise.allSettled(
    snapshots.map(({ id, ...placement }) => ops.update(id, placement as Partial<Item>, { transactionId })),
  );
}
