import { Dexie, type Table } from 'dexie';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ActionRecord, Item, JsonValue, PersonalReminder } from '../model/records';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import { countDatabaseWork } from '../testing/fixtures/databaseWork';
import { makeItem, richTextDoc } from '../testing/fixtures/rows';
import { type Command, createHistoryCounters, HistoryRollbackError, changedFieldsOf } from './commandBus';

const engine = useTestEngines();

afterEach(() => {
  vi.restoreAllMocks();
});

function create(row: Item, extra: Partial<Command> = {}): Command {
  return {
    kind: 'item.put',
    payload: row,
    inverse: { kind: 'item.remove', payload: { id: row.id } },
    ...extra,
  };
}

function update(before: Item, patch: Partial<Item>, at: string, extra: Partial<Command> = {}): Command {
  return {
    kind: 'item.put',
    payload: { ...before, ...patch, updatedAt: at },
    inverse: { kind: 'item.put', payload: before },
    ...extra,
  };
}

/**
 * Commands of kind test.step name what they do; the handler notes every
 * applied payload and fails for the payloads listed in `failing`.
 */
function withSteps(made: TestEngine): { applied: JsonValue[]; failing: Set<string> } {
  const applied: JsonValue[] = [];
  const failing = new Set<string>();
  made.bus.handlers.register({
    id: 'test.step',
    apply: async (payload) => {
      if (typeof payload === 'string' && failing.has(payload)) throw new Error(`step ${payload} failed`);
      applied.push(payload);
    },
  });
  return { applied, failing };
}

function step(name: string, extra: Partial<Command> = {}): Command {
  return {
    kind: 'test.step',
    payload: name,
    inverse: { kind: 'test.step', payload: `undo ${name}` },
    ...extra,
  };
}

async function logged(made: TestEngine): Promise<[string, JsonValue][]> {
  const records: ActionRecord[] = await made.ctx.db.actions.orderBy(':id').toArray();
  return records.map((record) => [record.kind, record.payload]);
}

describe('changedFieldsOf', () => {
  const row = {
    id: 'a',
    title: 'x',
    tags: ['t'],
    updatedAt: '1',
    createdAt: '0',
    _fieldTimes: { title: '1' },
  };
  it.each<[string, Omit<Command, 'actor'>, string[] | undefined]>([
    [
      'a changed member',
      { kind: 'item.put', payload: { ...row, title: 'y' }, inverse: { kind: 'item.put', payload: row } },
      ['title'],
    ],
    [
      'a member added and one removed',
      {
        kind: 'item.put',
        payload: { id: 'a', title: 'x', tags: ['t'], note: 'n' },
        inverse: { kind: 'item.put', payload: row },
      },
      ['note'],
    ],
    [
      'only bookkeeping differs',
      {
        kind: 'item.put',
        payload: { ...row, updatedAt: '2', createdAt: '9', _fieldTimes: {} },
        inverse: { kind: 'item.put', payload: row },
      },
      [],
    ],
    [
      'an equal list in a new copy',
      { kind: 'area.put', payload: { ...row, tags: ['t'] }, inverse: { kind: 'area.put', payload: row } },
      [],
    ],
    [
      'a number against a text',
      {
        kind: 'item.put',
        payload: { ...row, title: 1 },
        inverse: { kind: 'item.put', payload: { ...row, title: '1' } },
      },
      ['title'],
    ],
    [
      'an inverse of another kind',
      { kind: 'item.put', payload: row, inverse: { kind: 'item.remove', payload: { id: 'a' } } },
      undefined,
    ],
    [
      'rows with different ids',
      { kind: 'item.put', payload: row, inverse: { kind: 'item.put', payload: { ...row, id: 'b' } } },
      undefined,
    ],
    [
      'lists as payloads',
      { kind: 'recovery.put', payload: [], inverse: { kind: 'recovery.put', payload: [] } },
      undefined,
    ],
    [
      'a kind that is not a put',
      { kind: 'item.series', payload: row, inverse: { kind: 'item.series', payload: row } },
      undefined,
    ],
  ])('%s', (_name, command, expected) => {
    expect(changedFieldsOf(command)).toEqual(expected);
  });
});

