import { describe, expect, it, vi } from 'vitest';
import type { Item } from '../model/records';
import { createFakeSyncServer, type FakeSyncServer } from '../testing/fakeSyncServer';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import { makeItem, richTextDoc } from '../testing/fixtures/rows';
import { SYNC_TABLE_SIGNATURE, SyncEngine, type SyncLog } from './syncEngine';
import type { SyncTransport } from './types';

const makeEngine = useTestEngines();

interface Device {
  engine: TestEngine;
  sync: SyncEngine;
  log: ReturnType<typeof vi.fn<SyncLog>>;
}

function device(server: FakeSyncServer, transport: SyncTransport = server.transport()): Device {
  const engine = makeEngine();
  const log = vi.fn<SyncLog>();
  return { engine, sync: new SyncEngine(engine.ctx, transport, { log }), log };
}

async function meta(d: Device): Promise<Record<string, unknown>> {
  const rows = await d.engine.ctx.db.meta.toArray();
  return Object.fromEntries(rows.map((row) => [row.key, row.value]));
}

async function editItem(d: Device, id: string, patch: Partial<Item>): Promise<void> {
  const stored = await d.engine.ctx.items.get(id);
  await d.engine.ctx.items.put({ ...(stored ?? makeItem(id)), ...patch });
}

function pulls(server: FakeSyncServer) {
  return server.calls.filter((call) => call.kind === 'pull');
}

/** A transport that runs `during` after the server has answered the push. */
function withWriteDuringPush(server: FakeSyncServer, during: () => Promise<void>): SyncTransport {
  const inner = server.transport();
  return {
    push: async (request) => {
      const answer = await inner.push(request);
      await during();
      return answer;
    },
    pull: (since, epoch) => inner.pull(since, epoch),
  };
}

