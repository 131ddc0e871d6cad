/**
 * The sync engine of one local database: pushes what the outbox names,
 * merges the server's answers, pulls the change feed page by page, follows
 * a server-ordered reset and remembers how far it got in `meta`.
 */

import { cmp, Dexie, type Table } from 'dexie';
import { type ChangeNotice, changeNoticeOf, resetNotice } from '../engine/changeNotice';
import type { EngineContext } from '../engine/context';
import type { JsonValue, OutboxTicket, SyncedRow } from '../model/records';
import { isSyncedTable, SYNCED_TABLES, type SyncedTableName } from '../model/tables';
import { recordRevision } from '../repo/revisions';
import { mergeRows } from '../repo/stamp';
import { randomUuid } from '../util/crypto';
import { copyOwn, deepEqual, isPlainObject, setOwn, withoutUnsafeMembers } from '../util/json';
import type { SyncChange, SyncEpoch, SyncRunResult, SyncTransport } from './types';

export const SYNC_CURSOR_KEY = 'sync.cursor';
export const SYNC_TABLES_KEY = 'sync.tables';
export const SYNC_EPOCH_KEY = 'sync.epoch';

/** The synced table names sorted by code point and joined with commas. */
export const SYNC_TABLE_SIGNATURE = [...SYNCED_TABLES].sort().join(',');

/** Outbox rows naming at least this share of a table read the table whole. */
const WHOLE_TABLE_SHARE = 0.25;

export const CURSOR_STUCK_MESSAGE = 'Sync cursor did not advance';

/** Receives the notes of rows the engine refused to write. */
export type SyncLog = (message: string, data: Record<string, unknown>) => void;

export interface SyncEngineOptions {
  log?: SyncLog;
  /** Told after each step that wrote rows, with the rows it wrote (the engine's bus, usually). */
  notify?: (notice: ChangeNotice) => void;
  /** The most changes one serialised step of a pull applies. */
  chunkSize?: number;
  /** A step of a pull ends once its work took this long, so local edits wait at most that. */
  chunkBudgetMs?: number;
}

/** The most changes one step of a pull applies. */
export const PULL_CHUNK_SIZE = 500;
/** About one frame: a step of a pull ends after this much work. */
export const PULL_CHUNK_BUDGET_MS = 8;

export interface CollectedOutbox {
  changes: SyncChange[];
  tickets: OutboxTicket[];
}

interface ApplyOptions {
  /** A push conflict: renew the ticket when the local merge kept something the server lacks. */
  renewTicket?: boolean;
}

type Row = Record<string, unknown>;

function ticketKey(id: string, version: string): string {
  return `${id}\u0000${version}`;
}

/** The [first, last] index pairs of each run of consecutive true flags. */
function runsOf(flags: readonly boolean[]): [number, number][] {
  const runs: [number, number][] = [];
  flags.forEach((flag, index) => {
    if (!flag) return;
    const run = runs.at(-1);
    if (run !== undefined && run[1] === index - 1) run[1] = index;
    else runs.push([index, index]);
  });
  return runs;
}

/** Why a server row cannot be written, or undefined when it can. */
function refusal(change: SyncChange, data: Row): string | undefined {
  if (typeof change.id !== 'string' || change.id === '') return 'change without an id';
  if (data.id !== change.id) return 'row id differs from the change id';
  return undefined;
}

export class SyncEngine {
  running = false;
  private readonly log: SyncLog;
  private readonly notify: (notice: ChangeNotice) => void;
  private readonly chunkSize: number;
  private readonly chunkBudgetMs: number;

  constructor(
    readonly ctx: EngineContext,
    readonly transport: SyncTransport,
    options: SyncEngineOptions = {},
  ) {
    this.log = options.log ?? (() => undefined);
    this.notify = options.notify ?? (() => undefined);
    this.chunkSize = Math.max(1, Math.floor(options.chunkSize ?? PULL_CHUNK_SIZE));
    this.chunkBudgetMs = options.chunkBudgetMs ?? PULL_CHUNK_BUDGET_MS;
  }

  /** One run, outside any transaction of the caller. */
  sync(): Promise<SyncRunResult> {
    return Dexie.ignoreTransaction(() => this.syncNow());
  }

  async syncNow(): Promise<SyncRunResult> {
    if (this.running) {
      return { pushed: 0, pulled: 0, conflicts: 0, cursor: await this.storedCursor() };
    }
    this.running = true;
    try {
      return await this.run();
    } finally {
      this.running = false;
    }
  }

