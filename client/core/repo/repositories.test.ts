import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { LocalDatabase } from '../db/localDatabase';
import type { ActionRecord, Item, SyncedRow } from '../model/records';
import { createFakeClock, type FakeClock } from '../testing/fakeClock';
import { dropDatabase, openTestDatabase } from '../testing/fixtures/databases';
import {
  FIXTURE_TIME as T0,
  makeArea,
  makeItem as item,
  makeProject,
  richTextDoc as doc,
} from '../testing/fixtures/rows';
import { overlayOwn } from '../util/json';
import { createRepositories, type Repositories } from './repositories';
import { mergeRows, stampRow } from './stamp';

let db: LocalDatabase;
let repos: Repositories;
let wall: FakeClock;
let versions: number;

beforeEach(async () => {
  db = await openTestDatabase('repos');
  wall = createFakeClock('2025-06-01T12:00:00.000Z');
  versions = 0;
  repos = createRepositories(db, { wallClock: wall, newVersion: () => `v${++versions}` });
});

afterEach(async () => {
  await dropDatabase(db);
});

describe('write path', () => {
  it('stamps the row and replaces its ticket with a new version on every write', async () => {
    await repos.items.put(item('a'));
    await repos.items.put(item('a'));
    const stored = await repos.items.get('a');
    expect(stored?.updatedAt).toBe(T0);
    expect(stored?._fieldTimes).toMatchObject({ title: T0, updatedAt: T0 });
    expect(await db.syncOutbox.toArray()).toEqual([
      { id: 'items:a', table: 'items', recordId: 'a', version: 'v2' },
    ]);
  });

  it('stores a row without updatedAt unchanged and without a ticket', async () => {
    await repos.areas.put({ id: 'plain', name: 'A', color: 'c', icon: 'i', parentId: null, order: 'V' });
    expect(await repos.areas.get('plain')).toEqual({
      id: 'plain',
      name: 'A',
      color: 'c',
      icon: 'i',
      parentId: null,
      order: 'V',
    });
    expect(await db.syncOutbox.count()).toBe(0);
  });

  it('does not store a member whose value is absent', async () => {
    await repos.items.put(item('a', { dueAt: undefined, tags: ['x'] }));
    const stored = (await repos.items.get('a')) as SyncedRow;
    expect(Object.keys(stored)).not.toContain('dueAt');
    expect(Object.keys(stored._fieldTimes ?? {})).not.toContain('dueAt');
  });

  it('stamps repeated ids of one batch against each other', async () => {
    await repos.items.putMany([item('a', { title: 'one' }), item('a', { title: 'two' })]);
    const stored = await repos.items.get('a');
    expect(stored?.title).toBe('two');
    expect(stored?.updatedAt).toBe('2025-01-01T10:00:00.001Z');
  });

  it('writes nothing of a batch when one row fails', async () => {
    await expect(
      repos.items.putMany([item('a'), { ...item('b'), id: undefined as unknown as string }]),
    ).rejects.toThrow();
    expect(await db.items.count()).toBe(0);
    expect(await db.syncOutbox.count()).toBe(0);
  });

  it('keeps an own "__proto__" member through put, merge and overlay without touching any prototype', async () => {
    const row = JSON.parse(JSON.stringify(item('p')).replace('{', '{"__proto__":{"polluted":true},')) as Item;
    expect(Object.getOwnPropertyNames(row)).toContain('__proto__');
    await repos.items.put(row);
    const stored = (await repos.items.get('p')) as Item;
    const merged = mergeRows(
      stored,
      stampRow(stored, overlayOwn(stored, { title: 'changed', updatedAt: '2025-02-01T00:00:00.000Z' })),
    );
    for (const result of [stored, merged]) {
      expect(Object.getPrototypeOf(result)).toBe(Object.prototype);
      expect(Object.getOwnPropertyDescriptor(result, '__proto__')?.value).toEqual({ polluted: true });
      expect(Object.getOwnPropertyNames(result._fieldTimes)).toContain('__proto__');
    }
    expect(merged.title).toBe('changed');
    expect(({} as { polluted?: unknown }).polluted).toBeUndefined();
  });
});