describe('SyncEngine run', () => {
  it('pushes an empty list when nothing waits, then pulls and stores cursor, tables and epoch', async () => {
    const server = createFakeSyncServer();
    const d = device(server);
    expect(await d.sync.sync()).toEqual({ pushed: 0, pulled: 0, conflicts: 0, cursor: 0 });
    expect(server.calls).toEqual([
      { kind: 'push', changes: [] },
      { kind: 'pull', since: 0, epoch: 0 },
    ]);
    expect(await meta(d)).toEqual({
      'sync.cursor': 0,
      'sync.tables': 'activity,areas,assets,attachments,comments,headings,items,projects,reminders,workflows',
      'sync.epoch': 'epoch-1',
    });
  });

  it('pushes ticketed rows and tombstones, and acknowledges every collected ticket', async () => {
    const server = createFakeSyncServer();
    const d = device(server);
    const db = d.engine.ctx.db;
    await d.engine.ctx.items.put(makeItem('a'));
    await d.engine.ctx.items.put(makeItem('gone'));
    await d.engine.ctx.items.delete('gone');
    await db.syncOutbox.put({ id: 'items:vanished', table: 'items', recordId: 'vanished', version: 'v1' });
    await db.items.put({ ...makeItem('unstamped'), updatedAt: undefined } as Item);
    await db.syncOutbox.put({ id: 'items:unstamped', table: 'items', recordId: 'unstamped', version: 'v1' });

    const result = await d.sync.sync();

    expect(result).toMatchObject({ pushed: 2, conflicts: 0, pulled: 2 });
    expect(server.row('items', 'a')).toMatchObject({ id: 'a', title: 'a' });
    expect(server.row('items', 'gone')).toMatchObject({ id: 'gone', deletedAt: expect.any(String) });
    expect(server.row('items', 'vanished')).toBeUndefined();
    expect(await db.syncOutbox.count()).toBe(0);
    // The tombstone comes back as a soft-deleted row.
    expect(await db.items.get('gone')).toMatchObject({ deletedAt: expect.any(String) });
  });

  it('keeps the ticket of a record edited during the run and pushes it next time', async () => {
    const server = createFakeSyncServer();
    let edited = false;
    const d: Device = device(
      server,
      withWriteDuringPush(server, async () => {
        if (edited) return;
        edited = true;
        await editItem(d, 'a', { title: 'edited', updatedAt: '2025-01-02T00:00:00.000Z' });
      }),
    );
    await d.engine.ctx.items.put(makeItem('a'));
    await d.sync.sync();
    expect(await d.engine.ctx.db.syncOutbox.get('items:a')).toBeDefined();
    expect(server.row('items', 'a')?.title).toBe('a');

    await d.sync.sync();
    expect(server.row('items', 'a')?.title).toBe('edited');
    expect(await d.engine.ctx.db.syncOutbox.count()).toBe(0);
  });

  it('pulls page by page until hasMore is false', async () => {
    const server = createFakeSyncServer({ pageSize: 2 });
    for (const id of ['a', 'b', 'c', 'd', 'e']) server.insert('items', id, makeItem(id));
    const d = device(server);
    expect(await d.sync.sync()).toEqual({ pushed: 0, pulled: 5, conflicts: 0, cursor: 5 });
    expect(pulls(server).map((call) => call.kind === 'pull' && call.since)).toEqual([0, 2, 4]);
    expect(await d.engine.ctx.db.items.count()).toBe(5);
  });

  it('fails with "Sync cursor did not advance" and keeps the stored cursor', async () => {
    const server = createFakeSyncServer();
    server.insert('items', 'a', makeItem('a'));
    const d = device(server);
    await d.sync.sync();
    server.setStuckCursor(true);
    await expect(d.sync.sync()).rejects.toThrow(new Error('Sync cursor did not advance'));
    expect((await meta(d))['sync.cursor']).toBe(1);
    expect(d.sync.running).toBe(false);
  });

  it('skips changes of other tables but counts them as pulled', async () => {
    const server = createFakeSyncServer();
    server.insert('actions', 'x', { id: 'x', updatedAt: '2025-01-01T00:00:00.000Z' });
    server.insert('items', 'a', makeItem('a'));
    const d = device(server);
    expect(await d.sync.sync()).toMatchObject({ pulled: 2, cursor: 2 });
    expect(await d.engine.ctx.db.actions.count()).toBe(0);
    expect(await d.engine.ctx.db.items.count()).toBe(1);
  });

  it.each([
    ['another table signature restarts at 0', 'areas,items', 0],
    ['no stored signature uses the stored cursor', undefined, 7],
  ])('%s', async (_name, signature, expectedSince) => {
    const server = createFakeSyncServer();
    server.insert('items', 'a', makeItem('a', { title: 'server' }));
    const d = device(server);
    const db = d.engine.ctx.db;
    await db.items.put(makeItem('local'));
    await db.meta.bulkPut([
      { key: 'sync.cursor', value: 7 },
      { key: 'sync.epoch', value: 'epoch-1' },
    ]);
    if (signature !== undefined) await db.meta.put({ key: 'sync.tables', value: signature });
    await d.sync.sync();
    expect(pulls(server)[0]).toEqual({ kind: 'pull', since: expectedSince, epoch: 'epoch-1' });
    expect(await db.items.get('local')).toBeDefined();
    expect((await meta(d))['sync.tables']).toBe(SYNC_TABLE_SIGNATURE);
  });

  it('a second concurrent run returns zero at once with the stored cursor', async () => {
    const server = createFakeSyncServer();
    server.insert('items', 'a', makeItem('a'));
    const d = device(server);
    await d.engine.ctx.db.meta.put({ key: 'sync.cursor', value: 0 });
    const first = d.sync.sync();
    const second = await d.sync.sync();
    expect(second).toEqual({ pushed: 0, pulled: 0, conflicts: 0, cursor: 0 });
    expect(await first).toMatchObject({ pulled: 1, cursor: 1 });
    expect(server.calls.filter((call) => call.kind === 'push')).toHaveLength(1);
  });

  it.each(['push', 'pull'] as const)(
    'a %s error reaches the caller and changes no meta entry',
    async (kind) => {
      const server = createFakeSyncServer();
      const d = device(server);
      await d.engine.ctx.items.put(makeItem('a'));
      await d.sync.sync();
      await editItem(d, 'a', { title: 'again', updatedAt: '2025-01-02T00:00:00.000Z' });
      const before = await meta(d);
      const failure = new Error('offline');
      server.failNext(kind, failure);
      await expect(d.sync.sync()).rejects.toBe(failure);
      expect(await meta(d)).toEqual(before);
      expect(await d.engine.ctx.db.syncOutbox.get('items:a')).toBeDefined();
      expect(d.sync.running).toBe(false);
    },
  );
});