describe('dispatch', () => {
  it('logs and stacks an update that changes nothing, and writes nothing', async () => {
    const made = engine();
    const item = makeItem('i1', { updatedAt: made.clock.nowIso() });
    await made.bus.dispatch(create(item));
    const ticket = await made.ctx.db.syncOutbox.get('items:i1');
    made.clock.advance(1000);
    const record = await made.bus.dispatch(update(item, {}, made.clock.nowIso()));
    expect(record.changedFields).toEqual([]);
    expect(await made.ctx.items.get('i1')).toMatchObject({ updatedAt: item.updatedAt });
    expect(await made.ctx.db.syncOutbox.get('items:i1')).toEqual(ticket);
    expect(await made.ctx.db.actions.get(record.id)).toEqual(record);
    expect(made.bus.latestUndoOrder).toBe(2);
  });

  it('stamps the record with a new id, the engine time, the actor and the flags given', async () => {
    const made = engine();
    const { applied } = withSteps(made);
    const plain = await made.bus.dispatch(step('a'));
    const flagged = await made.bus.dispatch(
      step('b', { actor: 'sync', transactionId: 'tx', undoable: false }),
    );
    expect(plain).toEqual({
      id: expect.stringMatching(/^[0-9A-HJKMNP-TV-Z]{26}$/),
      kind: 'test.step',
      payload: 'a',
      inverse: { kind: 'test.step', payload: 'undo a' },
      actor: 'user',
      createdAt: made.clock.nowIso(),
    });
    expect(flagged).toMatchObject({ actor: 'sync', transactionId: 'tx', undoable: false });
    expect(applied).toEqual(['a', 'b']);
  });

  it('raises the registry error for a kind without handler and leaves nothing', async () => {
    const made = engine();
    await expect(
      made.bus.dispatch({
        kind: 'thing.put',
        payload: { id: 'x' },
        inverse: { kind: 'thing.remove', payload: { id: 'x' } },
      }),
    ).rejects.toThrow('Registry: no entry for id "thing.put"');
    expect(await made.ctx.db.actions.count()).toBe(0);
  });

  it('leaves no trace of a failed command: no row, no log, no stack change, no listener call', async () => {
    const made = engine();
    const failure = new Error('half way');
    made.bus.handlers.register({
      id: 'item.explode',
      apply: async (_payload, ctx) => {
        await ctx.items.put(makeItem('written'));
        throw failure;
      },
    });
    const listener = vi.fn();
    made.bus.onChange(listener);
    await expect(
      made.bus.dispatch({
        kind: 'item.explode',
        payload: null,
        inverse: { kind: 'item.explode', payload: null },
      }),
    ).rejects.toBe(failure);
    expect(await made.ctx.items.get('written')).toBeUndefined();
    expect(await made.ctx.db.syncOutbox.count()).toBe(0);
    expect(await made.ctx.db.actions.count()).toBe(0);
    expect([made.bus.canUndo, made.bus.latestUndoOrder]).toEqual([false, 0]);
    expect(listener).not.toHaveBeenCalled();
  });

  it.each<[string, (made: TestEngine, failure: Error) => void]>([
    [
      'the recorder raises',
      (made, failure) =>
        made.bus.setRecorder(() => {
          throw failure;
        }),
    ],
    [
      "the store refuses the activity's rows",
      (made, failure) => {
        // Every table of the database shares this prototype; only the activity's write fails.
        const tables = Object.getPrototypeOf(made.ctx.db.activity) as Table;
        const bulkPut = tables.bulkPut;
        vi.spyOn(tables, 'bulkPut').mockImplementation(function (this: Table, ...args) {
          return this.name === 'activity' ? Dexie.Promise.reject(failure) : bulkPut.apply(this, args);
        });
      },
    ],
  ])('keeps the command when %s, and reports the failure', async (_, breakRecording) => {
    const made = engine();
    const failure = new Error('recorder down');
    breakRecording(made, failure);
    const report = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const listener = vi.fn();
    made.bus.onChange(listener);
    await made.bus.dispatch(create(makeItem('i1')));
    expect(await made.ctx.items.get('i1')).toBeDefined();
    expect(await made.ctx.db.actions.count()).toBe(1);
    expect(report).toHaveBeenCalledWith('[activity] failed to record', 'item.put', failure);
    expect([made.bus.canUndo, listener.mock.calls.length]).toEqual([true, 1]);
  });

  it('gives the recorder the committed record and the identity source', async () => {
    const made = engine();
    const seen: [string, string | null, boolean][] = [];
    made.bus.setIdentity(() => 'user-7');
    made.bus.setRecorder(async (record, ctx, actorId) => {
      seen.push([record.kind, actorId, (await ctx.db.actions.get(record.id)) !== undefined]);
    });
    await made.bus.dispatch(create(makeItem('i1')));
    expect(seen).toEqual([['item.put', 'user-7', true]]);
  });

  it('reads and writes in one job with dispatchPrepared', async () => {
    const made = engine();
    const item = makeItem('i1', { order: 'a' });
    await made.bus.dispatch(create(item));
    const raced = made.bus.dispatchPrepared(async () => {
      const stored = (await made.ctx.items.get('i1')) as Item;
      return update(stored, { order: `${stored.order}b` }, made.clock.nowIso());
    });
    const second = made.bus.dispatchPrepared(async () => {
      const stored = (await made.ctx.items.get('i1')) as Item;
      return update(stored, { order: `${stored.order}c` }, made.clock.nowIso());
    });
    await Promise.all([raced, second]);
    expect((await made.ctx.items.get('i1'))?.order).toBe('abc');
    await expect(made.bus.dispatchPrepared(() => Promise.reject(new Error('no build')))).rejects.toThrow(
      'no build',
    );
  });
});

