import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installAccountPort, noAccountPort } from '../ports/account';
import { installFakeAccountPort, type FakeAccountPort } from '../testing/fakeAccountPort';
import { createFakeFileUrls } from '../testing/fakeFileUrls';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeAttachment, textOf, useBlobCaches } from '../testing/fixtures/files';
import {
  attachFile,
  attachmentUndoResource,
  commitAttachment,
  NOT_READABLE_AFTER_STAGING,
  prepareAttachmentFile,
} from './attachFile';
import { AttachmentService } from './attachmentService';
import { resetTransferStatus, useTransferStatus } from './transferStatus';

const makeEngine = useTestEngines();
const makeCache = useBlobCaches();
let account: FakeAccountPort;

beforeEach(() => {
  account = installFakeAccountPort();
  resetTransferStatus();
});
afterEach(() => installAccountPort(noAccountPort()));

function setup() {
  const engine = makeEngine();
  const blobs = makeCache();
  const service = new AttachmentService({
    attachments: engine.ctx.attachments,
    blobs,
    transport: createFakeFileUrls().attachments,
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
  });
  return { engine, blobs, service };
}

const pinned = async (blobs: ReturnType<typeof makeCache>, key: string) =>
  (await blobs.db.blobs.get(key))?.pinned;

describe('prepareAttachmentFile', () => {
  it('a nameless, typeless file is "file" of "application/octet-stream" without image data', async () => {
    const { engine, blobs, service } = setup();
    const file = new Blob(['abc']);
    const prepared = await prepareAttachmentFile(engine, service, file, 'a1');
    expect(prepared).toEqual({
      id: 'a1',
      filename: 'file',
      mime: 'application/octet-stream',
      size: 3,
      checksum: 'sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad',
      preview: file,
      inlineSrc: 'att:a1',
    });
    expect(await pinned(blobs, 'a1')).toBe(1);
    expect(await blobs.db.blobs.get('a1#thumb')).toBeUndefined();
    expect(account.debug.map((entry) => entry.message)).toEqual([
      'creating attachment from file',
      'computed file metadata',
      'staged full bytes',
    ]);
  });

  it("keeps a named file's name and type and takes a new id of the engine", async () => {
    const { engine, service } = setup();
    const prepared = await prepareAttachmentFile(
      engine,
      service,
      new File(['x'], 'notes.txt', { type: 'text/plain' }),
    );
    expect([prepared.filename, prepared.mime]).toEqual(['notes.txt', 'text/plain']);
    expect(prepared.id).toMatch(/^[0-9A-Z]{26}$/);
  });

  it('a staging failure discards strictly and raises the first failure', async () => {
    const { engine, blobs, service } = setup();
    vi.spyOn(blobs.db.blobs, 'put').mockRejectedValue(new Error('quota exceeded'));
    const discard = vi.spyOn(service, 'discardLocal').mockRejectedValue(new Error('discard failed too'));
    await expect(prepareAttachmentFile(engine, service, new Blob(['abc']), 'a1')).rejects.toThrow(
      'quota exceeded',
    );
    expect(discard).toHaveBeenCalledWith('a1', { strict: true });
    expect(account.debug.filter((entry) => entry.level === 'error').map((entry) => entry.message)).toEqual([
      'failed to stage bytes',
      'failed to roll back partially staged bytes',
    ]);
  });

  it('bytes not readable after staging raise and leave nothing staged', async () => {
    const { engine, blobs, service } = setup();
    vi.spyOn(service, 'hasStaged').mockResolvedValue(false);
    await expect(prepareAttachmentFile(engine, service, new Blob(['abc']), 'a1')).rejects.toThrow(
      NOT_READABLE_AFTER_STAGING,
    );
    expect(await blobs.db.blobs.count()).toBe(0);
  });
});

