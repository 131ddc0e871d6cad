/**
 * The rows the screen shows ahead of the database. A command whose effect
 * on the rows is known from the rows the stores hold is shown at once, in
 * the task of the input: the stores patch themselves from the predicted
 * rows while its write waits in the engine's queue. The write then commits
 * (the stores take the rows as stored from its change notice) or fails (the
 * stores show again the rows they held before it).
 *
 * Ordering: writes of one engine are issued in command order, one queue
 * (`runMutation`), so a prediction is taken back or replaced in that order
 * too. A store's own read of the database (a full reload, or a change that
 * sync made) may still run while a shown write waits; whatever such a read
 * brings back is overlaid with the predictions still pending, so the screen
 * never falls back behind an edit it already showed. Reads that do not go
 * through the stores see the database only, as before.
 */

/** Per table, per row id, the row as it is to be shown; undefined where the row is to go. */
export type RowsByTable = ReadonlyMap<string, ReadonlyMap<string, unknown>>;

/** What a command shows before it is written, and what the screen held before. */
export interface Preview {
  readonly rows: RowsByTable;
  readonly before: RowsByTable;
}

/**
 * Told the rows to show now: a prediction, or (`takenBack`) the rows a failed write puts back,
 * which a store then also reads again, in case a writer that bypassed it changed them meanwhile.
 */
export type PreviewListener = (rows: RowsByTable, takenBack: boolean) => void;

/** Answers the row the screen holds for an id, or undefined when it holds none. */
export type HeldRowLookup = (id: string) => unknown;

/** Told of a shown write that failed, after its rows were taken back. */
export type ShownFailureListener = (error: unknown) => void;

/** A preview on screen whose write has not yet ended. */
export interface ShownWrite {
  readonly preview: Preview;
}

/** The one-row preview of a table: the row to show and the row held before. */
export function rowPreview(table: string, id: string, row: unknown, before: unknown): Preview {
  return {
    rows: new Map([[table, new Map([[id, row]])]]),
    before: new Map([[table, new Map([[id, before]])]]),
  };
}

export class ScreenRows {
  private readonly lookups = new Map<string, HeldRowLookup>();
  private readonly listeners: PreviewListener[] = [];
  private readonly failureListeners: ShownFailureListener[] = [];
  /** Previews whose writes are queued or running, oldest first. */
  private readonly pending: ShownWrite[] = [];

  /** Lets a store answer for the rows of a table it holds; returns the function that stops it. */
  provide(table: string, lookup: HeldRowLookup): () => void {
    this.lookups.set(table, lookup);
    return () => {
      if (this.lookups.get(table) === lookup) this.lookups.delete(table);
    };
  }

  /** The row the screen shows for the id, undefined when no store holds it. */
  held<T>(table: string, id: string): T | undefined {
    return this.lookups.get(table)?.(id) as T | undefined;
  }

  /** Adds a listener of previews; returns the function that removes it. */
  onPreview(listener: PreviewListener): () => void {
    return addTo(this.listeners, listener);
  }

  /**
   * Adds a listener of failed shown writes (to say so to the user: the screen already showed
   * the change); returns the function that removes it. The error also reaches the write's caller.
   */
  onFailure(listener: ShownFailureListener): () => void {
    return addTo(this.failureListeners, listener);
  }

  /** Shows the preview's rows at once and keeps them until the write ends. */
  show(preview: Preview): ShownWrite {
    const shown: ShownWrite = { preview };
    this.pending.push(shown);
    this.tell(preview.rows, false);
    return shown;
  }

  /**
   * Ends a shown write. A committed one is only dropped: its change notice
   * brings the rows as stored. A failed one has its rows shown again as they
   * were held before it, or as a later pending write predicts them, and the
   * failure listeners are told.
   */
  settle(shown: ShownWrite, failure?: { error: unknown }): void {
    const index = this.pending.indexOf(shown);
    if (index < 0) return;
    this.pending.splice(index, 1);
    if (failure === undefined) return;
    const back = new Map<string, Map<string, unknown>>();
    for (const [table, rows] of shown.preview.before) {
      const later = this.pendingOf(table);
      back.set(table, new Map([...rows].map(([id, row]) => [id, later.has(id) ? later.get(id) : row])));
    }
    this.tell(back, true);
    for (const listener of [...this.failureListeners]) {
      try {
        listener(failure.error);
      } catch (error) {
        console.error('[commandBus] failure listener failed', error);
      }
    }
  }

  /** Per id, the newest pending prediction of the table's rows. */
  pendingOf(table: string): ReadonlyMap<string, unknown> {
    const rows = new Map<string, unknown>();
    for (const { preview } of this.pending) {
      for (const [id, row] of preview.rows.get(table) ?? []) rows.set(id, row);
    }
    return rows;
  }

  private tell(rows: RowsByTable, takenBack: boolean): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(rows, takenBack);
      } catch (error) {
        console.error('[commandBus] preview listener failed', error);
      }
    }
  }
}

function addTo<T>(list: T[], entry: T): () => void {
  list.push(entry);
  return () => {
    const index = list.indexOf(entry);
    if (index >= 0) list.splice(index, 1);
  };
}