describe('undo and redo of rows', () => {
  it('keeps its history apart from the objects the caller passed in', async () => {
    const made = engine();
    const item = makeItem('i1', { title: 'old' });
    await made.bus.dispatch(create(item));
    const command = update(item, { title: 'new' }, made.clock.nowIso());
    await made.bus.dispatch(command);
    (command.inverse.payload as Item).title = 'changed by the caller';
    await made.bus.undo();
    expect((await made.ctx.items.get('i1'))?.title).toBe('old');
  });
  it('undoes a title edit field by field, keeping a note the sync changed meanwhile', async () => {
    const made = engine();
    const item = makeItem('i1', { title: 'old', body: richTextDoc('first') });
    await made.bus.dispatch(create(item));
    made.clock.advance(1000);
    await made.bus.dispatch(update(item, { title: 'new' }, made.clock.nowIso()));
    made.clock.advance(1000);
    const synced = (await made.ctx.items.get('i1')) as Item;
    await made.ctx.items.put({ ...synced, body: richTextDoc('from sync'), updatedAt: made.clock.nowIso() });
    made.clock.advance(1000);
    await made.bus.undo();
    expect(await made.ctx.items.get('i1')).toMatchObject({ title: 'old', body: richTextDoc('from sync') });
    await made.bus.redo();
    expect(await made.ctx.items.get('i1')).toMatchObject({ title: 'new', body: richTextDoc('from sync') });
  });

  it('undoes a creation with a soft delete and a new ticket; redo writes the row 1 ms later', async () => {
    const made = engine();
    const item = makeItem('i1', { updatedAt: made.clock.nowIso() });
    await made.bus.dispatch(create(item));
    const created = await made.ctx.db.syncOutbox.get('items:i1');
    made.clock.advance(60_000);
    await made.bus.undo();
    const undoneAt = made.clock.nowIso();
    expect(await made.ctx.items.get('i1')).toMatchObject({ deletedAt: undoneAt, updatedAt: undoneAt });
    const ticket = await made.ctx.db.syncOutbox.get('items:i1');
    expect(ticket?.version).not.toBe(created?.version);
    expect(ticket?.deletedRecord).toBeUndefined();
    await made.bus.redo();
    const redone = (await made.ctx.items.get('i1')) as Item;
    expect(redone.deletedAt).toBeUndefined();
    expect(redone.updatedAt).toBe(new Date(Date.parse(undoneAt) + 1).toISOString());
    expect(await logged(made)).toEqual([
      ['item.put', item],
      ['item.remove', { id: 'i1' }],
      ['item.put', item],
    ]);
  });

  it('undoes a reminder created with a soft-deleting inverse by setting only deletedAt', async () => {
    const made = engine();
    const reminder: PersonalReminder = {
      id: 'r1',
      itemId: 'i1',
      scopeId: null,
      at: '2025-02-01T09:00:00.000Z',
      createdAt: made.clock.nowIso(),
      updatedAt: made.clock.nowIso(),
    };
    const gone = { ...reminder, deletedAt: made.clock.nowIso() };
    const record = await made.bus.dispatch({
      kind: 'reminder.put',
      payload: reminder,
      inverse: { kind: 'reminder.put', payload: gone },
    });
    expect(record.changedFields).toEqual(['deletedAt']);
    made.clock.advance(1000);
    await made.ctx.reminders.put({
      ...reminder,
      at: '2025-03-01T09:00:00.000Z',
      updatedAt: made.clock.nowIso(),
    });
    made.clock.advance(1000);
    await made.bus.undo();
    expect(await made.ctx.reminders.get('r1')).toMatchObject({
      at: '2025-03-01T09:00:00.000Z',
      deletedAt: gone.deletedAt,
    });
    await made.bus.redo();
    const redone = await made.ctx.reminders.get('r1');
    expect(redone).toMatchObject({ at: '2025-03-01T09:00:00.000Z' });
    expect(redone?.deletedAt).toBeUndefined();
  });

  it('does nothing for a replayed removal of a row that is gone', async () => {
    const made = engine();
    await made.bus.dispatch(create(makeItem('i1')));
    await made.bus.dispatch({
      kind: 'item.remove',
      payload: { id: 'i1' },
      inverse: { kind: 'item.put', payload: makeItem('i1') },
      undoable: false,
    });
    await made.bus.undo();
    expect(await made.ctx.items.get('i1')).toBeUndefined();
    expect(made.bus.canRedo).toBe(true);
  });
});

