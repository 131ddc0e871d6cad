/**
 * The command bus of one engine: reads what a command is built from,
 * applies it, appends it to the command log and records its activity in one
 * transaction, keeps the undo and redo stacks and tells the listeners.
 *
 * How operations use it: an operation (ops/) builds a Command of a kind that
 * the bus's handler registry knows (see handlers.ts), with the inverse that
 * undoes it, and awaits `bus.dispatch(command)`; when the command depends on
 * rows read first, it passes a builder to `bus.dispatchPrepared`, so that the
 * reads and the write form one serialised job. Commands that share a
 * `transactionId` are undone and redone as one step. Effects outside the
 * database are made undoable with `registerOperationResource`.
 *
 * An undo or redo replays every record of its operation, with their log
 * entries, in one transaction: all of them or none.
 *
 * Updates (".put" whose inverse is a ".put" of the same row) are written
 * field by field: only the members that differ between payload and inverse
 * are laid over the row as stored, so undo and redo keep what the sync or
 * another operation changed in between.
 */

import type { ActionRecord, CommandDescriptor, JsonValue, SyncedRow } from '../model/records';
import { writeTransaction } from '../db/writeTransaction';
import type { WrittenRows } from '../db/writeTracking';
import { settledInOrder } from '../repo/repositories';
import type { Registry } from '../kernel/registry';
import { copyOwn, deepCopy, deepEqual, hasOwn, isPlainObject, setOwn } from '../util/json';
import { type ChangeNotice, changeNoticeOf, type ChangeSource, resetNotice } from './changeNotice';
import type { EngineContext } from './context';
import { type Preview, ScreenRows, type ShownWrite } from './screenRows';
import {
  type CommandHandler,
  createHandlerRegistry,
  rowRepository,
  type RowTableName,
  splitKind,
  tableOfNoun,
} from './handlers';

/** One write, with the command that undoes it. */
export interface Command {
  /** A noun and a verb joined by a point (item.put): a key of the handler registry. */
  kind: string;
  payload: JsonValue;
  inverse: CommandDescriptor;
  /** Who acts; "user" when absent. */
  actor?: string;
  /** Commands with one transaction id are undone and redone together. */
  transactionId?: string;
  /** False keeps the command off the undo stack. */
  undoable?: boolean;
}

/** Undoes and redoes the effects of one operation outside the database. */
export interface OperationResource {
  undo(): Promise<void> | void;
  redo(): Promise<void> | void;
  /** Releases what it holds once the operation can no longer be redone. */
  forget?(): void;
}

/** Writes the activity of a committed action. */
export type ActivityRecorder = (
  record: ActionRecord,
  ctx: EngineContext,
  actorId: string | null,
) => Promise<void> | void;

/** Gives the acting user's id, or null. */
export type IdentitySource = () => string | null;

/** Told after each change, with the tables and rows it wrote. */
export type ChangeListener = (notice: ChangeNotice) => void;

/**
 * The order and branch counters of undo history. One set is shared by every
 * bus of a page, so the most recent operation can be found across engines.
 */
export interface HistoryCounters {
  /** The last order number handed out. */
  order: number;
  /** Raised by every undoable dispatch on any bus. */
  branch: number;
}

export function createHistoryCounters(): HistoryCounters {
  return { order: 0, branch: 0 };
}

/** The counters every bus of this page shares unless it is given its own. */
export const pageHistoryCounters: HistoryCounters = createHistoryCounters();

/** Test hook: sets the page's counters back to 0. */
export function resetPageHistoryCounters(): void {
  pageHistoryCounters.order = 0;
  pageHistoryCounters.branch = 0;
}

/** An undo or redo that failed, and whose rollback failed as well. */
export class HistoryRollbackError extends Error {
  constructor(
    message: string,
    readonly failure: unknown,
    readonly rollbackFailure: unknown,
  ) {
    super(message, { cause: failure });
    this.name = 'HistoryRollbackError';
  }
}

