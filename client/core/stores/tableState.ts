/**
 * The state every shared store keeps: the live rows of one table and a
 * loaded flag. After each change the engine's command bus reports for the
 * store's table, the store takes the written rows from the notice (or, when
 * the notice does not carry them all, reads them again in one bulk read) and
 * patches its list by id: changed rows replaced, deleted ones removed, new
 * ones inserted in the repository's order; the other rows keep their
 * objects. A notice that replaced the table, names too many rows, or comes
 * before the first load reads the whole table instead. Reads are coalesced
 * to one in flight plus one pending, and the pending one starts only after
 * the one in flight ended, so every change is followed by a read that began
 * after it.
 *
 * A store may read first the part of its rows the first screen needs: its
 * keeper holds them apart (the store stays unloaded, its rows empty), they
 * are patched by the edits shown ahead of their writes like the whole list,
 * and the whole table is read once the page has drawn the frame after them.
 */

import { onScopeDispose, ref, shallowRef, type Ref, type ShallowRef } from 'vue';
import { type ChangeNotice, changedIdsOf } from '../engine/changeNotice';
import type { AppEngine } from '../engine/engine';
import type { RowsByTable } from '../engine/screenRows';
import type { SyncedRow } from '../model/records';
import { isLive, type Repository, sortByText } from '../repo/repositories';
import { deepEqual, hasOwn, setOwn } from '../util/json';
import { afterNextFrame } from '../util/nextFrame';
import { byIdOrder, patchSorted, type RowOrder } from './sortedRows';

export { groupRows } from './sortedRows';

/**
 * Runs `run` at once when it is idle; while it runs, every call shares one
 * pending run that starts when the current one has ended (failed or not).
 */
export function coalesceRuns(run: () => Promise<void>): () => Promise<void> {
  let inFlight: Promise<void> | null = null;
  let pending: Promise<void> | null = null;
  const start = (): Promise<void> => {
    const current: Promise<void> = run().finally(() => {
      if (inFlight === current) inFlight = null;
    });
    inFlight = current;
    return current;
  };
  return () => {
    if (pending !== null) return pending;
    if (inFlight === null) return start();
    const next = inFlight
      .catch(() => undefined)
      .then(() => {
        pending = null;
        return start();
      });
    pending = next;
    return next;
  };
}

/** The error Dexie raises once a database was closed, as during an account switch. */
export function isDatabaseClosed(error: unknown): boolean {
  return error instanceof Error && error.name === 'DatabaseClosedError';
}

/**
 * A reload started by a change notification: a closed database is ignored,
 * any other failure is left unhandled, so the page's error reporting sees it.
 */
export function reloadInBackground(reload: () => Promise<void>): void {
  void reload().catch((error: unknown) => {
    if (!isDatabaseClosed(error)) throw error;
  });
}

export interface TableState<T> {
  rows: ShallowRef<readonly T[]>;
  loaded: Ref<boolean>;
  reload: () => Promise<void>;
}

/** Where a store's rows come from. */
export interface TableSource<T extends { id: string; deletedAt?: unknown }> {
  /** The table whose changes the store follows. */
  readonly tableName: string;
  /** The live rows, in the order the store keeps them. */
  all(): Promise<T[]>;
  /** The stored rows of the ids, soft-deleted ones included, undefined where there is none. */
  getMany(ids: readonly string[]): Promise<(T | undefined)[]>;
  /** The order of `all()`. */
  readonly listOrder: RowOrder<T>;
}

/** One row read again after a change: its live version, or undefined when it is gone. */
export interface RowWrite<T> {
  id: string;
  row: T | undefined;
}

/** Keeps a store's rows (and whatever it derives from them) through full reads and patches. */
export interface RowKeeper<T> {
  replace(rows: readonly T[]): readonly T[];
  /**
   * Takes the rows of a first read, a part of the table: what is derived from them is shown only
   * where it is complete, and until the next `replace` every patch is held apart the same way.
   * Returns the rows the store shows meanwhile (none).
   */
  replacePart?(rows: readonly T[]): readonly T[];
  patch(writes: readonly RowWrite<T>[]): readonly T[];
  /** The row kept with the id. */
  get(id: string): T | undefined;
}

/** The source of a store over a repository, its rows kept in primary-key order unless told otherwise. */
export function repositorySource<T extends SyncedRow>(
  repository: Repository<T>,
  listOrder: RowOrder<T> = byIdOrder,
): TableSource<T> {
  return {
    tableName: repository.tableName,
    all: () => repository.all(),
    getMany: (ids) => repository.getMany(ids),
    listOrder,
  };
}