describe('a log append that fails during undo or redo', () => {
  type Direction = 'undo' | 'redo';

  /** Makes the n-th append from now on fail once; the others go through. */
  function failAppend(made: TestEngine, n: number): void {
    const log = made.ctx.actionLog;
    const real = log.append.bind(log);
    let calls = 0;
    vi.spyOn(log, 'append').mockImplementation(async (record) => {
      calls += 1;
      if (calls === n) throw new Error('the log is full');
      return real(record);
    });
  }

  async function snapshot(made: TestEngine): Promise<unknown> {
    const [items, tickets] = await Promise.all([
      made.ctx.db.items.orderBy(':id').toArray(),
      made.ctx.db.syncOutbox.orderBy(':id').toArray(),
    ]);
    return { items, tickets };
  }

  async function titlesLogged(made: TestEngine): Promise<string[]> {
    return (await logged(made)).map(([, payload]) => `${(payload as Item).id}:${(payload as Item).title}`);
  }

  it.each<[Direction, string[]]>([
    ['undo', ['i1:b']],
    ['redo', ['i1:b', 'i1:a']],
  ])('leaves the rows and the log of a one-command %s as they were', async (direction, titles) => {
    const made = engine();
    const item = makeItem('i1', { title: 'a' });
    await made.ctx.items.put(item);
    await made.bus.dispatch(update(item, { title: 'b' }, made.clock.nowIso()));
    if (direction === 'redo') await made.bus.undo();
    made.clock.advance(1000);
    const before = await snapshot(made);
    failAppend(made, 1);
    await expect(made.bus[direction]()).rejects.toThrow('the log is full');
    expect(await snapshot(made)).toEqual(before);
    expect(await titlesLogged(made)).toEqual(titles);
    expect(direction === 'undo' ? made.bus.canUndo : made.bus.canRedo).toBe(true);
    await made.bus[direction]();
    expect((await made.ctx.items.get('i1'))?.title).toBe(direction === 'undo' ? 'a' : 'b');
    expect(await made.ctx.db.actions.count()).toBe(titles.length + 1);
  });

  it('leaves the commands of an operation undone before the failing one unwritten and unlogged', async () => {
    const made = engine();
    const [one, two] = [makeItem('i1', { title: 'a' }), makeItem('i2', { title: 'x' })];
    await made.ctx.items.put(one);
    await made.ctx.items.put(two);
    await made.bus.dispatch(update(one, { title: 'b' }, made.clock.nowIso(), { transactionId: 'tx' }));
    await made.bus.dispatch(update(two, { title: 'y' }, made.clock.nowIso(), { transactionId: 'tx' }));
    made.clock.advance(1000);
    failAppend(made, 2);
    await expect(made.bus.undo()).rejects.toThrow('the log is full');
    const rows = await made.ctx.db.items.orderBy(':id').toArray();
    expect(rows.map((row) => row.title)).toEqual(['b', 'y']);
    expect(await titlesLogged(made)).toEqual(['i1:b', 'i2:y']);
    expect(made.bus.canUndo).toBe(true);
  });
});