export interface CommandBusOptions {
  /** The counters to share; the page's by default. */
  counters?: HistoryCounters;
  /** The handlers the bus starts with; none by default. */
  handlers?: Iterable<CommandHandler>;
}

const NOT_COMPARED = new Set(['id', 'createdAt', 'updatedAt', '_fieldTimes']);

function memberValue(row: Record<string, unknown>, name: string): unknown {
  return hasOwn(row, name) ? row[name] : undefined;
}

/**
 * The members an update changes: for a ".put" whose inverse is the same
 * kind, both maps with the same text id, the members (bookkeeping aside)
 * whose values differ. Undefined for every other command.
 */
export function changedFieldsOf(command: {
  kind: string;
  payload: JsonValue;
  inverse: CommandDescriptor;
}): string[] | undefined {
  const { kind, payload, inverse } = command;
  if (!kind.endsWith('.put') || inverse.kind !== kind) return undefined;
  const after = payload;
  const before = inverse.payload;
  if (!isPlainObject(after) || !isPlainObject(before)) return undefined;
  if (typeof after.id !== 'string' || after.id !== before.id) return undefined;
  const names = new Set([...Object.keys(before), ...Object.keys(after)]);
  return [...names].filter(
    (name) => !NOT_COMPARED.has(name) && !deepEqual(memberValue(before, name), memberValue(after, name)),
  );
}

function isDescriptor(value: unknown): value is CommandDescriptor {
  return isPlainObject(value) && typeof value.kind === 'string';
}

function checkedCommand(command: Command): Command {
  if (!isPlainObject(command) || typeof command.kind !== 'string' || !isDescriptor(command.inverse)) {
    throw new TypeError('A command needs a kind and an inverse {kind, payload}');
  }
  return command;
}

function reportListenerFailure(error: unknown): void {
  console.error('[commandBus] change listener failed', error);
}

export class CommandBus {
  /** The handlers of this bus. */
  readonly handlers: Registry<CommandHandler>;
  /** The rows the screen shows ahead of this bus's writes. */
  readonly screen = new ScreenRows();

  private readonly undoStack: ActionRecord[] = [];
  private readonly redoStack: ActionRecord[] = [];
  private readonly undoOrders = new Map<string, number>();
  private readonly redoOrders = new Map<string, number>();
  private readonly operationResources = new Map<string, OperationResource>();
  private readonly listeners: ChangeListener[] = [];
  private readonly counters: HistoryCounters;
  private redoBranch: number;
  private recorder: ActivityRecorder | null = null;
  /** The queued job that later dispatches may still join. */
  private openBatch: Batch | null = null;
  private identity: IdentitySource = () => null;

  constructor(
    readonly ctx: EngineContext,
    options: CommandBusOptions = {},
  ) {
    this.handlers = createHandlerRegistry(options.handlers);
    this.counters = options.counters ?? pageHistoryCounters;
    this.redoBranch = this.counters.branch;
  }

  /** Applies, logs, records and stacks the command; returns its ActionRecord. */
  async dispatch(command: Command): Promise<ActionRecord> {
    return (await this.enqueue({ build: () => command, command })).record;
  }

  /**
   * Runs `build` (which reads the current rows) and dispatches its command, in one serialised job
   * and one database transaction: the rows read are the rows replaced, and a failing build leaves
   * nothing written. A build reads and writes only through the database while it runs (awaiting
   * anything else would let the transaction commit under it).
   */
  async dispatchPrepared(build: () => Promise<Command> | Command): Promise<ActionRecord> {
    return (await this.dispatchPreparedWritten(build)).record;
  }

