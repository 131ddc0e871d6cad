/**
 * Rows read once in a transaction are answered from memory for the rest of it, until it writes
 * them. A
 * command reads its row to build itself, the bus reads it again to lay the changed members over
 * it, and the repository once more to stamp it and to save a revision, all in one transaction;
 * each read is a round trip to the storage process, the largest part of an edit's cost. Within
 * one transaction nothing else writes to its tables, so the row as last read or written there is
 * the row stored. Rows are handed out as copies, as a read from the store would give them.
 */

import type { DBCore, DBCoreTable, DBCoreTransaction, Middleware } from 'dexie';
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
      get: async (request) => {
        const rows = this.rowsOf(request.trans, name);
        const { key } = request;
        if (typeof key === 'string' && rows.has(key)) return copyOf(rows.get(key));
        const row: unknown = await table.get(request);
        if (typeof key === 'string') rows.set(key, copyOf(row));
        return row;
      },
      getMany: async (request) => {
        const rows = this.rowsOf(request.trans, name);
        const unknown = request.keys.filter((key) => typeof key !== 'string' || !rows.has(key));
        if (unknown.length === 0) return request.keys.map((key: string) => copyOf(rows.get(key)));
        if (unknown.length < request.keys.length) {
          const read = await table.getMany({ ...request, keys: unknown });
          unknown.forEach((key, index) => {
            if (typeof key === 'string') rows.set(key, copyOf(read[index]));
          });
          return request.keys.map((key: string) => copyOf(rows.get(key)));
        }
        const read = await table.getMany(request);
        request.keys.forEach((key, index) => {
          if (typeof key === 'string') rows.set(key, copyOf(read[index]));
        });
        return read;
      },
      mutate: async (request) => {
        const response = await table.mutate(request);
        const rows = this.rowsOf(request.trans, name);
        if (request.type === 'deleteRange' || response.numFailures > 0) {
          rows.clear();
          return response;
        }
        const keys = keysOf(request, response);
        // A row deleted is known to be gone; a row put is read again if asked for: copying every
        // row a bulk write puts would cost more than the rare read of one of them.
        for (const key of keys) {
          if (typeof key !== 'string') continue;
          if (request.type === 'delete') rows.set(key, undefined);
          else rows.delete(key);
        }
        return response;
      },
    };
  }
}

/** The middleware to install on a database with `db.use`. */
export function transactionReads(): Middleware<DBCore> {
  return new TransactionReads().middleware;
}