  private async run(): Promise<SyncRunResult> {
    const { changes, tickets } = await this.collectLocal();
    const pushResult = await this.transport.push({ changes });
    const pushConflicts = pushResult.conflicts;
    for (const conflict of pushConflicts) {
      if (isSyncedTable(conflict.table)) await this.applyChange(conflict, { renewTicket: true });
    }

    const storedTables = await this.getMeta<JsonValue | undefined>(SYNC_TABLES_KEY, undefined);
    let since =
      storedTables !== undefined && storedTables !== SYNC_TABLE_SIGNATURE ? 0 : await this.storedCursor();
    let epoch = await this.getMeta<SyncEpoch | null>(SYNC_EPOCH_KEY, null);
    let pulled = 0;
    let resetDone = false;
    const result = (): SyncRunResult => ({
      pushed: changes.length,
      pulled,
      conflicts: pushConflicts.length,
      cursor: since,
    });

    for (;;) {
      const page = await this.transport.pull(since, epoch ?? 0);
      if (page.reset === true) {
        // A server that orders a reset on every page would otherwise loop forever.
        if (resetDone) return result();
        if (!(await this.resetUnlessWaiting(tickets))) return result();
        resetDone = true;
        if (page.epoch !== undefined && page.epoch !== null) epoch = page.epoch;
        since = 0;
        continue;
      }
      if (page.epoch !== undefined) epoch = page.epoch;
      if (page.hasMore && !(page.cursor > since)) throw new Error(CURSOR_STUCK_MESSAGE);
      await this.applyChanges(page.changes.filter((change) => isSyncedTable(change.table)));
      pulled += page.changes.length;
      since = page.cursor;
      if (!page.hasMore) break;
    }

    await this.acknowledge(tickets);
    await this.setMeta(SYNC_CURSOR_KEY, since);
    await this.setMeta(SYNC_TABLES_KEY, SYNC_TABLE_SIGNATURE);
    if (epoch !== null) await this.setMeta(SYNC_EPOCH_KEY, epoch);
    return result();
  }

  async getMeta<T>(key: string, fallback: T): Promise<T> {
    const entry = await this.ctx.db.meta.get(key);
    return entry === undefined ? fallback : (entry.value as T);
  }

  async setMeta(key: string, value: JsonValue): Promise<void> {
    await this.ctx.db.meta.put({ key, value });
  }

  private async storedCursor(): Promise<number> {
    const cursor = await this.getMeta<JsonValue>(SYNC_CURSOR_KEY, 0);
    return typeof cursor === 'number' ? cursor : 0;
  }

  private syncedTable(name: SyncedTableName): Table<SyncedRow, string> {
    return this.ctx.db.table<SyncedRow, string>(name);
  }

  /** Every outbox ticket with the change it stands for, when its row (or tombstone) has an `updatedAt`. */
  collectLocal(): Promise<CollectedOutbox> {
    const db = this.ctx.db;
    return this.ctx.runMutation(() =>
      db.transaction('r', [...SYNCED_TABLES, 'syncOutbox'], async () => {
        const tickets = await db.syncOutbox.toArray();
        const ids = new Map<SyncedTableName, string[]>();
        for (const ticket of tickets) {
          if (!isSyncedTable(ticket.table)) continue;
          const ofTable = ids.get(ticket.table);
          if (ofTable === undefined) ids.set(ticket.table, [ticket.recordId]);
          else ofTable.push(ticket.recordId);
        }
        const current = new Map<SyncedTableName, Map<string, SyncedRow>>();
        for (const [table, recordIds] of ids) current.set(table, await this.rowsOf(table, recordIds));
        const changes: SyncChange[] = [];
        for (const ticket of tickets) {
          if (!isSyncedTable(ticket.table)) continue;
          const row = current.get(ticket.table)?.get(ticket.recordId) ?? ticket.deletedRecord;
          if (row === undefined || typeof row.updatedAt !== 'string' || row.updatedAt === '') continue;
          changes.push({ table: ticket.table, id: ticket.recordId, data: row, updatedAt: row.updatedAt });
        }
        return { changes, tickets };
      }),
    );
  }

  /**
   * The stored rows of the ids by id: one bulk read, or one read of the
   * whole table when the ids name a large part of it (one request instead of
   * one per row).
   */
  private async rowsOf(
    table: SyncedTableName,
    recordIds: readonly string[],
  ): Promise<Map<string, SyncedRow>> {
    const rows = this.syncedTable(table);
    const wholeTable = recordIds.length >= WHOLE_TABLE_SHARE * (await rows.count());
    const found = wholeTable ? await rows.toArray() : await rows.bulkGet([...recordIds]);
    const byId = new Map<string, SyncedRow>();
    for (const row of found) if (row !== undefined) byId.set(row.id, row);
    return byId;
  }