  /**
   * `dispatchPrepared`, answering with the record the rows the command wrote, as stored: a
   * caller that answers with its row needs no read after the write. With a preview, its rows are
   * on screen before the write is even queued and stay there until the write commits (its notice
   * then carries the rows as stored) or fails (the rows held come back).
   */
  dispatchPreparedWritten(
    build: () => Promise<Command> | Command,
    options: { preview?: Preview } = {},
  ): Promise<{ record: ActionRecord; written: WrittenRows }> {
    const shown = options.preview === undefined ? undefined : this.screen.show(options.preview);
    return this.enqueue({ build, shown });
  }

  /** Undoes the most recent operation of this bus; nothing when there is none. */
  undo(): Promise<void> {
    return this.ctx.runMutation(() => this.notifyWhenChanged('undo', () => this.undoNow()));
  }

  /** Redoes the most recently undone operation of this bus; nothing when there is none. */
  redo(): Promise<void> {
    return this.ctx.runMutation(() => this.notifyWhenChanged('redo', () => this.redoNow()));
  }

  get canUndo(): boolean {
    return this.undoStack.length > 0;
  }

  get canRedo(): boolean {
    this.dropStaleRedo();
    return this.redoStack.length > 0;
  }

  /** The order number of the operation on top of the undo stack, 0 when there is none. */
  get latestUndoOrder(): number {
    return this.latestOrder(this.undoStack, this.undoOrders);
  }

  /** The order number of the operation on top of the redo stack, 0 when there is none. */
  get latestRedoOrder(): number {
    this.dropStaleRedo();
    return this.latestOrder(this.redoStack, this.redoOrders);
  }

  /** Adds a listener; returns the function that removes it. */
  onChange(listener: ChangeListener): () => void {
    this.listeners.push(listener);
    return () => {
      const index = this.listeners.indexOf(listener);
      if (index >= 0) this.listeners.splice(index, 1);
    };
  }

