import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Attachment } from '../model/records';
import { makeArea, makeComment, makeHeading, makeProject, richTextDoc } from '../testing/fixtures/rows';
import { useStoreEngines } from '../testing/fixtures/stores';
import { useAreasStore } from './areas';
import { useAssetsStore } from './assets';
import { storageUsageOf, useAttachmentsStore } from './attachments';
import { useCommentsStore } from './comments';
import { useHeadingsStore } from './headings';
import { useProjectsStore } from './projects';

const storeEngine = useStoreEngines();

afterEach(() => {
  vi.restoreAllMocks();
});

const ids = (rows: readonly { id: string }[]): string[] => rows.map((row) => row.id);

describe('binding to the command bus', () => {
  it('does not load by itself, and reloads after a dispatch, an undo and notifyChange', async () => {
    const made = storeEngine();
    await made.ctx.areas.put(makeArea('before'));
    const areas = useAreasStore();
    await Promise.resolve();
    expect([areas.loaded, areas.areas]).toEqual([false, []]);
    const created = await areas.create({ name: 'Home' });
    await vi.waitFor(() => expect(ids(areas.areas)).toEqual(['before', created.id]));
    expect(areas.loaded).toBe(true);
    await made.bus.undo();
    await vi.waitFor(() => expect(ids(areas.areas)).toEqual(['before']));
    await made.ctx.areas.put(makeArea('synced', { order: 'z' }));
    made.bus.notifyChange();
    await vi.waitFor(() => expect(ids(areas.areas)).toEqual(['before', 'synced']));
  });

  it('replaces the list as a whole at each reload', async () => {
    const made = storeEngine();
    const areas = useAreasStore();
    await areas.reload();
    const first = areas.areas;
    await made.ctx.areas.put(makeArea('a'));
    await areas.reload();
    expect(areas.areas).not.toBe(first);
    expect(first).toEqual([]);
  });

  it('coalesces a burst of changes into one reload in flight and one pending', async () => {
    const made = storeEngine();
    const projects = useProjectsStore();
    const read = vi.spyOn(made.ctx.projects, 'all');
    for (let i = 0; i < 5; i += 1) made.bus.notifyChange();
    await vi.waitFor(() => expect(projects.loaded).toBe(true));
    await projects.reload();
    // Five notifications: one read at once, one after it; the explicit reload reads once more.
    expect(read).toHaveBeenCalledTimes(3);
  });

  it('ignores a reload that fails because the database was closed', async () => {
    const made = storeEngine();
    const projects = useProjectsStore();
    await projects.reload();
    const unhandled: unknown[] = [];
    const note = (reason: unknown): void => {
      unhandled.push(reason);
    };
    process.on('unhandledRejection', note);
    try {
      made.ctx.db.close();
      made.bus.notifyChange();
      await new Promise((resolve) => setTimeout(resolve, 50));
      expect(unhandled).toEqual([]);
      await expect(projects.reload()).rejects.toMatchObject({ name: 'DatabaseClosedError' });
    } finally {
      process.off('unhandledRejection', note);
    }
  });

  it('hands the failure of an explicit reload to its caller', async () => {
    const made = storeEngine();
    const projects = useProjectsStore();
    vi.spyOn(made.ctx.projects, 'all').mockRejectedValueOnce(new Error('disk on fire'));
    await expect(projects.reload()).rejects.toThrow('disk on fire');
    expect(projects.loaded).toBe(false);
  });

  it('reports each action call with its name, arguments and result', async () => {
    storeEngine();
    const projects = useProjectsStore();
    const seen: unknown[] = [];
    projects.$onAction(({ name, args, after }) => after((result) => seen.push({ name, args, result })));
    const created = await projects.create({ name: 'Trip' });
    await projects.park(created.id);
    expect(seen).toEqual([
      { name: 'create', args: [{ name: 'Trip' }], result: created },
      { name: 'park', args: [created.id], result: expect.objectContaining({ someday: true }) },
    ]);
  });
});

describe('projects store', () => {
  it('groups open projects by area and parent, and finds the top-most parked ones', async () => {
    const made = storeEngine();
    await made.ctx.projects.putMany([
      makeProject('b', { areaId: 'a1', order: 'b' }),
      makeProject('a', { areaId: 'a1', order: 'a' }),
      makeProject('sub', { areaId: 'a1', parentId: 'a', order: 'a' }),
      makeProject('closed', { areaId: 'a1', completedAt: '2025-01-01T00:00:00.000Z' }),
      makeProject('loose2', { order: 'm' }),
      makeProject('loose1', { order: 'k' }),
      makeProject('parked', { someday: true, order: 'p' }),
      makeProject('parkedChild', { parentId: 'parked', someday: true }),
    ]);
    const projects = useProjectsStore();
    await projects.reload();
    expect(ids(projects.byArea('a1'))).toEqual(['a', 'sub', 'b']);
    expect(ids(projects.children('a'))).toEqual(['sub']);
    expect(ids(projects.loose)).toEqual(['loose1', 'loose2', 'parked']);
    expect(ids(projects.parked)).toEqual(['parked']);
    expect([...projects.parkedIds].sort()).toEqual(['parked', 'parkedChild']);
    expect(projects.byId.get('closed')?.completedAt).toBeTruthy();
    expect(projects.byArea('none')).toEqual([]);
  });
});

