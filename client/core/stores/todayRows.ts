/**
 * The rows Today is drawn from, read through the indexes without the rest of the history: the
 * open dated rows whose first day may be today or earlier, the rows completed since the day began
 * (with a day's margin for texts written in other offsets), and the sub-items of both, whose
 * counts the rows show. A superset: the store's own rules pick Today's lists from it, so they come
 * out as from the whole table.
 */

import { OPEN_DAY, openDayBound } from '../db/openDayIndex';
import type { LocalDatabase } from '../db/localDatabase';
import { addDaysToKey, localDateKey } from '../kernel/dateKeys';
import type { Item } from '../model/records';
import { isLive } from '../repo/repositories';

/** The earliest completion text that may fall on the local day of `now`. */
function completionBound(now: Date): string {
  const dayStart = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  return addDaysToKey(dayStart.toISOString().slice(0, 10), -1);
}

/** The live rows Today may show at `now`, with their sub-items, in primary-key order. */
export async function readTodayRows(db: LocalDatabase, now: Date): Promise<Item[]> {
  return db.transaction('r', db.items, async () => {
    const [open, done] = await Promise.all([
      db.items
        .where(OPEN_DAY)
        .belowOrEqual(openDayBound(localDateKey(now)))
        .toArray(),
      db.items.where('completedAt').aboveOrEqual(completionBound(now)).toArray(),
    ]);
    const byId = new Map<string, Item>();
    for (const row of [...open, ...done]) if (isLive(row)) byId.set(row.id, row);
    // One request per parent, all at once: a cursor over the parents' keys would wait for the
    // store once per parent.
    const children = await Promise.all(
      [...byId.keys()].map((id) => db.items.where('parentId').equals(id).toArray()),
    );
    for (const row of children.flat()) if (isLive(row)) byId.set(row.id, row);
    return [...byId.values()].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  });
}