  /**
   * Calls every listener with the notice, for writers that bypass the bus;
   * without one, the listeners read every table again.
   */
  notifyChange(notice: ChangeNotice = this.everythingChanged('user')): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(notice);
      } catch (error) {
        reportListenerFailure(error);
      }
    }
  }

  /** Stores the resource of a transaction, forgetting one stored before. */
  registerOperationResource(transactionId: string, resource: OperationResource): void {
    const previous = this.operationResources.get(transactionId);
    if (previous !== undefined && previous !== resource) this.forgetResource(previous);
    this.operationResources.set(transactionId, resource);
  }

  /** Drops every action of the transaction from both stacks and forgets its resource. */
  forgetTransaction(transactionId: string): void {
    for (const [stack, orders] of [
      [this.undoStack, this.undoOrders],
      [this.redoStack, this.redoOrders],
    ] as const) {
      dropOperation(
        stack,
        stack.filter((record) => record.transactionId === transactionId),
        orders,
      );
    }
    this.dropResource(transactionId);
  }

  setRecorder(recorder: ActivityRecorder | null): void {
    this.recorder = recorder;
  }

  setIdentity(source: IdentitySource): void {
    this.identity = source;
  }

  /**
   * Queues a dispatch. Dispatches called one after another, with no other write of the engine
   * queued between them (a bulk action starts all of its writes at once), join one job and are
   * written in one transaction, in call order; see `runBatch`.
   */
  private enqueue(dispatch: Omit<QueuedDispatch, 'settle'>): Promise<DispatchResult> {
    return new Promise<DispatchResult>((resolve, reject) => {
      const queued: QueuedDispatch = {
        ...dispatch,
        settle: (outcome) => ('error' in outcome ? reject(outcome.error) : resolve(outcome.result)),
      };
      const open = this.openBatch;
      if (open !== null && open.queuedAt === this.ctx.mutationsQueued()) {
        open.dispatches.push(queued);
        return;
      }
      const batch: Batch = { dispatches: [queued], queuedAt: 0 };
      this.openBatch = batch;
      this.ctx
        .runMutation(() => {
          if (this.openBatch === batch) this.openBatch = null;
          return this.runBatch(batch.dispatches);
        })
        .catch((error: unknown) => {
          // The queue failed without running the job at all.
          for (const waiting of batch.dispatches) this.failed(waiting, error);
        });
      batch.queuedAt = this.ctx.mutationsQueued();
    });
  }

  /**
   * Writes the dispatches of one job. Several are written in one transaction and told to the
   * listeners once; when any of them fails, that transaction leaves nothing, and each is written
   * again by itself, so a failing command fails alone and the others stand.
   */
  private async runBatch(dispatches: readonly QueuedDispatch[]): Promise<void> {
    if (dispatches.length > 1) {
      let done: { value: ActionRecord[]; written: WrittenRows } | undefined;
      const outcome = { committed: false };
      try {
        done = await this.commit(dispatches, outcome);
      } catch (error) {
        // A transaction that committed before its work ended (a build that waited on something
        // other than the database) may hold part of it: writing the commands again would write
        // some twice, so they all fail, and the stores read everything again.
        if (outcome.committed) {
          for (const dispatch of dispatches) this.failed(dispatch, error);
          this.notifyChange();
          return;
        }
        done = undefined;
      }
      if (done !== undefined) {
        const { value: records, written } = done;
        this.committed(dispatches, records, written);
        return;
      }
    }
    for (const dispatch of dispatches) {
      let done: { value: ActionRecord[]; written: WrittenRows };
      try {
        done = await this.commit([dispatch]);
      } catch (error) {
        this.failed(dispatch, error);
        continue;
      }
      this.committed([dispatch], done.value, done.written);
    }
  }

  /**
   * The rows read, the writes with their outbox tickets, the log entries and the activity of the
   * dispatches, in one transaction; a failing recorder is reported and the command stands.
   */
  private commit(
    dispatches: readonly QueuedDispatch[],
    outcome: { committed: boolean } = { committed: false },
  ): Promise<{ value: ActionRecord[]; written: WrittenRows }> {
    const { db } = this.ctx;
    return db.writes.track(() =>
      db.transaction('rw', db.tables, async (transaction) => {
        // Set once the store has committed, even when the work goes on and fails afterwards.
        transaction.idbtrans.addEventListener('complete', () => (outcome.committed = true));
        await this.readAhead(dispatches);
        const records: ActionRecord[] = [];
        for (const { build } of dispatches) {
          const made = this.stamp(checkedCommand(await build()));
          // The write, its log entry and its activity go to the store together: the repositories
          // write inside this transaction instead of locking it with transactions of their own.
          await settledInOrder([
            this.applyWrite(made.kind, made.payload, made.changedFields),
            this.ctx.actionLog.append(made),
            this.record(made),
          ]);
          records.push(made);
        }
        return records;
      }),
    );
  }

  /**
   * Reads, one request per table, the stored rows that the updates among the dispatches (those
   * whose command is known before they run) lay their changes over: each then finds its row in
   * the transaction's memory instead of waiting for a read of its own.
   */
  private async readAhead(dispatches: readonly QueuedDispatch[]): Promise<void> {
    if (dispatches.length < 2) return;
    const wanted = new Map<RowTableName, string[]>();
    for (const { command } of dispatches) {
      if (command === undefined || !isPlainObject(command.payload)) continue;
      const { noun, verb } = splitKind(command.kind);
      const table = tableOfNoun(noun);
      const { id } = command.payload;
      if (verb !== 'put' || table === undefined || typeof id !== 'string') continue;
      wanted.set(table, [...(wanted.get(table) ?? []), id]);
    }
    for (const [table, ids] of wanted) await rowRepository(this.ctx, table).getMany(ids);
  }

  /** Stacks the committed records, tells the listeners once and answers each dispatch. */
  private committed(
    dispatches: readonly QueuedDispatch[],
    records: readonly ActionRecord[],
    written: WrittenRows,
  ): void {
    // The previews are dropped before the listeners hear of the commit, so the stores take the
    // rows as stored.
    for (const { shown } of dispatches) if (shown !== undefined) this.screen.settle(shown);
    for (const record of records) {
      if (record.undoable === false) continue;
      this.counters.branch += 1;
      this.forgetRedoStack();
      this.undoStack.push(record);
      this.undoOrders.set(record.id, this.nextOrder());
      this.redoBranch = this.counters.branch;
    }
    this.notifyChange(changeNoticeOf(written, 'user'));
    dispatches.forEach((dispatch, index) => {
      dispatch.settle({ result: { record: records[index] as ActionRecord, written } });
    });
  }

  /** Takes a failed dispatch's preview back, inside the job, before a later write can commit. */
  private failed(dispatch: QueuedDispatch, error: unknown): void {
    if (dispatch.shown !== undefined) this.screen.settle(dispatch.shown, { error });
    dispatch.settle({ error });
  }

  /** Runs an undo or redo and tells the listeners the rows it wrote, when it did anything. */
  private async notifyWhenChanged(source: ChangeSource, run: () => Promise<boolean>): Promise<void> {
    const { value: changed, written } = await this.ctx.db.writes.track(run);
    if (changed) this.notifyChange(changeNoticeOf(written, source));
  }

  /** A notice naming every table of the database as replaced. */
  private everythingChanged(source: ChangeSource): ChangeNotice {
    return resetNotice(
      this.ctx.db.tables.map((table) => table.name),
      source,
    );
  }

  /**
   * Undoes the top operation; false when there was none. Its resource is undone first; the
   * records are then replayed, newest first, in one transaction, so a failed replay leaves every
   * row and the log as they were and only the resource has to be redone.
   */
  private async undoNow(): Promise<boolean> {
    const operation = peekOperation(this.undoStack);
    if (operation.length === 0) return false;
    const resource = this.resourceOf(operation);
    await resource?.undo();
    try {
      await this.replayOperation(operation, 'undo');
    } catch (failure) {
      if (resource === undefined) throw failure;
      return this.failAfterCleanUp(failure, 'Undo failed and could not be fully rolled back', () =>
        resource.redo(),
      );
    }
    this.dropStaleRedo();
    this.moveOperation(operation, this.undoStack, this.undoOrders, this.redoStack, this.redoOrders);
    this.redoBranch = this.counters.branch;
    return true;
  }

  /**
   * Redoes the top undone operation; false when there was none. The records are replayed, oldest
   * first, in one transaction; a resource that then fails to redo has the records undone again.
   */
  private async redoNow(): Promise<boolean> {
    this.dropStaleRedo();
    const operation = peekOperation(this.redoStack);
    if (operation.length === 0) return false;
    const resource = this.resourceOf(operation);
    await this.replayOperation(operation, 'redo');
    try {
      await resource?.redo();
    } catch (failure) {
      return this.failAfterCleanUp(failure, 'Redo failed and could not be fully rolled back', () =>
        this.replayOperation([...operation].reverse(), 'undo'),
      );
    }
    this.moveOperation(operation, this.redoStack, this.redoOrders, this.undoStack, this.undoOrders);
    return true;
  }

  /**
   * Raises the failure of an undo or redo once the clean-up has restored the
   * previous state; when the clean-up fails too, tells the listeners and
   * raises an error holding both.
   */
  private async failAfterCleanUp(
    failure: unknown,
    message: string,
    cleanUp: () => Promise<void> | void,
  ): Promise<never> {
    try {
      await cleanUp();
    } catch (rollbackFailure) {
      this.notifyChange();
      throw new HistoryRollbackError(message, failure, rollbackFailure);
    }
    throw failure;
  }

  /** Moves an operation to the other stack, its records sharing one new order number. */
  private moveOperation(
    operation: readonly ActionRecord[],
    from: ActionRecord[],
    fromOrders: Map<string, number>,
    to: ActionRecord[],
    toOrders: Map<string, number>,
  ): void {
    dropOperation(from, operation, fromOrders);
    const order = this.nextOrder();
    for (const record of operation) {
      to.push(record);
      toOrders.set(record.id, order);
    }
  }

  /**
   * Replays the records in the order given, in one transaction with their log entries: for an
   * undo each record's inverse, logged with the record's own command as its inverse; for a redo
   * the record's own command again. All or nothing.
   */
  private replayOperation(records: readonly ActionRecord[], direction: 'undo' | 'redo'): Promise<void> {
    const { db } = this.ctx;
    return db.transaction('rw', db.tables, async () => {
      for (const record of records) {
        const command =
          direction === 'redo'
            ? commandOf(record)
            : {
                kind: record.inverse.kind,
                payload: record.inverse.payload,
                inverse: { kind: record.kind, payload: record.payload },
                ...transactionOf(record),
              };
        await this.replay(command.kind, command.payload, record.changedFields);
        await this.ctx.actionLog.append(this.stamp(command));
      }
    });
  }

  /**
   * Turns a command into its ActionRecord: a new id and time, the changed
   * members, the actor, and copies of the payloads, so that a caller who
   * changes its objects later does not change the history.
   */
  private stamp(command: Command): ActionRecord {
    const record: ActionRecord = {
      id: this.ctx.ids.next(),
      kind: command.kind,
      payload: deepCopy(command.payload),
      inverse: { kind: command.inverse.kind, payload: deepCopy(command.inverse.payload) },
      actor: command.actor ?? 'user',
      createdAt: this.ctx.clock.nowIso(),
    };
    const changedFields = changedFieldsOf(command);
    if (changedFields !== undefined) record.changedFields = changedFields;
    if (command.transactionId !== undefined) record.transactionId = command.transactionId;
    if (command.undoable !== undefined) record.undoable = command.undoable;
    return record;
  }

  /**
   * Writes a command. An update with changed members is laid over the row
   * as stored (nothing at all when none changed); then the handler runs.
   */
  private async applyWrite(
    kind: string,
    payload: JsonValue,
    changedFields?: readonly string[],
  ): Promise<void> {
    let written = payload;
    const { noun, verb } = splitKind(kind);
    const table = tableOfNoun(noun);
    if (changedFields !== undefined && verb === 'put' && table !== undefined && isPlainObject(payload)) {
      const stored =
        typeof payload.id === 'string' ? await rowRepository(this.ctx, table).get(payload.id) : undefined;
      if (stored !== undefined) {
        if (changedFields.length === 0) return;
        written = this.overlayChanged(stored, payload, changedFields);
      }
    }
    await this.handlers.require(kind).apply(written, this.ctx);
  }

  private overlayChanged(
    stored: SyncedRow,
    payload: Record<string, unknown>,
    changed: readonly string[],
  ): SyncedRow {
    const row = copyOwn(stored);
    for (const name of changed) {
      const value = memberValue(payload, name);
      if (value === undefined) delete row[name];
      else setOwn(row, name, value);
    }
    setOwn(row, 'updatedAt', this.ctx.clock.nowIso());
    return row;
  }

  /**
   * Writes a command of undo, redo or rollback, in a transaction (part of the
   * caller's when there is one). A replayed removal is a soft delete of the
   * stored row.
   */
  private replay(kind: string, payload: JsonValue, changedFields?: readonly string[]): Promise<void> {
    const { db } = this.ctx;
    return writeTransaction(db, db.tables, async () => {
      const { noun, verb } = splitKind(kind);
      const table = tableOfNoun(noun);
      if (verb !== 'remove' || table === undefined) {
        await this.applyWrite(kind, payload, changedFields);
        return;
      }
      const id = isPlainObject(payload) ? payload.id : undefined;
      const stored = typeof id === 'string' ? await rowRepository(this.ctx, table).get(id) : undefined;
      if (stored === undefined) return;
      const now = this.ctx.clock.nowIso();
      const removed = copyOwn(stored);
      setOwn(removed, 'updatedAt', now);
      setOwn(removed, 'deletedAt', now);
      await this.handlers.require(`${noun}.put`).apply(removed, this.ctx);
    });
  }

  private async record(record: ActionRecord): Promise<void> {
    if (this.recorder === null) return;
    try {
      await this.recorder(record, this.ctx, this.identity());
    } catch (error) {
      console.error('[activity] failed to record', record.kind, error);
    }
  }

  private nextOrder(): number {
    this.counters.order += 1;
    return this.counters.order;
  }

  private latestOrder(stack: readonly ActionRecord[], orders: ReadonlyMap<string, number>): number {
    return peekOperation(stack).reduce((max, record) => Math.max(max, orders.get(record.id) ?? 0), 0);
  }

  private resourceOf(operation: readonly ActionRecord[]): OperationResource | undefined {
    const transactionId = operation[0]?.transactionId;
    return transactionId === undefined ? undefined : this.operationResources.get(transactionId);
  }

  private dropStaleRedo(): void {
    if (this.redoBranch === this.counters.branch) return;
    this.forgetRedoStack();
    this.redoBranch = this.counters.branch;
  }

  /** Forgets the resources of the redo stack's transactions and empties it. */
  private forgetRedoStack(): void {
    for (const transactionId of new Set(this.redoStack.map((record) => record.transactionId))) {
      if (transactionId !== undefined) this.dropResource(transactionId);
    }
    this.redoStack.length = 0;
    this.redoOrders.clear();
  }

  private dropResource(transactionId: string): void {
    const resource = this.operationResources.get(transactionId);
    if (resource === undefined) return;
    this.operationResources.delete(transactionId);
    this.forgetResource(resource);
  }

  private forgetResource(resource: OperationResource): void {
    try {
      resource.forget?.();
    } catch (error) {
      console.error('[commandBus] failed to forget an operation resource', error);
    }
  }
}

