import { describe, expect, it } from 'vitest';
import type { AppEngine } from '../engine/engine';
import type { Item } from '../model/records';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeComment, makeItem, richTextDoc } from '../testing/fixtures/rows';
import {
  addComment,
  createAttachment,
  deleteAttachment,
  deleteComment,
  editComment,
  removeIcon,
  restoreTextRevision,
  setIcon,
} from './rows';

const engine = useTestEngines();

const file = { filename: 'a.png', mime: 'image/png', size: 10, checksum: 'c1' };
const icon = { mime: 'image/png', size: 4, checksum: 'k', width: 16, height: 16 };

describe('comments', () => {
  it('deleting a comment with replies leaves the replies and its attachments live', async () => {
    const made = engine();
    const parent = await addComment(made, { itemId: 'i1', authorId: 'u1', body: richTextDoc('question') });
    const reply = await addComment(made, {
      itemId: 'i1',
      authorId: 'u2',
      body: richTextDoc('answer'),
      parentId: parent.id,
    });
    const attached = await createAttachment(made, { ...file, commentId: parent.id });
    const deleted = await deleteComment(made, parent.id);
    expect(deleted.deletedAt).toBe(made.clock.nowIso());
    expect((await made.ctx.comments.byItem('i1')).map((c) => c.id)).toEqual([reply.id]);
    expect((await made.ctx.attachments.byComment(parent.id)).map((a) => a.id)).toEqual([attached.id]);
  });

  it('editing twice within a minute keeps one edit revision with the body from before the first edit', async () => {
    const made = engine();
    const comment = await addComment(made, { itemId: 'i1', authorId: 'u1', body: richTextDoc('first') });
    made.clock.advance(1000);
    const edited = await editComment(made, comment.id, richTextDoc('second'));
    expect(edited).toMatchObject({ body: richTextDoc('second'), editedAt: made.clock.nowIso() });
    made.clock.advance(20_000);
    await editComment(made, comment.id, richTextDoc('third'));
    const revisions = await made.ctx.db.revisions.where('recordId').equals(comment.id).toArray();
    expect(revisions.map((r) => [r.reason, r.body])).toEqual([['edit', richTextDoc('first')]]);
    expect((await made.ctx.comments.get(comment.id))?.body).toEqual(richTextDoc('third'));
  });

  it('adding a comment is undone by marking it deleted', async () => {
    const made = engine();
    const comment = await addComment(made, { itemId: 'i1', authorId: 'u1', body: richTextDoc('x') });
    expect(comment.parentId).toBeNull();
    await made.bus.undo();
    expect((await made.ctx.comments.get(comment.id))?.deletedAt).toBeTruthy();
  });
});

describe('attachments', () => {
  it('creates a local row with the given id and size, undone by marking it deleted', async () => {
    const made = engine();
    const row = await createAttachment(made, { ...file, id: 'att-1', itemId: 'i1', width: 3, height: 2 });
    expect(row).toEqual({
      id: 'att-1',
      itemId: 'i1',
      commentId: null,
      ...file,
      width: 3,
      height: 2,
      storageKey: null,
      thumbKey: null,
      status: 'local',
      createdAt: made.clock.nowIso(),
      updatedAt: made.clock.nowIso(),
    });
    await made.bus.undo();
    expect((await made.ctx.attachments.get('att-1'))?.deletedAt).toBeTruthy();
  });

  it('passes a transaction id on, so two writes undo as one step', async () => {
    const made = engine();
    await createAttachment(made, { ...file, id: 'a1', itemId: 'i1' }, { transactionId: 't' });
    await createAttachment(made, { ...file, id: 'a2', itemId: 'i1' }, { transactionId: 't' });
    await made.bus.undo();
    expect(await made.ctx.attachments.all()).toEqual([]);
  });

  it('deletes without an undo step when asked', async () => {
    const made = engine();
    await createAttachment(made, { ...file, id: 'a1', itemId: 'i1' });
    await deleteAttachment(made, 'a1', { undoable: false });
    // The one undo step is the creation.
    await made.bus.undo();
    expect(made.bus.canUndo).toBe(false);
    expect((await made.ctx.attachments.get('a1'))?.deletedAt).toBeTruthy();
  });
});

describe('icons', () => {
  it('replaces the current icon in two undo steps', async () => {
    const made = engine();
    const old = await setIcon(made, { owner: { projectId: 'p1' }, ...icon, id: 'old' });
    made.clock.advance(1000);
    const next = await setIcon(made, { owner: { projectId: 'p1' }, ...icon, id: 'new' });
    expect(next).toMatchObject({
      kind: 'icon',
      projectId: 'p1',
      areaId: null,
      status: 'local',
      storageKey: null,
    });
    expect((await made.ctx.assets.get(old.id))?.deletedAt).toBeTruthy();
    await made.bus.undo();
    expect(await made.ctx.assets.iconForProject('p1')).toBeUndefined();
    await made.bus.undo();
    expect((await made.ctx.assets.iconForProject('p1'))?.id).toBe('old');
  });

  it('gives an area icon no project', async () => {
    const made = engine();
    const row = await setIcon(made, { owner: { areaId: 'a1' }, ...icon });
    expect(row).toMatchObject({ projectId: null, areaId: 'a1' });
    expect((await made.ctx.assets.iconForArea('a1'))?.id).toBe(row.id);
  });
});

