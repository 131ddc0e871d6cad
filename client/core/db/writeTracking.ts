/**
 * Which rows a piece of work wrote: a Dexie middleware sees every put, add
 * and delete on the database and adds its primary keys to each open
 * tracking, so the command bus and the sync engine can say exactly which
 * rows of which tables they changed. Clearing a table, or deleting a key
 * range, marks the table as replaced as a whole.
 */

import type {
  DBCore,
  DBCoreMutateRequest,
  DBCoreMutateResponse,
  DBCoreTable,
  Dexie,
  Middleware,
} from 'dexie';
import { isSyncedTable } from '../model/tables';

/** The rows written, by table. */
export class WrittenRows {
  /** Per table, the primary keys put, added or deleted. */
  readonly ids = new Map<string, Set<string>>();
  /** Tables cleared or deleted by key range: their rows are not listed. */
  readonly replaced = new Set<string>();
  /**
   * Per table, a copy of each row as last put, while the table's writes were puts of at most
   * KEPT_ROWS_LIMIT rows; a table with a deletion or a larger write is left out, its rows to be read.
   */
  readonly rows = new Map<string, Map<string, unknown>>();
  private readonly unkept = new Set<string>();

  /** Every table written, replaced ones included. */
  get tables(): Set<string> {
    return new Set([...this.ids.keys(), ...this.replaced]);
  }

  get isEmpty(): boolean {
    return this.ids.size === 0 && this.replaced.size === 0;
  }

  addKeys(table: string, keys: readonly unknown[]): void {
    let ids = this.ids.get(table);
    if (ids === undefined) {
      ids = new Set();
      this.ids.set(table, ids);
    }
    for (const key of keys) if (typeof key === 'string') ids.add(key);
  }

  addReplaced(table: string): void {
    this.replaced.add(table);
    this.forgetRows(table);
  }

  /**
   * Keeps copies of the rows put, or forgets the table's rows when they are too many or not given.
   * Only rows of the synced tables are kept: no reader takes a log entry, a ticket or a file
   * from a notice, and a log entry of a subtree's delete carries thousands of rows.
   */
  keepRows(table: string, keys: readonly unknown[], values: readonly unknown[] | undefined): void {
    if (this.unkept.has(table)) return;
    if (!isSyncedTable(table)) {
      this.forgetRows(table);
      return;
    }
    const kept = this.rows.get(table) ?? new Map<string, unknown>();
    if (
      values === undefined ||
      values.length !== keys.length ||
      kept.size + values.length > KEPT_ROWS_LIMIT
    ) {
      this.forgetRows(table);
      return;
    }
    keys.forEach((key, index) => {
      if (typeof key === 'string') kept.set(key, structuredClone(values[index]));
    });
    this.rows.set(table, kept);
  }

  private forgetRows(table: string): void {
    this.unkept.add(table);
    this.rows.delete(table);
  }
}

/** A write of more rows than this is not kept (copying them would slow the write): its readers read them. */
export const KEPT_ROWS_LIMIT = 1_000;

/** The primary keys a write names: those it deleted, or those it put or added. */
export function keysOf(request: DBCoreMutateRequest, response: DBCoreMutateResponse): readonly unknown[] {
  if (request.type === 'delete') return request.keys;
  if (request.type === 'deleteRange') return [];
  return response.results ?? request.keys ?? [];
}

/** Follows the writes of one database for the trackings open at the time. */
export class WriteTracker {
  private readonly open = new Set<WrittenRows>();

  /** The middleware to install with `db.use`. */
  readonly middleware: Middleware<DBCore> = {
    stack: 'dbcore',
    name: 'writeTracking',
    create: (down) => ({
      ...down,
      table: (name) => this.trackedTable(down.table(name), name),
    }),
  };

  /** Runs `work` and answers its result with every row written while it ran. */
  async track<T>(work: () => Promise<T>): Promise<{ value: T; written: WrittenRows }> {
    const written = new WrittenRows();
    this.open.add(written);
    try {
      return { value: await work(), written };
    } finally {
      this.open.delete(written);
    }
  }

  /** Chained on the store's own promise, not awaited: see transactionReads.ts. */
  private trackedTable(table: DBCoreTable, name: string): DBCoreTable {
    return {
      ...table,
      mutate: (request) =>
        table.mutate(request).then((response) => {
          for (const written of this.open) {
            if (request.type === 'deleteRange') {
              written.addReplaced(name);
              continue;
            }
            const keys = keysOf(request, response);
            written.addKeys(name, keys);
            written.keepRows(name, keys, request.type === 'delete' ? undefined : request.values);
          }
          return response;
        }),
    };
  }
}

/** Installs a tracker on the database and answers it. */
export function trackWrites(db: Dexie): WriteTracker {
  const tracker = new WriteTracker();
  db.use(tracker.middleware);
  return tracker;
}
