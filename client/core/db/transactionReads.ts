/**
 * Rows read once in a transaction are answered from memory for the rest of it, until it writes
 * them. A command reads its row to build itself, the bus reads it again to lay the changed
 * members over it, and the repository once more to stamp it and to save a revision, all in one
 * transaction; each read is a round trip to the storage process, the largest part of an edit's
 * cost. Within one transaction nothing else writes to its tables, so the row as last read or
 * written there is the row stored. Rows are handed out as copies, as a read from the store would
 * give them.
 *
 * The middleware answers with the store's own promises (and a memory hit with a Dexie promise),
 * never through async functions: a native promise in this chain throws off Dexie's tracking of
 * the transaction its caller's awaits go on in, so that, with other work on the database at the
 * same time, the caller's next request runs outside the transaction and the transaction commits
 * early under it.
 */

import Dexie, { type DBCore, type DBCoreTable, type DBCoreTransaction, type Middleware } from 'dexie';
import { keysOf } from './writeTracking';

/** What a transaction knows of one table: per text key, the row, or undefined for none stored. */
type KnownRows = Map<string, unknown>;

function copyOf<T>(value: T): T {
  return value === undefined ? value : structuredClone(value);
}

/** Follows the rows each open transaction has seen. */
class TransactionReads {
  private readonly known = new WeakMap<DBCoreTransaction, Map<string, KnownRows>>();

  readonly middleware: Middleware<DBCore> = {
    stack: 'dbcore',
    name: 'transactionReads',
    create: (down) => ({
      ...down,
      table: (name) => this.table(down.table(name), name),
    }),
  };

  private rowsOf(trans: DBCoreTransaction, table: string): KnownRows {
    let tables = this.known.get(trans);
    if (tables === undefined) {
      tables = new Map();
      this.known.set(trans, tables);
    }
    let rows = tables.get(table);
    if (rows === undefined) {
      rows = new Map();
      tables.set(table, rows);
    }
    return rows;
  }

  private table(table: DBCoreTable, name: string): DBCoreTable {
    return {
      ...table,
      get: (request) => {
        const rows = this.rowsOf(request.trans, name);
        const { key } = request;
        if (typeof key === 'string' && rows.has(key)) return Dexie.Promise.resolve(copyOf(rows.get(key)));
        return table.get(request).then((row: unknown) => {
          if (typeof key === 'string') rows.set(key, copyOf(row));
          return row;
        });
      },
      getMany: (request) => {
        const rows = this.rowsOf(request.trans, name);
        const known = (): unknown[] => request.keys.map((key: string) => copyOf(rows.get(key)));
        const unknown = request.keys.filter((key) => typeof key !== 'string' || !rows.has(key));
        if (unknown.length === 0) return Dexie.Promise.resolve(known());
        const partly = unknown.length < request.keys.length;
        return table.getMany(partly ? { ...request, keys: unknown } : request).then((read: unknown[]) => {
          unknown.forEach((key, index) => {
            if (typeof key === 'string') rows.set(key, copyOf(read[index]));
          });
          return partly ? known() : read;
        });
      },
      mutate: (request) =>
        table.mutate(request).then((response) => {
          const rows = this.rowsOf(request.trans, name);
          if (request.type === 'deleteRange' || response.numFailures > 0) {
            rows.clear();
            return response;
          }
          // A row deleted is known to be gone; a row put is read again if asked for: copying every
          // row a bulk write puts would cost more than the rare read of one of them.
          for (const key of keysOf(request, response)) {
            if (typeof key !== 'string') continue;
            if (request.type === 'delete') rows.set(key, undefined);
            else rows.delete(key);
          }
          return response;
        }),
    };
  }
}

/** The middleware to install on a database with `db.use`. */
export function transactionReads(): Middleware<DBCore> {
  return new TransactionReads().middleware;
}