  /** Deletes each collected ticket whose version has not changed since it was collected. */
  acknowledge(tickets: readonly OutboxTicket[]): Promise<void> {
    const db = this.ctx.db;
    return this.ctx.runMutation(() =>
      db.transaction('rw', db.syncOutbox, async () => {
        const acknowledged = new Set(tickets.map((ticket) => ticketKey(ticket.id, ticket.version)));
        const [head, ...rest] = tickets.map((ticket) => ticket.id);
        if (head === undefined) return;
        let first = head;
        let last = head;
        for (const id of rest) {
          if (cmp(id, first) < 0) first = id;
          if (cmp(id, last) > 0) last = id;
        }
        const stored = await db.syncOutbox.where(':id').between(first, last, true, true).toArray();
        const done = stored.map((ticket) => acknowledged.has(ticketKey(ticket.id, ticket.version)));
        const singles: string[] = [];
        const ranges: Promise<number>[] = [];
        for (const [start, end] of runsOf(done)) {
          const from = stored[start]?.id;
          const to = stored[end]?.id;
          if (from === undefined || to === undefined) continue;
          if (start === end) singles.push(from);
          else ranges.push(db.syncOutbox.where(':id').between(from, to, true, true).delete());
        }
        await Promise.all([db.syncOutbox.bulkDelete(singles), ...ranges]);
      }),
    );
  }

  /**
   * Empties the synced tables of this database in one transaction. Must run
   * inside the write serialisation, or where no local write can interleave.
   */
  clearSyncedTables(): Promise<void> {
    const db = this.ctx.db;
    const present = new Set(db.tables.map((table) => table.name));
    const tables = SYNCED_TABLES.filter((name) => present.has(name));
    return db.transaction('rw', tables, async () => {
      for (const name of tables) await this.syncedTable(name).clear();
    });
  }

  /**
   * In one serialised step: clears the synced tables unless the outbox holds
   * a ticket this run did not push (a new ticket, or a renewed version).
   * Returns whether the tables were cleared.
   */
  private resetUnlessWaiting(pushed: readonly OutboxTicket[]): Promise<boolean> {
    const db = this.ctx.db;
    const sent = new Set(pushed.map((ticket) => ticketKey(ticket.id, ticket.version)));
    return this.ctx.runMutation(async () => {
      const outbox = await db.syncOutbox.toArray();
      if (outbox.some((ticket) => !sent.has(ticketKey(ticket.id, ticket.version)))) return false;
      await this.clearSyncedTables();
      this.notify(resetNotice(SYNCED_TABLES, 'remote'));
      return true;
    });
  }

  /** Merges one server row into the local database, without stamp or ticket of its own. */
  async applyChange(change: SyncChange, options: ApplyOptions = {}): Promise<void> {
    if (!isSyncedTable(change.table)) return;
    await this.applyChunk([change], options);
  }

  /**
   * Applies the changes in order, in steps: each step one serialised job and
   * one transaction, ending after `chunkSize` changes or once its merging
   * took `chunkBudgetMs`, so a local edit waits for one step at most. The
   * budget starts after the step's bulk reads, so that a slow read does not
   * end every step after one change.
   */
  private async applyChanges(changes: readonly SyncChange[]): Promise<void> {
    let next = 0;
    while (next < changes.length) {
      next += await this.applyChunk(changes.slice(next, next + this.chunkSize));
    }
  }

  /**
   * Applies changes from the head of the list in one serialised step and one
   * transaction, reading the stored rows with one bulk read per table;
   * answers how many it applied (at least one).
   */
  private async applyChunk(changes: readonly SyncChange[], options: ApplyOptions = {}): Promise<number> {
    const db = this.ctx.db;
    const tables = [...new Set(changes.map((change) => change.table))];
    const scope = options.renewTicket ? [...tables, 'revisions', 'syncOutbox'] : [...tables, 'revisions'];
    const { value: applied, written } = await this.ctx.runMutation(() =>
      db.writes.track(() =>
        db.transaction('rw', scope, async () => {
          const rows = await this.storedRows(changes);
          const started = performance.now();
          let count = 0;
          for (const change of changes) {
            // Only database work is awaited inside the transaction, so it stays open.
            const conflict = this.mergeChange(change, rows, options);
            if (conflict !== undefined) await this.recordConflict(conflict);
            count += 1;
            if (performance.now() - started >= this.chunkBudgetMs) break;
          }
          await this.writeMerged(rows);
          return count;
        }),
      ),
    );
    if (!written.isEmpty) this.notify(changeNoticeOf(written, 'remote'));
    return applied;
  }

