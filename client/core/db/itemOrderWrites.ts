/**
 * Which item rows were written since their reader last took them: the
 * writes of this page as each is made, inside its transaction (so a read later in the same
 * transaction can be checked against them), and the writes of the other pages of the origin as
 * Dexie tells of them once they committed. A reader that keeps something derived from the order
 * index reads only these rows again instead of walking the index.
 */

import {
  Dexie,
  type DBCore,
  type DBCoreTable,
  type IntervalTree,
  type Middleware,
  type ObservabilitySet,
  RangeSet,
} from 'dexie';

/** The item writes since the last take. */
export interface ItemOrderWrites {
  /** Ids of the rows put or deleted. */
  readonly ids: ReadonlySet<string>;
  /** A write named no rows (a cleared table, a deleted key range, a bulk put): anything may have changed. */
  readonly wide: boolean;
}

/** A put of more rows than this is taken as wide, as Dexie tells other pages of it. */
const NAMED_ROWS_LIMIT = 50;

const ITEMS = 'items';

interface Collected {
  ids: Set<string>;
  wide: boolean;
}

const collected = (): Collected => ({ ids: new Set(), wide: false });

/** Collects the item writes of one database for one reader. */
export class ItemOrderWatch {
  private pending = collected();

  constructor(private readonly dbName: string) {}

  /** The writes collected so far; collecting starts afresh. */
  take(): ItemOrderWrites {
    const taken = this.pending;
    this.pending = collected();
    return taken;
  }

  /** The middleware to install with `db.use`. */
  readonly middleware: Middleware<DBCore> = {
    stack: 'dbcore',
    name: 'itemOrderWrites',
    create: (down) => ({
      ...down,
      table: (name) => (name === ITEMS ? this.watched(down.table(name)) : down.table(name)),
    }),
  };

  private watched(table: DBCoreTable): DBCoreTable {
    return {
      ...table,
      mutate: (request) => {
        const pending = this.pending;
        if (request.type === 'deleteRange') pending.wide = true;
        else if (request.type === 'delete') addIds(pending, request.keys);
        else if (request.values.length > NAMED_ROWS_LIMIT) pending.wide = true;
        else
          addIds(
            pending,
            request.values.map((value: { id?: unknown }) => value.id),
          );
        return table.mutate(request);
      },
    };
  }

  /** Takes in what Dexie tells of a committed change: the parts of this database's items table. */
  heard(parts: ObservabilitySet): void {
    if ('all' in parts) {
      this.pending.wide = true;
      return;
    }
    const ids: IntervalTree | undefined = parts[`idb://${this.dbName}/${ITEMS}/`];
    if (ids === undefined) return;
    // Another page's parts come as plain copies of the ranges' trees, without their methods.
    for (const range of RangeSet(ids)) {
      if (typeof range.from === 'string' && range.from === range.to) this.pending.ids.add(range.from);
      else this.pending.wide = true;
    }
  }
}

function addIds(pending: Collected, keys: readonly unknown[]): void {
  for (const key of keys) {
    if (typeof key === 'string') pending.ids.add(key);
    else pending.wide = true;
  }
}

/**
 * The watches of the page, told of every committed change Dexie hears of, this page's and other
 * pages'. A watch is held weakly, so a database closed and dropped takes its watch with it.
 */
const watches = new Set<WeakRef<ItemOrderWatch>>();
let listening = false;

function tellWatches(parts: ObservabilitySet): void {
  for (const ref of watches) {
    const watch = ref.deref();
    if (watch === undefined) watches.delete(ref);
    else watch.heard(parts);
  }
}

/** Installs a watch of the item writes on the database and answers it. */
export function watchItemOrders(db: Dexie): ItemOrderWatch {
  const watch = new ItemOrderWatch(db.name);
  db.use(watch.middleware);
  watches.add(new WeakRef(watch));
  if (!listening) {
    listening = true;
    Dexie.on('storagemutated', tellWatches);
  }
  return watch;
}
