/**
 * An index of the open dated items: the items table's rows carry, as stored, a member holding the
 * first day on which the row may belong to Today (its earliest start, scheduled or due day), set
 * only on live, open rows not parked for some day. Today's rows are then the rows of that index up
 * to a day, a few dozen among a history of thousands, read without the rest.
 *
 * The member exists only in the stored row: a Dexie middleware under every other one sets it on
 * each row put and takes it off each row read, so no reader, writer, sync push or backup sees it
 * and every write, whoever makes it, keeps the index.
 *
 * The day is the date at the front of the stored text, whatever time zone the text was written
 * in, so the index does not depend on the device's zone; a reader asks for the rows up to two days
 * after its local today (the widest gap between the date in a text's own offset and the local
 * date) and applies the exact rules to what it gets. A dated text that does not begin with a date
 * indexes as the empty text, read every time.
 */

import type { DBCore, DBCoreCursor, DBCoreTable, Middleware } from 'dexie';
import { addDaysToKey } from '../kernel/dateKeys';
import type { DateKey } from '../model/records';
import { hasOwn } from '../util/json';

/** The stored member, and the name of its index. */
export const OPEN_DAY = '_openDay';

/** The widest gap in days between a text's date in its own offset and the local date of that instant. */
const ZONE_MARGIN_DAYS = 2;

const DATE_PREFIX = /^\d{4}-\d{2}-\d{2}/;

function dayOfText(value: unknown): string | null {
  if (typeof value !== 'string' || value === '') return null;
  return DATE_PREFIX.test(value) ? value.slice(0, 10) : '';
}

interface DatedRow {
  deletedAt?: unknown;
  completedAt?: unknown;
  someday?: unknown;
  scheduledFor?: unknown;
  startAt?: unknown;
  dueAt?: unknown;
}

/** The row's key in the index, or null when the row can belong to no list that follows the day. */
export function openDayOf(row: DatedRow): string | null {
  if (row.deletedAt || row.completedAt || row.someday === true) return null;
  let first: string | null = null;
  for (const value of [row.scheduledFor, row.startAt, row.dueAt]) {
    const day = dayOfText(value);
    if (day !== null && (first === null || day < first)) first = day;
  }
  return first;
}

/** The greatest key of the rows that may belong to Today on the local day `today`. */
export function openDayBound(today: DateKey): string {
  return addDaysToKey(today, ZONE_MARGIN_DAYS);
}

/** The row as stored: with its key set, or without the member when it has none. */
export function withOpenDay<T extends object>(row: T): T {
  const day = openDayOf(row as DatedRow);
  const record = row as Record<string, unknown>;
  if (day === null) {
    if (!hasOwn(record, OPEN_DAY)) return row;
    const copy = { ...record };
    delete copy[OPEN_DAY];
    return copy as T;
  }
  return record[OPEN_DAY] === day ? row : ({ ...record, [OPEN_DAY]: day } as T);
}

/** Takes the member off a row read from the store, in place: the row is the store's fresh copy. */
export function withoutOpenDay<T>(row: T): T {
  if (row !== null && typeof row === 'object' && hasOwn(row as object, OPEN_DAY))
    delete (row as Record<string, unknown>)[OPEN_DAY];
  return row;
}

function strippedCursor(cursor: DBCoreCursor | null): DBCoreCursor | null {
  if (cursor === null) return null;
  return Object.create(cursor, {
    key: { get: () => cursor.key },
    primaryKey: { get: () => cursor.primaryKey },
    value: { get: () => withoutOpenDay(cursor.value) },
  }) as DBCoreCursor;
}

function indexedTable(table: DBCoreTable): DBCoreTable {
  return {
    ...table,
    get: (request) => table.get(request).then(withoutOpenDay),
    getMany: (request) => table.getMany(request).then((rows) => rows.map(withoutOpenDay)),
    query: (request) =>
      table.query(request).then((response) => {
        if (request.values) response.result.forEach(withoutOpenDay);
        return response;
      }),
    openCursor: (request) => table.openCursor(request).then(strippedCursor),
    mutate: (request) =>
      request.type === 'add' || request.type === 'put'
        ? table.mutate({ ...request, values: request.values.map(withOpenDay) })
        : table.mutate(request),
  };
}

/** The middleware to install on a database with `db.use`, below every other one. */
export function openDayIndex(table: string): Middleware<DBCore> {
  return {
    stack: 'dbcore',
    name: 'openDayIndex',
    level: 0,
    create: (down) => ({
      ...down,
      table: (name) => (name === table ? indexedTable(down.table(name)) : down.table(name)),
    }),
  };
}
