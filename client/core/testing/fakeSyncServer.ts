/**
 * An in-memory sync server with the local service's feed rules: every
 * accepted row is merged field by field with the stored one and gets the
 * next sequence number; a pull returns the latest version of each row above
 * the cursor in sequence order, a page at a time; a client that knows an
 * older epoch (or pulls from a cursor without any) is told to reset.
 * Switches let tests force resets, conflicts, moves and a stuck cursor.
 */

import { isSyncedTable } from '../model/tables';
import { mergeRows } from '../repo/stamp';
import type {
  SyncChange,
  SyncEpoch,
  SyncPullResult,
  SyncPushRequest,
  SyncPushResult,
  SyncTransport,
} from '../sync/types';
import { deepCopy, deepEqual, isPlainObject } from '../util/json';
import type { JsonValue } from '../model/records';

type Row = Record<string, unknown>;

interface FeedRow {
  table: string;
  id: string;
  seq: number;
  data: Row;
}

export type FakeSyncCall =
  { kind: 'push'; changes: SyncChange[] } | { kind: 'pull'; since: number; epoch: SyncEpoch };

export interface FakeSyncServerOptions {
  /** Changes per pull page; 500 like the service. */
  pageSize?: number;
  epoch?: string;
}

export interface FakeSyncServer {
  /** Every push and pull received, with copies of what was sent. */
  readonly calls: FakeSyncCall[];
  readonly epoch: string;
  /** A transport over this server, as one device would hold it. */
  transport(): SyncTransport;
  /** The stored row, or undefined. */
  row(table: string, id: string): Row | undefined;
  /** The stored rows of a table in sequence order. */
  rows(table: string): Row[];
  /** Stores a row as the next feed entry without merging, as if another client wrote it; any data. */
  insert(table: string, id: string, data: JsonValue): void;
  /** Moves a row to another workspace: its feed entry becomes {id, movedTo}. */
  moveTo(table: string, id: string, workspaceId: string): void;
  /** Starts a new epoch, keeping or dropping the rows: clients that knew the old one get a reset. */
  startNewEpoch(options?: { dropRows?: boolean }): void;
  /** While on, every pull answers a reset. */
  setAlwaysReset(on: boolean): void;
  /** While on, every pull answers hasMore with the cursor it was asked for. */
  setStuckCursor(on: boolean): void;
  /** Rows the next push returns as conflicts, in addition to its own. */
  addConflicts(changes: SyncChange[]): void;
  /** The next push (or pull) fails with this error before touching anything. */
  failNext(kind: 'push' | 'pull', error: Error): void;
}

const MAX_PUSH_CHANGES = 500;

function rowKey(table: string, id: string): string {
  return `${table}\u0000${id}`;
}

/** Faults of one row that refuse that row alone. */
function rowAcceptable(id: string, data: Row): boolean {
  if ('id' in data && data.id !== id) return false;
  if (typeof data.updatedAt !== 'string' || data.updatedAt === '') return false;
  const times = data._fieldTimes;
  if (times !== undefined) {
    if (!isPlainObject(times)) return false;
    if (Object.values(times).some((time) => typeof time !== 'string')) return false;
  }
  return true;
}

/** The service's 400 answers to a malformed push body. */
function pushShapeError(changes: SyncChange[]): string | undefined {
  if (changes.length > MAX_PUSH_CHANGES) return 'too many changes in one push';
  for (const change of changes) {
    if (!isSyncedTable(change.table)) return `unknown table: ${change.table}`;
    if (typeof change.id !== 'string' || change.id === '') return 'change.id must be a non-empty text';
    if (!isPlainObject(change.data)) return 'change.data must be an object';
  }
  return undefined;
}

/** A copy through JSON text, as the wire would carry it. */
function wire<T>(value: T): T {
  return deepCopy(value);
}

