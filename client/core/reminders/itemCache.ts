/**
 * The items of the engines the reminder feed reads, kept between its runs: a
 * run after a change notification re-reads only the rows the notice names
 * instead of every item of every workspace.
 */

import type { AppEngine } from '../engine/engine';
import type { ChangeNotice } from '../engine/changeNotice';
import type { Item } from '../model/records';

interface CachedItems {
  /** The live items by id once read. */
  rows: Map<string, Item> | null;
  /** Ids changed since the rows were read (also while they were being read). */
  stale: Set<string>;
}

export interface FeedItemCache {
  /** The engine's live items by id, read whole once and then patched by the changes noted. */
  itemsOf(engine: AppEngine): Promise<ReadonlyMap<string, Item>>;
  /** Takes in a change notice of the engine. */
  note(engine: AppEngine, notice: ChangeNotice): void;
  /** Forgets every engine but these. */
  keepOnly(engines: readonly AppEngine[]): void;
  clear(): void;
}

export function createFeedItemCache(): FeedItemCache {
  const cached = new Map<AppEngine, CachedItems>();

  async function patch(engine: AppEngine, entry: CachedItems, rows: Map<string, Item>): Promise<void> {
    if (entry.stale.size === 0) return;
    const ids = [...entry.stale];
    entry.stale.clear();
    const stored = await engine.ctx.items.getMany(ids);
    ids.forEach((id, index) => {
      const row = stored[index];
      if (row === undefined || row.deletedAt) rows.delete(id);
      else rows.set(id, row);
    });
  }

  return {
    async itemsOf(engine) {
      let entry = cached.get(engine);
      if (entry === undefined) {
        entry = { rows: null, stale: new Set() };
        cached.set(engine, entry);
      }
      if (entry.rows === null) {
        const rows = new Map((await engine.ctx.items.all()).map((item) => [item.id, item] as const));
        if (cached.get(engine) !== entry) return rows;
        entry.rows = rows;
      }
      await patch(engine, entry, entry.rows);
      return entry.rows;
    },
    note(engine, notice) {
      const entry = cached.get(engine);
      if (entry === undefined || !notice.tables.has('items')) return;
      const ids = notice.ids.get('items');
      if (notice.reset || ids === undefined) cached.delete(engine);
      else for (const id of ids) entry.stale.add(id);
    },
    keepOnly(engines) {
      for (const engine of [...cached.keys()]) if (!engines.includes(engine)) cached.delete(engine);
    },
    clear() {
      cached.clear();
    },
  };
}