describe('hard delete', () => {
  it('removes the row and keeps its stamped tombstone, timed by the wall clock, in the ticket', async () => {
    await repos.projects.put(makeProject('p', { name: 'P' }));
    await repos.projects.delete('p');
    expect(await repos.projects.get('p')).toBeUndefined();
    const ticket = await db.syncOutbox.get('projects:p');
    expect(ticket).toMatchObject({ table: 'projects', recordId: 'p', version: 'v2' });
    expect(ticket?.deletedRecord).toMatchObject({
      id: 'p',
      name: 'P',
      deletedAt: wall.nowIso(),
      updatedAt: wall.nowIso(),
      _fieldTimes: { deletedAt: wall.nowIso(), updatedAt: wall.nowIso(), name: T0 },
    });
  });

  it('writes nothing for a missing row', async () => {
    await repos.items.delete('missing');
    expect(await db.syncOutbox.count()).toBe(0);
  });
});

describe('text revisions', () => {
  async function editBody(text: string, advanceMs: number): Promise<void> {
    wall.advance(advanceMs);
    const stored = await repos.items.get('a');
    await repos.items.put({ ...(stored as Item), body: doc(text), updatedAt: wall.nowIso() });
  }

  async function savedBodies(): Promise<string[]> {
    const revisions = await db.revisions.orderBy('createdAt').toArray();
    return revisions.map((r) => `${r.reason}:${JSON.stringify(r.body).match(/"text":"(\w+)"/)?.[1]}`);
  }

  beforeEach(async () => {
    await repos.items.put(item('a', { body: doc('first') }));
  });

  it('saves the body before a burst once, and again 60 seconds after the last revision', async () => {
    await editBody('second', 0);
    await editBody('third', 59_000);
    expect(await savedBodies()).toEqual(['edit:first']);
    await editBody('fourth', 1_000);
    expect(await savedBodies()).toEqual(['edit:first', 'edit:third']);
    const [first] = await db.revisions.orderBy('createdAt').toArray();
    expect(first).toMatchObject({
      recordId: 'a',
      sourceTable: 'items',
      sourceUpdatedAt: T0,
      createdAt: '2025-06-01T12:00:00.000Z',
    });
    expect(first?.id).toMatch(/^a:[0-9a-f]{64}$/);
  });

  it('saves nothing when the clock went back since the last revision', async () => {
    await editBody('second', 0);
    await editBody('third', -120_000);
    expect(await savedBodies()).toEqual(['edit:first']);
  });

  it('saves a body that was saved before only once', async () => {
    await editBody('second', 0);
    await editBody('first', 60_000);
    await editBody('second', 60_000);
    expect(await savedBodies()).toEqual(['edit:first', 'edit:second']);
  });

  it('saves nothing for an unchanged body or a body that is not a map', async () => {
    const stored = (await repos.items.get('a')) as Item;
    await repos.items.put({ ...stored, title: 'renamed' });
    expect(await db.revisions.count()).toBe(0);
    const { recordRevision } = await import('./revisions');
    for (const body of [undefined, null, [doc('x')], 'text']) {
      expect(await recordRevision(db, 'comments', { id: 'c', body }, 'conflict', T0)).toBeUndefined();
    }
    expect(await db.revisions.count()).toBe(0);
  });
});