export function createFakeSyncServer(options: FakeSyncServerOptions = {}): FakeSyncServer {
  const pageSize = options.pageSize ?? 500;
  const feed = new Map<string, FeedRow>();
  const calls: FakeSyncCall[] = [];
  const failures: { push?: Error; pull?: Error } = {};
  let extraConflicts: SyncChange[] = [];
  let lastSeq = 0;
  let epochNumber = 1;
  let epoch = options.epoch ?? 'epoch-1';
  let alwaysReset = false;
  let stuckCursor = false;

  function store(table: string, id: string, data: Row): void {
    lastSeq += 1;
    feed.set(rowKey(table, id), { table, id, seq: lastSeq, data });
  }

  function needsReset(clientEpoch: SyncEpoch, since: number): boolean {
    const text = String(clientEpoch);
    if (text !== '' && text !== '0') return text !== epoch;
    return since > 0;
  }

  function ordered(): FeedRow[] {
    return [...feed.values()].sort((a, b) => a.seq - b.seq);
  }

  async function push(request: SyncPushRequest): Promise<SyncPushResult> {
    const changes = wire(request.changes);
    calls.push({ kind: 'push', changes });
    await Promise.resolve();
    if (failures.push) {
      const error = failures.push;
      delete failures.push;
      throw error;
    }
    const fault = pushShapeError(changes);
    if (fault !== undefined) throw new Error(`invalid_push: ${fault}`);
    const conflicts: SyncChange[] = [];
    let applied = 0;
    for (const change of changes) {
      const incoming = change.data as Row;
      const stored = feed.get(rowKey(change.table, change.id))?.data;
      if (!rowAcceptable(change.id, incoming)) {
        if (stored) conflicts.push({ table: change.table, id: change.id, data: wire(stored) as JsonValue });
        continue;
      }
      applied += 1;
      const merged = stored ? mergeRows(stored, incoming) : incoming;
      if (!stored || !deepEqual(merged, stored)) store(change.table, change.id, merged);
      if (!deepEqual(merged, incoming)) {
        conflicts.push({ table: change.table, id: change.id, data: wire(merged) as JsonValue });
      }
    }
    conflicts.push(...wire(extraConflicts));
    extraConflicts = [];
    return { applied, cursor: lastSeq, conflicts };
  }

  async function pull(since: number, clientEpoch: SyncEpoch): Promise<SyncPullResult> {
    calls.push({ kind: 'pull', since, epoch: clientEpoch });
    await Promise.resolve();
    if (failures.pull) {
      const error = failures.pull;
      delete failures.pull;
      throw error;
    }
    if (alwaysReset || needsReset(clientEpoch, since)) {
      return { changes: [], cursor: 0, hasMore: false, epoch, reset: true };
    }
    if (stuckCursor) return { changes: [], cursor: since, hasMore: true, epoch };
    const after = ordered().filter((row) => row.seq > since);
    const page = after.slice(0, pageSize);
    return wire({
      changes: page.map((row) => ({ table: row.table, id: row.id, data: row.data as JsonValue })),
      cursor: page.length > 0 ? (page[page.length - 1]?.seq ?? since) : since,
      hasMore: after.length > pageSize,
      epoch,
    });
  }

  return {
    calls,
    get epoch() {
      return epoch;
    },
    transport: () => ({ push, pull }),
    row: (table, id) => {
      const data = feed.get(rowKey(table, id))?.data;
      return data === undefined ? undefined : wire(data);
    },
    rows: (table) =>
      ordered()
        .filter((row) => row.table === table)
        .map((row) => wire(row.data)),
    insert: (table, id, data) => store(table, id, wire(data) as Row),
    moveTo: (table, id, workspaceId) => store(table, id, { id, movedTo: workspaceId }),
    startNewEpoch(epochOptions = {}) {
      if (epochOptions.dropRows) feed.clear();
      epochNumber += 1;
      epoch = `epoch-${epochNumber}`;
    },
    setAlwaysReset(on) {
      alwaysReset = on;
    },
    setStuckCursor(on) {
      stuckCursor = on;
    },
    addConflicts(changes) {
      extraConflicts.push(...wire(changes));
    },
    failNext(kind, error) {
      failures[kind] = error;
    },
  };
}