describe('SyncEngine applying server rows', () => {
  it('a row with a text movedTo removes the local row; without a local row nothing happens', async () => {
    const server = createFakeSyncServer();
    const d = device(server);
    await d.engine.ctx.db.items.put(makeItem('a'));
    server.moveTo('items', 'a', 'w2');
    server.moveTo('items', 'never-here', 'w2');
    expect(await d.sync.sync()).toMatchObject({ pulled: 2 });
    expect(await d.engine.ctx.db.items.count()).toBe(0);
    expect(await d.engine.ctx.db.syncOutbox.count()).toBe(0);
  });

  it('a differing body saves the local and the remote body as "conflict" revisions; equal bodies none', async () => {
    const server = createFakeSyncServer();
    const d = device(server);
    const db = d.engine.ctx.db;
    await db.items.put(makeItem('a', { body: richTextDoc('local') }));
    await db.items.put(makeItem('b', { body: richTextDoc('same') }));
    server.insert(
      'items',
      'a',
      makeItem('a', { body: richTextDoc('remote'), updatedAt: '2025-02-01T00:00:00.000Z' }),
    );
    server.insert(
      'items',
      'b',
      makeItem('b', { body: richTextDoc('same'), updatedAt: '2025-02-01T00:00:00.000Z' }),
    );
    const saved = vi.spyOn(db.revisions, 'put');
    await d.sync.sync();
    await d.sync.applyChange({ table: 'items', id: 'a', data: server.row('items', 'a') as Item });

    expect(saved.mock.calls.map(([revision]) => revision.body)).toEqual([
      richTextDoc('local'),
      richTextDoc('remote'),
    ]);

    const revisions = await db.revisions.toArray();
    expect(revisions.map((r) => [r.recordId, r.reason, r.body, r.createdAt])).toEqual(
      expect.arrayContaining([
        ['a', 'conflict', richTextDoc('local'), d.engine.clock.nowIso()],
        ['a', 'conflict', richTextDoc('remote'), d.engine.clock.nowIso()],
      ]),
    );
    expect(revisions).toHaveLength(2);
    expect((await db.items.get('a'))?.body).toEqual(richTextDoc('remote'));
  });

  it.each([
    ['not an object', 'a', 'text'],
    ['without an id', 'a', { title: 'x', updatedAt: '2025-01-01T00:00:00.000Z' }],
    ['with another id', 'a', { id: 'b', title: 'x', updatedAt: '2025-01-01T00:00:00.000Z' }],
  ])('a pulled row %s is skipped, logged and counted', async (_name, id, data) => {
    const server = createFakeSyncServer();
    server.insert('items', id, data);
    server.insert('items', 'ok', makeItem('ok'));
    const d = device(server);
    expect(await d.sync.sync()).toMatchObject({ pulled: 2, cursor: 2 });
    expect(await d.engine.ctx.db.items.toCollection().primaryKeys()).toEqual(['ok']);
    expect(d.log).toHaveBeenCalledWith(expect.stringContaining('skipped a sync row'), { table: 'items', id });
  });

  it('push conflicts of unknown tables and malformed conflict rows are skipped', async () => {
    const server = createFakeSyncServer();
    server.addConflicts([
      { table: 'bogus', id: 'x', data: { id: 'x' } },
      { table: 'items', id: 'y', data: ['not', 'a', 'row'] },
      { table: 'items', id: 'z', data: makeItem('z') },
    ]);
    const d = device(server);
    expect(await d.sync.sync()).toMatchObject({ conflicts: 3 });
    expect(await d.engine.ctx.db.items.toCollection().primaryKeys()).toEqual(['z']);
  });

  it('strips "__proto__", "constructor" and "prototype" from server rows', async () => {
    const server = createFakeSyncServer();
    const poisoned = JSON.parse(
      '{"id":"a","title":"t","updatedAt":"2025-01-01T00:00:00.000Z","__proto__":{"polluted":true},"constructor":{"x":1},"prototype":1}',
    );
    server.insert('items', 'a', poisoned);
    const d = device(server);
    await d.sync.sync();
    const stored = (await d.engine.ctx.db.items.get('a')) as Record<string, unknown>;
    expect(Object.keys(stored).sort()).toEqual(['id', 'title', 'updatedAt']);
    expect(Object.getPrototypeOf(stored)).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it('renews the ticket when a push conflict merges into something the server lacks', async () => {
    const server = createFakeSyncServer();
    const d = device(server);
    await d.engine.ctx.items.put(makeItem('a', { title: 'local', updatedAt: '2025-03-01T00:00:00.000Z' }));
    const older = makeItem('a', { title: 'old', notes: 'server', updatedAt: '2025-02-01T00:00:00.000Z' });
    server.addConflicts([{ table: 'items', id: 'a', data: older }]);
    await d.sync.sync();
    expect(await d.engine.ctx.db.items.get('a')).toMatchObject({ title: 'local', notes: 'server' });
    expect(await d.engine.ctx.db.syncOutbox.get('items:a')).toBeDefined();

    await d.sync.sync();
    const lastPush = server.calls.filter((call) => call.kind === 'push').at(-1);
    expect(lastPush?.kind === 'push' && lastPush.changes.map((c) => c.id)).toEqual(['a']);
    expect(server.row('items', 'a')).toMatchObject({ title: 'local', notes: 'server' });
    expect(await d.engine.ctx.db.syncOutbox.count()).toBe(0);
  });
});

describe('SyncEngine reset', () => {
  async function seeded(server: FakeSyncServer): Promise<Device> {
    const d = device(server);
    server.insert('items', 'server-row', makeItem('server-row'));
    await d.sync.sync();
    const db = d.engine.ctx.db;
    await db.items.put(makeItem('local-only'));
    await db.actions.put({ id: 'act', transactionId: 't', createdAt: 'x' } as never);
    await db.revisions.put({ id: 'rev', recordId: 'r', sourceTable: 'items', createdAt: 'x' } as never);
    return d;
  }

  it('with nothing waiting: clears the synced tables, pulls from 0 with the new epoch and stores it', async () => {
    const server = createFakeSyncServer();
    const d = await seeded(server);
    const db = d.engine.ctx.db;
    await db.syncOutbox.put({ id: 'items:x', table: 'items', recordId: 'x', version: 'v' });
    server.startNewEpoch();
    const result = await d.sync.sync();
    expect(result).toEqual({ pushed: 0, pulled: 1, conflicts: 0, cursor: 1 });
    expect(pulls(server).slice(-2)).toEqual([
      { kind: 'pull', since: 1, epoch: 'epoch-1' },
      { kind: 'pull', since: 0, epoch: 'epoch-2' },
    ]);
    expect(await db.items.toCollection().primaryKeys()).toEqual(['server-row']);
    expect(await db.actions.count()).toBe(1);
    expect(await db.revisions.count()).toBe(1);
    expect(await meta(d)).toMatchObject({ 'sync.cursor': 1, 'sync.epoch': 'epoch-2' });
  });

  it('is carried out when the only tickets are those pushed in the same run', async () => {
    const server = createFakeSyncServer();
    const d = await seeded(server);
    await d.engine.ctx.items.put(makeItem('pushed-now'));
    server.startNewEpoch();
    expect(await d.sync.sync()).toMatchObject({ pushed: 1, pulled: 2 });
    expect(await d.engine.ctx.db.items.toCollection().primaryKeys()).toEqual(['pushed-now', 'server-row']);
    expect(await d.engine.ctx.db.syncOutbox.count()).toBe(0);
    expect((await meta(d))['sync.epoch']).toBe('epoch-2');
  });

  it('while a local change waits: nothing is cleared, acknowledged or stored', async () => {
    const server = createFakeSyncServer();
    const d: Device = device(
      server,
      withWriteDuringPush(server, () => d.engine.ctx.items.put(makeItem('written-during-run'))),
    );
    server.insert('items', 'server-row', makeItem('server-row'));
    await d.engine.ctx.db.meta.bulkPut([
      { key: 'sync.cursor', value: 0 },
      { key: 'sync.epoch', value: 'stale' },
    ]);
    await d.engine.ctx.items.put(makeItem('pushed'));
    const before = await meta(d);

    expect(await d.sync.sync()).toEqual({ pushed: 1, pulled: 0, conflicts: 0, cursor: 0 });
    expect(await meta(d)).toEqual(before);
    expect(await d.engine.ctx.db.syncOutbox.toCollection().primaryKeys()).toEqual([
      'items:pushed',
      'items:written-during-run',
    ]);
    expect(await d.engine.ctx.db.items.count()).toBe(2);
  });

  it('happens at most once per run: a second reset ends the run without writing meta', async () => {
    const server = createFakeSyncServer();
    const d = await seeded(server);
    const before = await meta(d);
    server.setAlwaysReset(true);
    expect(await d.sync.sync()).toEqual({ pushed: 0, pulled: 0, conflicts: 0, cursor: 0 });
    expect(pulls(server).slice(1)).toHaveLength(2);
    expect(await d.engine.ctx.db.items.count()).toBe(0);
    expect(await meta(d)).toEqual(before);
  });
});

describe('two devices through one server', () => {
  it('converge: different fields both survive, the later edit of one field wins', async () => {
    const server = createFakeSyncServer();
    const a = device(server);
    const b = device(server);
    const round = async () => {
      await a.sync.sync();
      await b.sync.sync();
      await a.sync.sync();
    };

    await a.engine.ctx.items.put(makeItem('x', { updatedAt: '2025-01-01T10:00:00.000Z' }));
    await round();
    await editItem(a, 'x', { title: 'title from a', updatedAt: '2025-01-01T11:00:00.000Z' });
    await editItem(b, 'x', { notes: 'notes from b', updatedAt: '2025-01-01T11:30:00.000Z' });
    await round();
    expect(await a.engine.ctx.items.get('x')).toMatchObject({ title: 'title from a', notes: 'notes from b' });

    await editItem(b, 'x', { title: 'earlier from b', updatedAt: '2025-01-01T12:00:00.000Z' });
    await editItem(a, 'x', { title: 'later from a', updatedAt: '2025-01-01T12:05:00.000Z' });
    await b.sync.sync();
    await round();

    const rowsA = await a.engine.ctx.db.items.toArray();
    const rowsB = await b.engine.ctx.db.items.toArray();
    expect(rowsA[0]).toMatchObject({ title: 'later from a', notes: 'notes from b' });
    expect(rowsB).toEqual(rowsA);
    expect(await a.engine.ctx.db.syncOutbox.count()).toBe(0);
    expect(await b.engine.ctx.db.syncOutbox.count()).toBe(0);
  });
});

describe('SyncEngine acknowledge', () => {
  const ticket = (recordId: string, version: string) => ({
    id: `items:${recordId}`,
    table: 'items',
    recordId,
    version,
  });

  it('deletes exactly the tickets whose version is unchanged, around tickets it must keep', async () => {
    const d = device(createFakeSyncServer());
    const outbox = d.engine.ctx.db.syncOutbox;
    const ids = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
    await outbox.bulkPut(ids.map((id) => ticket(id, 'v1')));
    await outbox.put(ticket('e', 'v2'));
    await d.sync.acknowledge([
      ticket('g', 'v1'),
      ticket('b', 'v1'),
      ticket('d', 'v1'),
      ticket('e', 'v1'),
      ticket('f', 'v1'),
      ticket('f', 'v0'),
      ticket('z', 'v1'),
    ]);
    expect(await outbox.toCollection().primaryKeys()).toEqual(['items:a', 'items:c', 'items:e', 'items:h']);
    await d.sync.acknowledge([]);
    expect(await outbox.count()).toBe(4);
  });
});