/** What a dispatch answers: its record and the rows its job wrote. */
type DispatchResult = { record: ActionRecord; written: WrittenRows };

/** One dispatch waiting in a job. */
interface QueuedDispatch {
  build: () => Promise<Command> | Command;
  /** The command, when it is known before the job runs. */
  command?: Command;
  shown?: ShownWrite;
  settle(outcome: { result: DispatchResult } | { error: unknown }): void;
}

/** The dispatches of one queued job, and the engine's count of queued writes when it was queued. */
interface Batch {
  dispatches: QueuedDispatch[];
  queuedAt: number;
}

function transactionOf(record: ActionRecord): { transactionId?: string } {
  return record.transactionId === undefined ? {} : { transactionId: record.transactionId };
}

/** The record as a command again: kind, payload, inverse, actor and flags. */
function commandOf(record: ActionRecord): Command {
  const command: Command = {
    kind: record.kind,
    payload: record.payload,
    inverse: record.inverse,
    actor: record.actor,
  };
  if (record.transactionId !== undefined) command.transactionId = record.transactionId;
  if (record.undoable !== undefined) command.undoable = record.undoable;
  return command;
}

/**
 * The operation on top of a stack: the last record and, when it carries a
 * transaction id, every record of the stack with that id, newest first.
 */
export function peekOperation(stack: readonly ActionRecord[]): ActionRecord[] {
  const top = stack[stack.length - 1];
  if (top === undefined) return [];
  if (top.transactionId === undefined) return [top];
  return stack.filter((record) => record.transactionId === top.transactionId).reverse();
}

/** Removes exactly the records of the operation from the stack; the others keep their order. */
function dropOperation(
  stack: ActionRecord[],
  operation: readonly ActionRecord[],
  orders: Map<string, number>,
): void {
  const doomed = new Set(operation);
  for (let i = stack.length - 1; i >= 0; i -= 1) {
    const record = stack[i];
    if (record !== undefined && doomed.has(record)) {
      stack.splice(i, 1);
      orders.delete(record.id);
    }
  }
}
