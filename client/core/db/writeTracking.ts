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

/** The rows written, by table. */
export class WrittenRows {
  /** Per table, the primary keys put, added or deleted. */
  readonly ids = new Map<string, Set<string>>();
  /** Tables cleared or deleted by key range: their rows are not listed. */
  readonly replaced = new Set<string>();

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
  }
}

function keysOf(request: DBCoreMutateRequest, response: DBCoreMutateResponse): readonly unknown[] {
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

  private trackedTable(table: DBCoreTable, name: string): DBCoreTable {
    return {
      ...table,
      mutate: async (request) => {
        const response = await table.mutate(request);
        if (this.open.size === 0) return response;
        for (const written of this.open) {
          if (request.type === 'deleteRange') written.addReplaced(name);
          else written.addKeys(name, keysOf(request, response));
        }
        return response;
      },
    };
  }
}

/** Installs a tracker on the database and answers it. */
export function trackWrites(db: Dexie): WriteTracker {
  const tracker = new WriteTracker();
  db.use(tracker.middleware);
  return tracker;
}