describe('queries', () => {
  it('children(null) takes null-or-absent parents for areas and only present null for projects', async () => {
    await db.areas.bulkPut([
      makeArea('a1', { order: 'b' }),
      makeArea('a2', { order: 'a', parentId: undefined }),
      makeArea('a3', { parentId: 'a1' }),
      makeArea('a4', { order: 'a', deletedAt: T0 }),
    ]);
    await db.projects.bulkPut([
      makeProject('p1'),
      makeProject('p2', { order: 'U', parentId: undefined }),
      makeProject('p3', { parentId: 'p1' }),
    ]);
    const ids = (rows: { id: string }[]) => rows.map((r) => r.id);
    expect(ids(await repos.areas.children(null))).toEqual(['a2', 'a1']);
    expect(ids(await repos.areas.children('a1'))).toEqual(['a3']);
    expect(ids(await repos.areas.all())).toEqual(['a3', 'a2', 'a1']);
    expect(ids(await repos.projects.children(null))).toEqual(['p1']);
    expect(ids(await repos.projects.children('p1'))).toEqual(['p3']);
  });

  it('sorts by order and keeps primary-key order on equal keys, skipping deleted rows', async () => {
    await db.items.bulkPut([
      item('i3', { projectId: 'p', order: 'V' }),
      item('i1', { projectId: 'p', order: 'V' }),
      item('i2', { projectId: 'p', order: 'G' }),
      item('i4', { projectId: 'p', order: 'A', deletedAt: T0 }),
      item('i5', { projectId: 'q', order: 'A' }),
    ]);
    expect((await repos.items.byProject('p')).map((i) => i.id)).toEqual(['i2', 'i1', 'i3']);
    expect((await repos.items.liveWhere('parentId', null)).map((i) => i.id)).toEqual([
      'i1',
      'i2',
      'i3',
      'i5',
    ]);
  });

  it.each([
    [1, [['i1'], ['i2'], ['i4'], ['i5']]],
    [2, [['i1', 'i2'], ['i4'], ['i5']]],
    [5, [['i1', 'i2', 'i4', 'i5']]],
    [6, [['i1', 'i2', 'i4', 'i5']]],
  ])('walks the live rows in primary-key order, %i stored rows a read', async (size, pages) => {
    await db.items.bulkPut([item('i5'), item('i2'), item('i3', { deletedAt: T0 }), item('i1'), item('i4')]);
    const walked: string[][] = [];
    for await (const page of repos.items.livePages(size)) walked.push(page.map((row) => row.id));
    expect(walked).toEqual(pages);
  });

  it('walks an empty table without a page', async () => {
    const walked: unknown[] = [];
    for await (const page of repos.comments.livePages(3)) walked.push(page);
    expect(walked).toEqual([]);
  });

  it('sorts comments and attachments by creation and finds the first live icon', async () => {
    await db.comments.bulkPut([
      {
        id: 'c1',
        itemId: 'i',
        parentId: null,
        authorId: 'u',
        body: doc('x'),
        createdAt: '2025-01-02T00:00:00.000Z',
      },
      {
        id: 'c2',
        itemId: 'i',
        parentId: null,
        authorId: 'u',
        body: doc('y'),
        createdAt: '2025-01-01T00:00:00.000Z',
      },
    ]);
    expect((await repos.comments.byItem('i')).map((c) => c.id)).toEqual(['c2', 'c1']);
    const asset = {
      mime: 'image/png',
      size: 1,
      checksum: 'c',
      storageKey: null,
      status: 'local' as const,
      areaId: null,
    };
    await db.assets.bulkPut([
      { ...asset, id: 's1', kind: 'icon', projectId: 'p', deletedAt: T0 },
      { ...asset, id: 's2', kind: 'cover' as 'icon', projectId: 'p' },
      { ...asset, id: 's3', kind: 'icon', projectId: 'p' },
    ]);
    expect((await repos.assets.iconForProject('p'))?.id).toBe('s3');
    expect(await repos.assets.iconForArea('p')).toBeUndefined();
  });
});

describe('ActionLog', () => {
  const record = (id: string): ActionRecord => ({
    id,
    kind: 'item.update',
    payload: { id: 'a' },
    inverse: { kind: 'item.update', payload: { id: 'a' } },
    actor: 'user',
    createdAt: T0,
  });

  it('refuses a duplicate id', async () => {
    await repos.actionLog.append(record('01A'));
    await expect(repos.actionLog.append(record('01A'))).rejects.toMatchObject({ name: 'ConstraintError' });
  });

  it('prunes all but the newest records by id', async () => {
    for (const id of ['01C', '01A', '01E', '01B', '01D']) await repos.actionLog.append(record(id));
    expect(await repos.actionLog.prune(2)).toBe(3);
    expect(await db.actions.toCollection().primaryKeys()).toEqual(['01D', '01E']);
    expect(await repos.actionLog.prune(5)).toBe(0);
    expect(await repos.actionLog.prune(0)).toBe(2);
    expect(await db.actions.count()).toBe(0);
  });

  it.each([
    { keep: 3, deleted: 0, left: ['01A', '01B', '01C'] },
    { keep: 2.9, deleted: 1, left: ['01B', '01C'] },
    { keep: 1, deleted: 2, left: ['01C'] },
    { keep: -4, deleted: 3, left: [] },
  ])('prune($keep) over three records keeps $left', async ({ keep, deleted, left }) => {
    for (const id of ['01B', '01C', '01A']) await repos.actionLog.append(record(id));
    expect(await repos.actionLog.prune(keep)).toBe(deleted);
    expect(await db.actions.toCollection().primaryKeys()).toEqual(left);
  });
});