describe('commitAttachment', () => {
  it('creates the row "local" under the parent, queued for upload, counted once', async () => {
    const { engine, service } = setup();
    const listener = vi.fn();
    engine.bus.onChange(listener);
    const prepared = await prepareAttachmentFile(
      engine,
      service,
      new File(['abc'], 'a.txt', { type: 'text/plain' }),
      'a1',
    );
    const { attachment, inlineSrc } = await commitAttachment(engine, service, prepared, { itemId: 'item-1' });
    expect(inlineSrc).toBe('att:a1');
    expect(await engine.ctx.attachments.get('a1')).toMatchObject({
      itemId: 'item-1',
      commentId: null,
      filename: 'a.txt',
      mime: 'text/plain',
      size: 3,
      checksum: prepared.checksum,
      status: 'local',
      storageKey: null,
      thumbKey: null,
    });
    expect(attachment.id).toBe('a1');
    expect(useTransferStatus().get('a1')).toEqual({ kind: 'upload', state: 'queued', progress: 0 });
    expect(account.usage).toEqual([{ event: 'feature_used', properties: { feature: 'attach_file' } }]);
    expect(listener).toHaveBeenCalledTimes(2);
  });

  it('an existing live row moves to the new owner with one "attachment.put" undone by its removal', async () => {
    const { engine, service } = setup();
    await engine.ctx.attachments.put(makeAttachment('a1', { itemId: 'item-1' }));
    const prepared = await prepareAttachmentFile(
      engine,
      service,
      new Blob(['abc'], { type: 'image/png' }),
      'a1',
    );
    await commitAttachment(engine, service, prepared, { commentId: 'comment-1' }, { transactionId: 'tx-1' });
    const actions = await engine.ctx.db.actions.toArray();
    expect(actions.map((action) => [action.kind, action.inverse.kind, action.transactionId])).toEqual([
      ['attachment.put', 'attachment.remove', 'tx-1'],
    ]);
    expect(await engine.ctx.attachments.get('a1')).toMatchObject({ itemId: null, commentId: 'comment-1' });
    expect(await engine.ctx.attachments.all()).toHaveLength(1);
  });

  it.each([
    { discardOnFailure: undefined, left: 0 },
    { discardOnFailure: false, left: 1 },
  ])(
    'a failed write discards the bytes unless told not to ($discardOnFailure)',
    async ({ discardOnFailure, left }) => {
      const { engine, blobs, service } = setup();
      const prepared = await prepareAttachmentFile(engine, service, new Blob(['abc']), 'a1');
      vi.spyOn(engine.bus, 'dispatchPrepared').mockRejectedValue(new Error('database closed'));
      await expect(
        commitAttachment(engine, service, prepared, { itemId: 'item-1' }, { discardOnFailure }),
      ).rejects.toThrow('database closed');
      expect(await blobs.db.blobs.count()).toBe(left);
      expect(account.usage).toEqual([]);
    },
  );

  it('attachFile prepares and commits in one step', async () => {
    const { engine, blobs, service } = setup();
    const { attachment } = await attachFile(engine, service, new File(['abc'], 'a.txt'), {
      itemId: 'item-1',
    });
    expect(await engine.ctx.attachments.get(attachment.id)).toMatchObject({
      filename: 'a.txt',
      status: 'local',
    });
    expect(await pinned(blobs, attachment.id)).toBe(1);
  });
});

describe('attachmentUndoResource through the bus', () => {
  async function capture() {
    const s = setup();
    const transactionId = 'capture-1';
    const prepared = await prepareAttachmentFile(
      s.engine,
      s.service,
      new Blob(['full'], { type: 'image/png' }),
      'a1',
    );
    await s.service.stageLocal('a1', new Blob(['th'], { type: 'image/png' }), 'thumb');
    await commitAttachment(s.engine, s.service, prepared, { itemId: 'item-1' }, { transactionId });
    s.engine.bus.registerOperationResource(
      transactionId,
      attachmentUndoResource(s.engine, s.service, ['a1']),
    );
    return s;
  }

  it('undo then redo takes away and restores the row and its pinned bytes', async () => {
    const { engine, blobs } = await capture();
    await engine.bus.undo();
    expect((await engine.ctx.attachments.get('a1'))?.deletedAt).toBeTruthy();
    expect(await blobs.db.blobs.count()).toBe(0);

    await engine.bus.redo();
    const restored = await engine.ctx.attachments.get('a1');
    expect(restored).toMatchObject({ status: 'local', itemId: 'item-1' });
    expect(restored?.deletedAt).toBeUndefined();
    expect([await pinned(blobs, 'a1'), await pinned(blobs, 'a1#thumb')]).toEqual([1, 1]);
    expect(await textOf(await blobs.get('a1'))).toBe('full');
  });

  it('undo of a capture whose staged bytes were evicted fails before anything changed', async () => {
    const { engine, blobs } = await capture();
    await blobs.delete('a1');
    await expect(engine.bus.undo()).rejects.toThrow('Cannot undo attachment a1: staged bytes are missing');
    expect(await engine.ctx.attachments.get('a1')).toMatchObject({ status: 'local' });
    expect(await blobs.db.blobs.get('a1#thumb')).toBeDefined();
  });

  it('a failing restage raises "Could not clean restored attachment bytes" when cleaning fails too', async () => {
    const s = setup();
    await s.engine.ctx.attachments.put(makeAttachment('a1'));
    await s.service.stageLocal('a1', new Blob(['full']));
    const resource = attachmentUndoResource(s.engine, s.service, ['a1']);
    await resource.undo();
    vi.spyOn(s.service, 'stageLocal').mockRejectedValue(new Error('quota exceeded'));
    vi.spyOn(s.blobs, 'delete').mockRejectedValue(new Error('disk gone'));
    const failure = await Promise.resolve(resource.redo()).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(AggregateError);
    expect((failure as AggregateError).message).toBe('Could not clean restored attachment bytes');
  });

  it('forget drops what was kept, so a later redo restores nothing', async () => {
    const s = setup();
    await s.engine.ctx.attachments.put(makeAttachment('a1'));
    await s.service.stageLocal('a1', new Blob(['full']));
    const resource = attachmentUndoResource(s.engine, s.service, ['a1']);
    await resource.undo();
    resource.forget?.();
    await resource.redo();
    expect(await s.blobs.db.blobs.count()).toBe(0);
  });
});