describe('areas, headings and comments stores', () => {
  it('lists child areas, a project’s headings and an item’s comments in their orders', async () => {
    const made = storeEngine();
    await made.ctx.areas.putMany([
      makeArea('z', { order: 'z' }),
      makeArea('top', { order: 'a' }),
      makeArea('inner', { parentId: 'top', order: 'b' }),
    ]);
    await made.ctx.headings.putMany([
      makeHeading('h2', 'p', { order: 'b' }),
      makeHeading('h1', 'p', { order: 'a' }),
    ]);
    await made.ctx.comments.putMany([
      makeComment('late', 'i', { createdAt: '2025-01-03T00:00:00.000Z' }),
      makeComment('reply', 'i', { parentId: 'late', createdAt: '2025-01-04T00:00:00.000Z' }),
      makeComment('early', 'i', { createdAt: '2025-01-02T00:00:00.000Z' }),
    ]);
    const [areas, headings, comments] = [useAreasStore(), useHeadingsStore(), useCommentsStore()];
    await Promise.all([areas.reload(), headings.reload(), comments.reload()]);
    expect(ids(areas.areas)).toEqual(['top', 'inner', 'z']);
    expect(ids(areas.children(null))).toEqual(['top', 'z']);
    expect(ids(areas.children('top'))).toEqual(['inner']);
    expect(ids(headings.byProject('p'))).toEqual(['h1', 'h2']);
    expect(headings.byProject('q')).toEqual([]);
    expect(ids(comments.byItem('i'))).toEqual(['early', 'late', 'reply']);
  });

  it('writes through the engine it was made with', async () => {
    const made = storeEngine();
    await made.ctx.projects.put(makeProject('p'));
    const headings = useHeadingsStore();
    const comments = useCommentsStore();
    const heading = await headings.create({ projectId: 'p', title: 'Later' });
    await headings.rename(heading.id, ' Soon ');
    const comment = await comments.add('i', 'u1', richTextDoc('hi'));
    await comments.edit(comment.id, richTextDoc('hello'));
    await vi.waitFor(() => expect(headings.byId.get(heading.id)?.title).toBe('Soon'));
    await vi.waitFor(() => expect(comments.byItem('i')[0]?.body).toEqual(richTextDoc('hello')));
    expect(comment.parentId).toBeNull();
  });
});

describe('attachments and assets stores', () => {
  const attachment = (id: string, extra: Partial<Attachment>): Attachment => ({
    id,
    itemId: null,
    commentId: null,
    filename: `${id}.bin`,
    mime: 'application/octet-stream',
    size: 0,
    checksum: id,
    storageKey: null,
    thumbKey: null,
    status: 'local',
    createdAt: '2025-01-01T00:00:00.000Z',
    updatedAt: '2025-01-01T00:00:00.000Z',
    ...extra,
  });

  it('lists attachments by item and by comment, oldest first, and sums their sizes', async () => {
    const made = storeEngine();
    await made.ctx.attachments.putMany([
      attachment('second', {
        itemId: 'i',
        size: 100,
        status: 'stored',
        createdAt: '2025-01-02T00:00:00.000Z',
      }),
      attachment('first', { itemId: 'i', size: 20, status: 'uploading' }),
      attachment('onComment', { commentId: 'c', size: 3 }),
    ]);
    const attachments = useAttachmentsStore();
    await attachments.reload();
    expect(ids(attachments.byItem('i'))).toEqual(['first', 'second']);
    expect(ids(attachments.byComment('c'))).toEqual(['onComment']);
    expect(attachments.storageUsage).toEqual({
      count: 3,
      totalBytes: 123,
      storedBytes: 100,
      pendingBytes: 23,
    });
    expect(storageUsageOf([])).toEqual({ count: 0, totalBytes: 0, storedBytes: 0, pendingBytes: 0 });
  });

  it('finds the first icon of a project or area, and follows a replaced icon', async () => {
    storeEngine();
    const assets = useAssetsStore();
    const file = { mime: 'image/png', size: 1, checksum: 'x', width: 1, height: 1 };
    const first = await assets.setIcon({ owner: { projectId: 'p' }, ...file });
    await assets.setIcon({ owner: { areaId: 'a' }, ...file });
    await vi.waitFor(() => expect(assets.iconForProject('p')?.id).toBe(first.id));
    const second = await assets.setIcon({ owner: { projectId: 'p' }, ...file });
    await vi.waitFor(() => expect(assets.iconForProject('p')?.id).toBe(second.id));
    expect(assets.iconForArea('a')?.areaId).toBe('a');
    expect(assets.iconForArea('p')).toBeUndefined();
    expect('loaded' in assets).toBe(false);
  });
});
