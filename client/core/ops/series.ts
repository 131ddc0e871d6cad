/**
 * The item.series command: completes or un-completes an item together with
 * the next occurrence of its series, in one transaction.
 */

import { writeTransaction } from '../db/writeTransaction';
import type { EngineContext } from '../engine/context';
import type { CommandHandler } from '../engine/handlers';
import type { Item, JsonValue } from '../model/records';
import { isLive } from '../repo/repositories';
import { copyOwn, deepEqual, hasOwn, isPlainObject, setOwn } from '../util/json';

export interface ItemSeriesPayload {
  /** The item with the `state` and `completedAt` to write. */
  item: Item;
  /** The order key to write, when given. */
  order?: string;
  /** The next occurrence to create, or to revive when it is deleted. */
  next?: Item;
  /** On the inverse: the id of the occurrence to withdraw while it is untouched. */
  removeNext?: string;
  /** On the inverse: the occurrence as created, to tell whether it was changed since. */
  nextBaseline?: Item;
}

const BOOKKEEPING_MEMBERS = ['updatedAt', 'createdAt', '_fieldTimes', 'deletedAt'];

/** A shallow copy without `updatedAt`, `createdAt`, `_fieldTimes` and `deletedAt`. */
export function withoutBookkeeping<T extends object>(row: T): Partial<T> {
  const copy = copyOwn(row) as Record<string, unknown>;
  for (const name of BOOKKEEPING_MEMBERS) delete copy[name];
  return copy as Partial<T>;
}

function isItemRow(value: unknown): value is Item {
  return isPlainObject(value) && typeof value.id === 'string';
}

function checkedPayload(payload: JsonValue): ItemSeriesPayload {
  if (!isPlainObject(payload) || !isItemRow(payload.item)) {
    throw new TypeError('item.series: the payload must hold an item with a text id');
  }
  if (hasOwn(payload, 'next') && payload.next !== undefined && !isItemRow(payload.next)) {
    throw new TypeError('item.series: next must be an item with a text id');
  }
  return payload as unknown as ItemSeriesPayload;
}

function isUntouched(stored: Item, baseline: Item | undefined): boolean {
  if (stored.updatedAt === stored.createdAt) return true;
  return baseline !== undefined && deepEqual(withoutBookkeeping(stored), withoutBookkeeping(baseline));
}

/** The stored item (or the payload's) with the payload's state, completion and order. */
function seriesItem(stored: Item | undefined, input: ItemSeriesPayload, now: string): Item {
  const next = copyOwn(stored ?? input.item);
  setOwn(next, 'state', input.item.state);
  if (input.item.completedAt === undefined) delete next.completedAt;
  else setOwn(next, 'completedAt', input.item.completedAt);
  if (input.order !== undefined) setOwn(next, 'order', input.order);
  setOwn(next, 'updatedAt', now);
  return next;
}

/**
 * The item.series handler. The next occurrence is created when absent and
 * revived when deleted; a live one stays as it is. `removeNext` withdraws
 * the occurrence (a soft delete) only while it is open and untouched, so an
 * occurrence the user already changed survives the undo of a completion.
 */
export async function applyItemSeries(payload: JsonValue, ctx: EngineContext): Promise<void> {
  const input = checkedPayload(payload);
  const { db, items, clock } = ctx;
  await writeTransaction(db, db.tables, async () => {
    const stored = await items.get(input.item.id);
    await items.put(seriesItem(stored, input, clock.nowIso()));

    if (input.next !== undefined) {
      const existing = await items.get(input.next.id);
      if (existing === undefined) {
        await items.put(input.next);
      } else if (!isLive(existing)) {
        const revived = copyOwn(input.next);
        delete revived.deletedAt;
        setOwn(revived, 'updatedAt', clock.nowIso());
        await items.put(revived);
      }
    }

    if (typeof input.removeNext === 'string') {
      const occurrence = await items.get(input.removeNext);
      if (
        occurrence !== undefined &&
        isLive(occurrence) &&
        !occurrence.completedAt &&
        isUntouched(occurrence, input.nextBaseline)
      ) {
        const now = clock.nowIso();
        const withdrawn = copyOwn(occurrence);
        setOwn(withdrawn, 'deletedAt', now);
        setOwn(withdrawn, 'updatedAt', now);
        await items.put(withdrawn);
      }
    }
  });
}

/** The handlers this module's commands need. */
export const seriesHandlers: readonly CommandHandler[] = Object.freeze([
  { id: 'item.series', apply: applyItemSeries },
]);
