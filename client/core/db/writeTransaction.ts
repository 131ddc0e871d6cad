/**
 * Runs a write over some tables inside the transaction the caller is already in, when that one
 * writes all of them, else in a new read-write transaction. A Dexie sub-transaction locks its
 * parent while it runs: every request the parent issues meanwhile waits until the sub-transaction
 * ends, so writes meant to reach the store together (a command's row, its log entry and its
 * activity) would go one after another. Inside the caller's transaction the work is part of it:
 * its failure fails the caller's work when it is raised there, and the caller's abort takes the
 * work's writes with it.
 */

import { Dexie, type Table } from 'dexie';

function nameOf(table: string | Table): string {
  return typeof table === 'string' ? table : table.name;
}

export function writeTransaction<T>(
  db: Dexie,
  tables: readonly (string | Table)[],
  work: () => Promise<T>,
): Promise<T> {
  const current = Dexie.currentTransaction;
  if (
    current !== null &&
    current !== undefined &&
    current.db === db &&
    current.active &&
    current.mode === 'readwrite' &&
    tables.every((table) => current.storeNames.includes(nameOf(table)))
  ) {
    // Answered as the store's own kind of promise: the caller that awaits it goes on inside its
    // transaction, as after awaiting a request.
    return Dexie.Promise.resolve(work());
  }
  return db.transaction('rw', [...tables], work);
}