  /** The stored rows the changes name, per table, with one bulk read each. */
  private async storedRows(changes: readonly SyncChange[]): Promise<ChunkRows> {
    const ids = new Map<SyncedTableName, Set<string>>();
    for (const change of changes) {
      if (!isSyncedTable(change.table) || typeof change.id !== 'string') continue;
      const ofTable = ids.get(change.table) ?? new Set<string>();
      ofTable.add(change.id);
      ids.set(change.table, ofTable);
    }
    const rows: ChunkRows = new Map();
    for (const [table, wanted] of ids) {
      const list = [...wanted];
      const stored = await this.syncedTable(table).bulkGet(list);
      rows.set(
        table,
        new Map(list.map((id, index) => [id, { stored: stored[index], current: stored[index] }])),
      );
    }
    return rows;
  }

  /**
   * Merges one change into the chunk's rows: a move deletes the row, a new
   * row is taken as sent, a known one is merged field by field. Answers what
   * must be written besides the row: the bodies to save as conflict
   * revisions, the ticket to renew.
   */
  private mergeChange(change: SyncChange, rows: ChunkRows, options: ApplyOptions): MergeConflict | undefined {
    const table = change.table as SyncedTableName;
    if (!isPlainObject(change.data)) {
      this.log('skipped a sync row that is not an object', { table, id: change.id });
      return;
    }
    const incoming = withoutUnsafeMembers(change.data);
    const slot = rows.get(table)?.get(change.id);
    if (typeof incoming.movedTo === 'string') {
      if (slot !== undefined) slot.current = undefined;
      return;
    }
    const refused = refusal(change, incoming);
    if (refused !== undefined || slot === undefined) {
      this.log(`skipped a sync row: ${refused ?? 'change without an id'}`, { table, id: change.id });
      return;
    }
    const incomingRow = incoming as SyncedRow;
    const stored = slot.current;
    if (stored === undefined) {
      slot.current = incomingRow;
      return;
    }
    const merged = mergeRows(stored, incomingRow);
    const conflict: MergeConflict = { table, id: change.id };
    if ((table === 'items' || table === 'comments') && !deepEqual(stored.body, incomingRow.body)) {
      conflict.bodies = { table, local: stored, remote: incomingRow };
    }
    if (!deepEqual(merged, stored)) slot.current = merged;
    if (options.renewTicket && !deepEqual(merged, incomingRow)) conflict.renewTicket = true;
    return conflict.bodies !== undefined || conflict.renewTicket ? conflict : undefined;
  }

  /** Saves both bodies of a merge as conflict revisions, local first, and renews the ticket when asked. */
  private async recordConflict({ table, id, bodies, renewTicket }: MergeConflict): Promise<void> {
    const db = this.ctx.db;
    if (bodies !== undefined) {
      const now = this.ctx.clock.nowIso();
      await recordRevision(db, bodies.table, setOwn(copyOwn(bodies.local), 'id', id), 'conflict', now);
      await recordRevision(db, bodies.table, setOwn(copyOwn(bodies.remote), 'id', id), 'conflict', now);
    }
    if (renewTicket === true) {
      await db.syncOutbox.put({ id: `${table}:${id}`, table, recordId: id, version: randomUuid() });
    }
  }

  /** Writes each row of the chunk that ended different from how it was stored. */
  private async writeMerged(rows: ChunkRows): Promise<void> {
    for (const [table, slots] of rows) {
      const puts: SyncedRow[] = [];
      const deletes: string[] = [];
      for (const [id, { stored, current }] of slots) {
        if (current === stored) continue;
        if (current === undefined) deletes.push(id);
        else puts.push(current);
      }
      const store = this.syncedTable(table);
      if (deletes.length > 0) await store.bulkDelete(deletes);
      if (puts.length > 0) await store.bulkPut(puts);
    }
  }
}

/** What a merge writes besides the row. */
interface MergeConflict {
  table: SyncedTableName;
  id: string;
  bodies?: { table: 'items' | 'comments'; local: SyncedRow; remote: SyncedRow };
  renewTicket?: boolean;
}

/** Per table and id, the row as stored before the chunk and as the chunk has made it so far. */
type ChunkRows = Map<
  SyncedTableName,
  Map<string, { stored: SyncedRow | undefined; current: SyncedRow | undefined }>
>;
