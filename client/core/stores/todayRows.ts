/**
 * The rows Today is drawn from, read through the indexes without the rest of the history: the
 * open dated rows whose first day may be today or earlier, the rows completed since the day began
 * (with a day's margin for texts written in other offsets), and the sub-items of both, whose
 * counts the rows show. A superset: the store's own rules pick Today's lists from it, so they come
 * out as from the whole table.
 *
 * It is the first read of the program's start, so it goes to the store itself, in one read-only
 * transaction, without the database layer's per-request work: each list's sub-items are asked for
 * as soon as the list arrives, all at once. Nothing of the layer's writing applies to a read; the
 * one member the layer keeps in stored rows only, the index key of open dated rows, is taken off.
 */

import { OPEN_DAY, openDayBound, withoutOpenDay } from '../db/openDayIndex';
import type { LocalDatabase } from '../db/localDatabase';
import { addDaysToKey, localDateKey } from '../kernel/dateKeys';
import type { Item } from '../model/records';
import { isLive } from '../repo/repositories';

/** The earliest completion text that may fall on the local day of `now`. */
function completionBound(now: Date): string {
  const dayStart = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  return addDaysToKey(dayStart.toISOString().slice(0, 10), -1);
}

function rowsOf(request: IDBRequest<unknown[]>): Promise<Item[]> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result as Item[]);
    request.onerror = () => reject(request.error ?? new Error('the read of Today rows failed'));
  });
}

/** The live rows Today may show at `now`, with their sub-items, in primary-key order. */
export async function readTodayRows(db: LocalDatabase, now: Date): Promise<Item[]> {
  // The database layer opens the transaction, as it opens the database (or refuses a closed one);
  // the reads go to the store under it.
  const lists = await db.transaction('r', db.items, (transaction) => {
    const items = transaction.idbtrans.objectStore(db.items.name);
    const children = items.index('parentId');
    // The sub-items of a list, one request per parent, asked for while the transaction is still
    // active: a cursor over the parents' keys would wait for the store once per parent.
    const withChildren = async (parents: Promise<Item[]>): Promise<Item[]> => {
      const rows = (await parents).filter(isLive);
      const nested = await Promise.all(rows.map((row) => rowsOf(children.getAll(IDBKeyRange.only(row.id)))));
      return [...rows, ...nested.flat().filter(isLive)];
    };
    return Promise.all([
      withChildren(
        rowsOf(items.index(OPEN_DAY).getAll(IDBKeyRange.upperBound(openDayBound(localDateKey(now))))),
      ),
      withChildren(rowsOf(items.index('completedAt').getAll(IDBKeyRange.lowerBound(completionBound(now))))),
    ]);
  });
  const byId = new Map<string, Item>();
  for (const row of lists.flat()) byId.set(row.id, withoutOpenDay(row));
  return [...byId.values()].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}