describe('undo and redo of operations', () => {
  it('groups records by transaction id wherever they stand on the stack', async () => {
    const made = engine();
    const { applied } = withSteps(made);
    await made.bus.dispatch(step('first', { transactionId: 'tx' }));
    await made.bus.dispatch(step('second'));
    await made.bus.dispatch(step('third', { transactionId: 'tx' }));
    applied.length = 0;
    await made.bus.undo();
    expect(applied).toEqual(['undo third', 'undo first']);
    expect(made.bus.canUndo).toBe(true);
    await made.bus.redo();
    expect(applied).toEqual(['undo third', 'undo first', 'first', 'third']);
    await made.bus.undo();
    await made.bus.undo();
    expect(applied.slice(4)).toEqual(['undo third', 'undo first', 'undo second']);
    expect(made.bus.canUndo).toBe(false);
  });

  it('does nothing when a stack is empty', async () => {
    const made = engine();
    const listener = vi.fn();
    made.bus.onChange(listener);
    await made.bus.undo();
    await made.bus.redo();
    expect(listener).not.toHaveBeenCalled();
    expect(await made.ctx.db.actions.count()).toBe(0);
  });

  it('keeps the redo stack after a dispatch that is not undoable, and empties it after one that is', async () => {
    const made = engine();
    withSteps(made);
    await made.bus.dispatch(step('a'));
    await made.bus.undo();
    await made.bus.dispatch(step('b', { undoable: false }));
    expect(made.bus.canRedo).toBe(true);
    expect(made.bus.canUndo).toBe(false);
    await made.bus.dispatch(step('c'));
    expect(made.bus.canRedo).toBe(false);
  });

  it('ends the redo history of every engine on an undoable dispatch anywhere, forgetting resources', async () => {
    const own = engine();
    const shared = engine();
    withSteps(own);
    withSteps(shared);
    const forget = vi.fn();
    own.bus.registerOperationResource('tx', { undo: vi.fn(), redo: vi.fn(), forget });
    await own.bus.dispatch(step('a', { transactionId: 'tx' }));
    await own.bus.undo();
    expect(own.bus.canRedo).toBe(true);
    await shared.bus.dispatch(step('b', { undoable: false }));
    expect(own.bus.canRedo).toBe(true);
    await shared.bus.dispatch(step('c'));
    expect(own.bus.canRedo).toBe(false);
    expect(forget).toHaveBeenCalledTimes(1);
    expect(own.bus.latestRedoOrder).toBe(0);
  });

  it('keeps a redo stack made stale elsewhere from coming back with a later undo', async () => {
    const own = engine();
    const shared = engine();
    const { applied } = withSteps(own);
    withSteps(shared);
    await own.bus.dispatch(step('a'));
    await own.bus.dispatch(step('b'));
    await own.bus.undo();
    await shared.bus.dispatch(step('elsewhere'));
    await own.bus.undo();
    applied.length = 0;
    await own.bus.redo();
    await own.bus.redo();
    expect(applied).toEqual(['a']);
  });

  it('orders operations across the buses of a page, and buses with their own counters apart', async () => {
    const own = engine();
    const shared = engine();
    const otherDevice = engine({ counters: createHistoryCounters() });
    for (const made of [own, shared, otherDevice]) withSteps(made);
    await own.bus.dispatch(step('a'));
    await shared.bus.dispatch(step('b'));
    await otherDevice.bus.dispatch(step('c'));
    expect([own.bus.latestUndoOrder, shared.bus.latestUndoOrder, otherDevice.bus.latestUndoOrder]).toEqual([
      1, 2, 1,
    ]);
    await shared.bus.undo();
    expect([shared.bus.latestUndoOrder, shared.bus.latestRedoOrder]).toEqual([0, 3]);
    await shared.bus.redo();
    expect([shared.bus.latestUndoOrder, shared.bus.latestRedoOrder]).toEqual([4, 0]);
    expect(otherDevice.bus.canUndo && otherDevice.bus.latestUndoOrder === 1).toBe(true);
  });

  it('rolls back a failed undo, redoes the resource and keeps the operation undoable', async () => {
    const made = engine();
    const { applied, failing } = withSteps(made);
    const resource = { undo: vi.fn(), redo: vi.fn() };
    made.bus.registerOperationResource('tx', resource);
    await made.bus.dispatch(step('one', { transactionId: 'tx' }));
    await made.bus.dispatch(
      create(makeItem('i1', { updatedAt: made.clock.nowIso() }), { transactionId: 'tx' }),
    );
    const listener = vi.fn();
    made.bus.onChange(listener);
    failing.add('undo one');
    made.clock.advance(1000);
    await expect(made.bus.undo()).rejects.toThrow('step undo one failed');
    expect((await made.ctx.items.get('i1'))?.deletedAt).toBeUndefined();
    expect([resource.undo.mock.calls.length, resource.redo.mock.calls.length]).toEqual([1, 1]);
    expect([made.bus.canUndo, made.bus.canRedo, listener.mock.calls.length]).toEqual([true, false, 0]);
    // The replays and their log entries share one transaction: the failed undo left no entry.
    expect(await logged(made)).toHaveLength(2);
    failing.clear();
    await made.bus.undo();
    expect(applied).toEqual(['one', 'undo one']);
    expect((await made.ctx.items.get('i1'))?.deletedAt).toBe(made.clock.nowIso());
  });

  it('rolls back a failed redo without calling the resource again', async () => {
    const made = engine();
    const { failing } = withSteps(made);
    const resource = { undo: vi.fn(), redo: vi.fn() };
    made.bus.registerOperationResource('tx', resource);
    await made.bus.dispatch(step('one', { transactionId: 'tx' }));
    await made.bus.dispatch(step('two', { transactionId: 'tx' }));
    await made.bus.undo();
    failing.add('two');
    const before = await logged(made);
    await expect(made.bus.redo()).rejects.toThrow('step two failed');
    expect(resource.redo).not.toHaveBeenCalled();
    expect(await logged(made)).toEqual(before);
    expect(made.bus.canRedo).toBe(true);
    failing.clear();
    await made.bus.redo();
    expect(resource.redo).toHaveBeenCalledTimes(1);
  });

  it('undoes the records of an operation in one transaction, and redoes them in one', async () => {
    const made = engine();
    const work = countDatabaseWork(made.ctx.db);
    const transactionId = made.ctx.ids.next();
    for (const id of ['i1', 'i2', 'i3']) {
      await made.bus.dispatch(create(makeItem(id, { updatedAt: made.clock.nowIso() }), { transactionId }));
    }
    for (const run of [() => made.bus.undo(), () => made.bus.redo()]) {
      work.reset();
      made.clock.advance(1000);
      await run();
      expect(work.transactions.filter((entry) => entry.mode === 'readwrite')).toHaveLength(1);
    }
    expect((await made.ctx.db.items.toArray()).map((row) => row.deletedAt)).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
    expect(await logged(made)).toHaveLength(9);
  });

  it.each([
    ['undo', 'Undo failed and could not be fully rolled back'],
    ['redo', 'Redo failed and could not be fully rolled back'],
  ] as const)(
    'raises the combined error when the %s cannot be rolled back, after telling the listeners',
    async (direction, message) => {
      const made = engine();
      const { failing } = withSteps(made);
      const resource = {
        undo: vi.fn(),
        redo: vi.fn(() => {
          throw new Error('resource failed');
        }),
      };
      made.bus.registerOperationResource('tx', resource);
      await made.bus.dispatch(step('one', { transactionId: 'tx' }));
      await made.bus.dispatch(step('two', { transactionId: 'tx' }));
      // An undo fails on its replay and cannot redo the resource; a redo fails on the resource and
      // cannot replay the inverse that would take it back.
      if (direction === 'redo') await made.bus.undo();
      failing.add('undo one');
      const listener = vi.fn();
      made.bus.onChange(listener);
      const error = await (direction === 'undo' ? made.bus.undo() : made.bus.redo()).catch(
        (caught: unknown) => caught,
      );
      expect(error).toBeInstanceOf(HistoryRollbackError);
      const combined = error as HistoryRollbackError;
      expect(combined.message).toBe(message);
      const [failure, rollbackFailure] =
        direction === 'undo'
          ? ['step undo one failed', 'resource failed']
          : ['resource failed', 'step undo one failed'];
      expect((combined.failure as Error).message).toBe(failure);
      expect((combined.rollbackFailure as Error).message).toBe(rollbackFailure);
      expect(listener).toHaveBeenCalledTimes(1);
    },
  );
});

