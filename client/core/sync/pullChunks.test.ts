import { describe, expect, it } from 'vitest';
import type { ChangeNotice } from '../engine/changeNotice';
import type { Item } from '../model/records';
import { updateItem } from '../ops/items';
import { createFakeSyncServer, type FakeSyncServer } from '../testing/fakeSyncServer';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeItem, richTextDoc } from '../testing/fixtures/rows';
import { SYNC_CURSOR_KEY, SyncEngine } from './syncEngine';
import type { SyncChange, SyncTransport } from './types';

const makeEngine = useTestEngines();

function serverWithItems(count: number, pageSize = 500): FakeSyncServer {
  const server = createFakeSyncServer({ pageSize });
  for (let i = 0; i < count; i += 1) server.insert('items', `r${i}`, makeItem(`r${i}`, { order: `o${i}` }));
  return server;
}

/** A transport whose pull fails on the given call, counting from 1. */
function failingPull(server: FakeSyncServer, failingCall: number): SyncTransport {
  const inner = server.transport();
  let calls = 0;
  return {
    push: (request) => inner.push(request),
    pull: (since, epoch) => {
      calls += 1;
      if (calls === failingCall) return Promise.reject(new Error('connection reset'));
      return inner.pull(since, epoch);
    },
  };
}

const storedIds = async (engine: ReturnType<typeof makeEngine>): Promise<string[]> =>
  (await engine.ctx.db.items.toArray()).map((row) => row.id);

describe('pulling in chunks', () => {
  it('lets a local edit made during the pull run after the chunk in flight, before the next one', async () => {
    const engine = makeEngine();
    await engine.ctx.db.items.put(makeItem('local'));
    const notices: ChangeNotice[] = [];
    let edit: Promise<Item> | undefined;
    let chunksBeforeEdit = -1;
    const sync = new SyncEngine(engine.ctx, serverWithItems(6).transport(), {
      chunkSize: 2,
      chunkBudgetMs: Infinity,
      notify: (notice) => {
        notices.push(notice);
        edit ??= updateItem(engine, 'local', { title: 'edited' }).then((row) => {
          chunksBeforeEdit = notices.length;
          return row;
        });
      },
    });
    const result = await sync.sync();
    expect(result.pulled).toBe(6);
    expect((await edit)?.title).toBe('edited');
    expect(chunksBeforeEdit).toBe(1);
    expect(notices.map((notice) => [notice.source, [...(notice.ids.get('items') ?? [])]])).toEqual([
      ['remote', ['r0', 'r1']],
      ['remote', ['r2', 'r3']],
      ['remote', ['r4', 'r5']],
    ]);
  });

  it('ends a chunk once its time budget is spent, applying every change in later chunks', async () => {
    const engine = makeEngine();
    const notices: ChangeNotice[] = [];
    const sync = new SyncEngine(engine.ctx, serverWithItems(5).transport(), {
      chunkSize: 100,
      chunkBudgetMs: 0,
      notify: (notice) => notices.push(notice),
    });
    await sync.sync();
    expect(notices).toHaveLength(5);
    expect(await storedIds(engine)).toEqual(['r0', 'r1', 'r2', 'r3', 'r4']);
  });

  it('keeps the pages applied before a transport failure and the stored cursor, and resumes from it', async () => {
    const engine = makeEngine();
    const server = serverWithItems(6, 2);
    await engine.ctx.db.meta.put({ key: SYNC_CURSOR_KEY, value: 0 });
    const failing = new SyncEngine(engine.ctx, failingPull(server, 3), { chunkSize: 1 });
    await expect(failing.sync()).rejects.toThrow('connection reset');
    expect(await storedIds(engine)).toEqual(['r0', 'r1', 'r2', 'r3']);
    expect((await engine.ctx.db.meta.get(SYNC_CURSOR_KEY))?.value).toBe(0);
    const result = await new SyncEngine(engine.ctx, server.transport(), { chunkSize: 1 }).sync();
    expect(result.pulled).toBe(6);
    expect(await storedIds(engine)).toEqual(['r0', 'r1', 'r2', 'r3', 'r4', 'r5']);
  });

  it('gives the rows that applying each change on its own gives, and nothing new for a page applied again', async () => {
    const server = serverWithItems(4);
    server.insert('items', 'r1', makeItem('r1', { title: 'server', body: richTextDoc('theirs') }));
    const localRow = makeItem('r1', { title: 'local', body: richTextDoc('mine') });
    const chunked = makeEngine();
    const single = makeEngine();
    await Promise.all([chunked.ctx.db.items.put(localRow), single.ctx.db.items.put(localRow)]);
    const notices: ChangeNotice[] = [];
    const sync = new SyncEngine(chunked.ctx, server.transport(), {
      chunkSize: 3,
      notify: (notice) => notices.push(notice),
    });
    const pulledChanges = (await server.transport().pull(0, 0)).changes;
    const bySingle = new SyncEngine(single.ctx, server.transport());
    for (let round = 0; round < 2; round += 1) {
      await chunked.ctx.db.meta.put({ key: SYNC_CURSOR_KEY, value: 0 });
      await sync.sync();
      for (const change of pulledChanges) await bySingle.applyChange(change);
    }
    const rows = await chunked.ctx.db.items.toArray();
    expect(rows).toEqual(await single.ctx.db.items.toArray());
    expect(await chunked.ctx.db.revisions.count()).toBe(2);
    notices.length = 0;
    await chunked.ctx.db.meta.put({ key: SYNC_CURSOR_KEY, value: 0 });
    await sync.sync();
    expect(await chunked.ctx.db.items.toArray()).toEqual(rows);
    expect(await chunked.ctx.db.revisions.count()).toBe(2);
    expect(notices).toEqual([]);
  });

  it('applies changes of one row within a chunk in order: later change, move and re-creation', async () => {
    const engine = makeEngine();
    await engine.ctx.db.items.put(makeItem('moved'));
    const later = { updatedAt: '2025-02-01T00:00:00.000Z' };
    const changes: SyncChange[] = [
      { table: 'items', id: 'kept', data: makeItem('kept', { title: 'first' }) },
      { table: 'items', id: 'kept', data: makeItem('kept', { title: 'second', ...later }) },
      { table: 'items', id: 'moved', data: { id: 'moved', movedTo: 'w:elsewhere' } },
      { table: 'items', id: 'back', data: { id: 'back', movedTo: 'w:elsewhere' } },
      { table: 'items', id: 'back', data: makeItem('back') },
    ];
    const onePage: SyncTransport = {
      push: () => Promise.resolve({ applied: 0, cursor: 0, conflicts: [] }),
      pull: () => Promise.resolve({ changes, cursor: 5, hasMore: false }),
    };
    await new SyncEngine(engine.ctx, onePage, { chunkSize: 10 }).sync();
    expect(await storedIds(engine)).toEqual(['back', 'kept']);
    expect((await engine.ctx.items.get('kept'))?.title).toBe('second');
  });
});
