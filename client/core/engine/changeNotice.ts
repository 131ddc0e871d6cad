/**
 * What a change notice of the command bus says: the tables written, the
 * ids of the rows written in each, who wrote them, and whether a table was
 * replaced as a whole (cleared, restored, adopted, or reset by the server),
 * in which case its listeners read it again in full.
 */

import type { WrittenRows } from '../db/writeTracking';

/** Who made a change: a command, its undo or redo, or the sync writing the server's rows. */
export type ChangeSource = 'user' | 'undo' | 'redo' | 'remote';

export interface ChangeNotice {
  /** Every table written. */
  readonly tables: ReadonlySet<string>;
  /** Per written table, the primary keys of the rows put or deleted; absent for a replaced table. */
  readonly ids: ReadonlyMap<string, ReadonlySet<string>>;
  readonly source: ChangeSource;
  /** A table was replaced as a whole: the ids do not name every row that changed. */
  readonly reset: boolean;
  /** Per table, every row the writer put there as it was written, where it knows them all. */
  readonly rows?: ReadonlyMap<string, ReadonlyMap<string, unknown>>;
}

/** The notice for the rows a piece of work wrote. */
export function changeNoticeOf(written: WrittenRows, source: ChangeSource): ChangeNotice {
  return {
    tables: written.tables,
    ids: written.ids,
    source,
    reset: written.replaced.size > 0,
    rows: written.rows,
  };
}

/** A notice that the tables may have changed in any way. */
export function resetNotice(tables: Iterable<string>, source: ChangeSource): ChangeNotice {
  return { tables: new Set(tables), ids: new Map(), source, reset: true };
}

/**
 * The ids to read again for one table: none when the notice leaves the
 * table alone, 'all' when the table must be read in full.
 */
export function changedIdsOf(notice: ChangeNotice, table: string): ReadonlySet<string> | 'all' | null {
  if (!notice.tables.has(table)) return null;
  const ids = notice.ids.get(table);
  return notice.reset || ids === undefined ? 'all' : ids;
}