describe('operation resources', () => {
  it('forgets the first resource registered twice for one transaction', async () => {
    const made = engine();
    withSteps(made);
    const first = { undo: vi.fn(), redo: vi.fn(), forget: vi.fn() };
    const second = { undo: vi.fn(), redo: vi.fn(), forget: vi.fn() };
    made.bus.registerOperationResource('tx', first);
    made.bus.registerOperationResource('tx', second);
    await made.bus.dispatch(step('a', { transactionId: 'tx' }));
    await made.bus.undo();
    expect([
      first.forget.mock.calls.length,
      first.undo.mock.calls.length,
      second.undo.mock.calls.length,
    ]).toEqual([1, 0, 1]);
  });

  it('drops a transaction from both stacks with forgetTransaction, and forgets its resource', async () => {
    const made = engine();
    const { applied } = withSteps(made);
    const resource = { undo: vi.fn(), redo: vi.fn(), forget: vi.fn() };
    made.bus.registerOperationResource('tx', resource);
    await made.bus.dispatch(step('kept'));
    await made.bus.dispatch(step('a', { transactionId: 'tx' }));
    await made.bus.dispatch(step('b', { transactionId: 'tx' }));
    await made.bus.undo();
    await made.bus.dispatch(step('c', { transactionId: 'tx', undoable: false }));
    const logSize = await made.ctx.db.actions.count();
    made.bus.forgetTransaction('tx');
    expect(await made.ctx.db.actions.count()).toBe(logSize);
    expect(resource.forget).toHaveBeenCalledTimes(1);
    expect(made.bus.canRedo).toBe(false);
    applied.length = 0;
    await made.bus.undo();
    expect(applied).toEqual(['undo kept']);
  });
});

describe('listeners', () => {
  it('do not fail a committed command when one of them throws', async () => {
    const made = engine();
    const report = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const later = vi.fn();
    made.bus.onChange(() => {
      throw new Error('view broke');
    });
    made.bus.onChange(later);
    await expect(made.bus.dispatch(create(makeItem('i1')))).resolves.toMatchObject({ kind: 'item.put' });
    expect(later).toHaveBeenCalledTimes(1);
    expect(report).toHaveBeenCalledTimes(1);
  });

  it('are called in order after each change and notifyChange, and can be removed', async () => {
    const made = engine();
    withSteps(made);
    const calls: string[] = [];
    made.bus.onChange(() => calls.push('first'));
    const remove = made.bus.onChange(() => calls.push('second'));
    await made.bus.dispatch(step('a'));
    await made.bus.undo();
    remove();
    await made.bus.redo();
    made.bus.notifyChange();
    expect(calls).toEqual(['first', 'second', 'first', 'second', 'first', 'first']);
  });
});