/**
 * Notices naming more rows than this read the whole table: one read is cheaper than a patch of
 * that many rows. A subtree of a few thousand rows, deleted or restored at once, is still patched.
 */
export const PATCH_LIMIT = 10_000;

/** A keeper of the rows alone, in the source's order. */
export function plainRowKeeper<T extends { id: string }>(order: RowOrder<T>): RowKeeper<T> {
  let rows: readonly T[] = [];
  let byId = new Map<string, T>();
  return {
    replace(next) {
      rows = next;
      byId = indexById(next);
      return rows;
    },
    patch(writes) {
      const removed: T[] = [];
      const added: T[] = [];
      for (const { id, row } of writes) {
        const old = byId.get(id);
        if (old !== undefined) removed.push(old);
        if (row !== undefined) added.push(row);
      }
      rows = patchSorted(rows, removed, added, order);
      for (const { id, row } of writes) {
        if (row === undefined) byId.delete(id);
        else byId.set(id, row);
      }
      return rows;
    },
    get: (id) => byId.get(id),
  };
}

/** How long the whole read waits for the frame after a first read, when the page draws none. */
const FIRST_FRAME_WAIT_MS = 250;

export interface TableStateOptions<T> {
  /** Runs at the start of every read. */
  beforeRead?: () => void;
  /**
   * The part of the rows read before the first whole read, for a keeper with `replacePart`:
   * a superset of what the first screen shows, read through indexes.
   */
  firstRows?: () => Promise<T[]>;
  /** Keeps the rows; the rows alone by default. */
  keeper?: RowKeeper<T>;
}

/**
 * Sets up a store's rows over `source`, to be called in a store's setup.
 * The listener stays on the engine's bus for the life of the store.
 */
export function useTableState<T extends { id: string; deletedAt?: unknown }>(
  engine: AppEngine,
  source: TableSource<T>,
  options: TableStateOptions<T> = {},
): TableState<T> {
  const rows = shallowRef<readonly T[]>([]);
  const loaded = ref(false);
  const keeper = options.keeper ?? plainRowKeeper(source.listOrder);
  let readAll = false;
  const wanted = new Set<string>();
  // The rows the notices carried, as written: a patch whose rows are all here needs no read. A
  // notice after them without its rows drops them, so a read never loses to an older copy.
  const written = new Map<string, T>();

  const { screen } = engine.bus;
  const show = (next: readonly T[]): void => {
    if (next !== rows.value) rows.value = Object.freeze(next);
  };
  // The first read's rows are held by the keeper until the whole table is read.
  let partShown = false;
  /**
   * What a read of the database gives, overlaid with what it may have missed: the rows written
   * by commands whose notices came while it ran (its read may have begun before they committed),
   * then the rows shown ahead of writes still pending.
   */
  const overlaid = (next: readonly T[]): readonly T[] => {
    const later = new Map<string, T | undefined>();
    for (const [id, row] of written) later.set(id, liveOrNone(row));
    for (const [id, row] of screen.pendingOf(source.tableName)) later.set(id, liveOrNone(row as T));
    if (later.size === 0) return next;
    const added = [...later.values()].filter((row) => row !== undefined);
    return patchSorted(
      next,
      next.filter((row) => later.has(row.id)),
      added,
      source.listOrder,
    );
  };
  const readFirstRows = async (read: () => Promise<T[]>): Promise<void> => {
    let first: T[];
    try {
      first = await read();
    } catch {
      // The whole read follows at once and answers for the rows, or raises what failed.
      return;
    }
    const part = overlaid(first);
    if (loaded.value || options.keeper?.replacePart === undefined) return;
    show(options.keeper.replacePart(part));
    partShown = true;
    await afterNextFrame(FIRST_FRAME_WAIT_MS);
  };
  const readAllRows = async (): Promise<void> => {
    if (!loaded.value && !partShown && options.firstRows !== undefined)
      await readFirstRows(options.firstRows);
    let next = overlaid(await source.all());
    // The rows the first read showed keep their objects where they are unchanged, so the screen
    // drawn from them is not drawn again.
    if (partShown) next = next.map((row) => sameRowKept(keeper.get(row.id), row));
    show(keeper.replace(next));
    partShown = false;
    loaded.value = true;
  };
  const readWanted = async (ids: readonly string[], known: ReadonlyMap<string, T>): Promise<void> => {
    const stored = ids.every((id) => known.has(id))
      ? ids.map((id) => known.get(id))
      : await source.getMany(ids);
    const pending = screen.pendingOf(source.tableName);
    const writes: RowWrite<T>[] = [];
    ids.forEach((id, index) => {
      const row = liveOrNone(pending.has(id) ? (pending.get(id) as T) : stored[index]);
      // A row shown ahead of its write differs from the row stored only in the write's stamps:
      // it takes them in place, and the lists that hold it are not told again.
      const kept = keeper.get(id);
      if (row !== undefined && kept !== undefined && kept !== row && takeStamps(kept, row)) return;
      writes.push({ id, row });
    });
    if (writes.length > 0) show(keeper.patch(writes));
  };
  const refresh = coalesceRuns(async () => {
    const whole = readAll || !loaded.value || wanted.size > PATCH_LIMIT;
    const ids = [...wanted];
    const known = new Map(written);
    readAll = false;
    wanted.clear();
    written.clear();
    options.beforeRead?.();
    try {
      if (whole) await readAllRows();
      else if (ids.length > 0) await readWanted(ids, known);
    } catch (error) {
      // What this read should have brought is read in full next time.
      readAll = true;
      throw error;
    }
  });
  const reload = (): Promise<void> => {
    readAll = true;
    return refresh();
  };
  const onChange = (notice: ChangeNotice): void => {
    const changed = changedIdsOf(notice, source.tableName);
    if (changed === null) return;
    if (changed === 'all') readAll = true;
    else for (const id of changed) wanted.add(id);
    const rowsOfTable = notice.rows?.get(source.tableName);
    if (rowsOfTable === undefined || changed === 'all') written.clear();
    else {
      for (const [id, row] of rowsOfTable) written.set(id, row as T);
      // The first read's rows take the rows written at once: the whole read may take a while.
      if (partShown) {
        const pending = screen.pendingOf(source.tableName);
        const writes = [...rowsOfTable].map(([id, row]) => ({
          id,
          row: liveOrNone((pending.has(id) ? pending.get(id) : row) as T),
        }));
        show(keeper.patch(writes));
      }
    }
    reloadInBackground(refresh);
  };
  const onPreview = (shownRows: RowsByTable, takenBack: boolean): void => {
    const shown = shownRows.get(source.tableName);
    if (shown === undefined || !(loaded.value || partShown)) return;
    show(keeper.patch([...shown].map(([id, row]) => ({ id, row: liveOrNone(row as T) }))));
    if (!takenBack) return;
    // The rows put back are read again: a writer that bypasses the screen may have changed them.
    for (const id of shown.keys()) {
      wanted.add(id);
      written.delete(id);
    }
    reloadInBackground(refresh);
  };
  onScopeDispose(engine.bus.onChange(onChange));
  onScopeDispose(screen.onPreview(onPreview));
  onScopeDispose(
    screen.provide(source.tableName, (id) => (loaded.value || partShown ? keeper.get(id) : undefined)),
  );
  return { rows, loaded, reload };
}