describe('missing rows', () => {
  it.each<[string, (made: AppEngine) => Promise<unknown>, string]>([
    ['editComment', (made) => editComment(made, 'nope', richTextDoc('x')), 'editComment: no comment nope'],
    ['deleteComment', (made) => deleteComment(made, 'nope'), 'deleteComment: no comment nope'],
    ['deleteAttachment', (made) => deleteAttachment(made, 'nope'), 'deleteAttachment: no attachment nope'],
    ['removeIcon', (made) => removeIcon(made, 'nope'), 'removeIcon: no asset nope'],
  ])('%s fails and writes nothing', async (_name, run, message) => {
    const made = engine();
    await expect(run(made)).rejects.toThrow(new Error(message));
    expect(await made.ctx.db.actions.count()).toBe(0);
  });
});

describe('restoreTextRevision', () => {
  async function itemWithHistory(made: AppEngine): Promise<string> {
    await made.ctx.items.put(makeItem('i1', { body: richTextDoc('v1') }));
    await made.ctx.items.put(
      makeItem('i1', { body: richTextDoc('v2'), updatedAt: '2025-01-01T10:05:00.000Z' }),
    );
    const [revision] = await made.ctx.db.revisions.toArray();
    return (revision as { id: string }).id;
  }

  it('puts the earlier body back, keeps the replaced one as a restore revision, and undoes', async () => {
    const made = engine();
    const revisionId = await itemWithHistory(made);
    made.clock.advance(120_000);
    await restoreTextRevision(made, 'i1', revisionId);
    expect((await made.ctx.items.get('i1'))?.body).toEqual(richTextDoc('v1'));
    const reasons = (await made.ctx.db.revisions.toArray()).map((r) => [r.reason, r.body]);
    expect(reasons).toContainEqual(['restore', richTextDoc('v2')]);
    await made.bus.undo();
    expect((await made.ctx.items.get('i1'))?.body).toEqual(richTextDoc('v2'));
  });

  it('restoring the current body writes no second revision and nothing to the item, but is an undo step', async () => {
    const made = engine();
    await made.ctx.items.put(makeItem('i1', { body: richTextDoc('v1') }));
    await made.ctx.items.put(makeItem('i1', { body: richTextDoc('v2') }));
    await made.ctx.items.put(makeItem('i1', { body: richTextDoc('v1') }));
    const before = (await made.ctx.items.get('i1')) as Item;
    const revisions = await made.ctx.db.revisions.toArray();
    const current = revisions.find((r) => r.body.content?.[0]?.content?.[0]?.text === 'v1');
    made.clock.advance(120_000);
    await restoreTextRevision(made, 'i1', (current as { id: string }).id);
    expect(await made.ctx.db.revisions.count()).toBe(revisions.length);
    expect(await made.ctx.items.get('i1')).toEqual(before);
    expect(made.bus.canUndo).toBe(true);
  });

  it.each<[string, (made: AppEngine, revisionId: string) => Promise<[string, string]>]>([
    ['a missing item', async (_made, revisionId) => ['gone', revisionId]],
    [
      'a deleted item',
      async (made, revisionId) => {
        const item = (await made.ctx.items.get('i1')) as Item;
        await made.ctx.items.put({ ...item, deletedAt: '2025-01-02T00:00:00.000Z' });
        return ['i1', revisionId];
      },
    ],
    ['a missing revision', async () => ['i1', 'i1:nothing']],
    [
      'a revision of a comment',
      async (made) => {
        await made.ctx.comments.put(makeComment('i1', 'x', { body: richTextDoc('c1') }));
        await made.ctx.comments.put(makeComment('i1', 'x', { body: richTextDoc('c2') }));
        const revision = (await made.ctx.db.revisions.toArray()).find((r) => r.sourceTable === 'comments');
        return ['i1', (revision as { id: string }).id];
      },
    ],
    [
      'a revision of another item',
      async (made) => {
        await made.ctx.items.put(makeItem('i2', { body: richTextDoc('a') }));
        await made.ctx.items.put(makeItem('i2', { body: richTextDoc('b') }));
        const revision = await made.ctx.db.revisions.where('recordId').equals('i2').first();
        return ['i1', (revision as { id: string }).id];
      },
    ],
  ])('fails with "Text revision unavailable" for %s', async (_name, arrange) => {
    const made = engine();
    const [itemId, revisionId] = await arrange(made, await itemWithHistory(made));
    await expect(restoreTextRevision(made, itemId, revisionId)).rejects.toThrow(
      new Error('Text revision unavailable'),
    );
    expect(made.bus.canUndo).toBe(false);
  });
});