/** The members a write stamps. */
const STAMPS: readonly string[] = ['updatedAt', '_fieldTimes'];

/** Copies the stamps of `stored` onto `kept` when the rows are equal apart from them; false otherwise. */
function takeStamps(kept: object, stored: object): boolean {
  const shown = kept as Record<string, unknown>;
  const row = stored as Record<string, unknown>;
  for (const name of new Set([...Object.keys(shown), ...Object.keys(row)])) {
    if (STAMPS.includes(name)) continue;
    if (hasOwn(shown, name) !== hasOwn(row, name) || !deepEqual(shown[name], row[name])) return false;
  }
  for (const name of STAMPS) {
    if (hasOwn(row, name)) setOwn(shown, name, row[name]);
    else delete shown[name];
  }
  return true;
}

/** The row kept when it equals the row read, else the row read. */
function sameRowKept<T>(kept: T | undefined, row: T): T {
  return kept !== undefined && kept !== row && deepEqual(kept, row) ? kept : row;
}

function liveOrNone<T extends { deletedAt?: unknown }>(row: T | undefined): T | undefined {
  return row !== undefined && isLive(row) ? row : undefined;
}

/** A sorted copy, ascending by the `order` text, equal keys keeping list order. */
export function sortedByOrder<T extends { order?: unknown }>(rows: readonly T[]): T[] {
  return sortByText([...rows], 'order');
}

/** Each group sorted by its order key, in place. */
export function sortGroupsByOrder<K, T extends { order?: unknown }>(groups: Map<K, T[]>): Map<K, T[]> {
  for (const group of groups.values()) sortByText(group, 'order');
  return groups;
}

/** A map from id to row. */
export function indexById<T extends { id: string }>(rows: readonly T[]): Map<string, T> {
  return new Map(rows.map((row) => [row.id, row]));
}

/** The same empty list for every lookup that finds nothing. */
export const NO_ROWS: readonly never[] = Object.freeze([]);
