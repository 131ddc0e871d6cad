import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  AttachmentService,
  commitAttachment,
  createItem,
  itemWriter,
  prepareAttachmentFile,
  type RichTextDoc,
} from '@core';
import {
  createFakeFileUrls,
  installFakeAccountPort,
  resetQuickAddDraftState,
  useBlobCaches,
  useTestEngines,
  type TestEngine,
} from '@core/testing';
import type { QuickAddTarget } from './quickAddTarget';
import { createImageStaging } from './useImageStaging';

vi.mock('@core', async (importOriginal) => {
  const actual = await importOriginal<typeof import('@core')>();
  return {
    ...actual,
    commitAttachment: vi.fn(actual.commitAttachment),
    prepareAttachmentFile: vi.fn(actual.prepareAttachmentFile),
  };
});

const makeEngine = useTestEngines();
const makeCache = useBlobCaches();

beforeEach(() => {
  installFakeAccountPort();
  resetQuickAddDraftState('2020-01-01T00:00:00.000Z');
});
afterEach(() => {
  vi.mocked(commitAttachment).mockClear();
  vi.mocked(prepareAttachmentFile).mockClear();
});

function targetOf(engine: TestEngine, scopeId: string | null): QuickAddTarget {
  const attachments = new AttachmentService({
    attachments: engine.ctx.attachments,
    blobs: makeCache(),
    transport: createFakeFileUrls().attachments,
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
  });
  return { engine, writer: itemWriter(engine), attachments, scopeId };
}

function notesWith(...ids: string[]): RichTextDoc {
  return {
    type: 'doc',
    content: ids.map((id) => ({
      type: 'paragraph',
      content: [{ type: 'image', attrs: { src: `att:${id}` } }],
    })),
  } as RichTextDoc;
}

function setup() {
  const own = targetOf(makeEngine(), null);
  const shared = targetOf(makeEngine(), 'w-team');
  const state = { target: own, notes: null as RichTextDoc | null, failures: 0 };
  const staging = createImageStaging({
    target: () => state.target,
    itemId: () => 'item-1',
    notes: () => state.notes,
    busy: () => false,
    showFailure: () => (state.failures += 1),
  });
  const stage = async (name: string) => {
    const src = await staging.stageImage(new File([name], `${name}.txt`, { type: 'text/plain' }));
    return src === null ? null : src.slice('att:'.length);
  };
  return { own, shared, state, staging, stage };
}

const hasBytes = async (target: QuickAddTarget, id: string) =>
  (await target.attachments.getCachedBlobById(id, 'full')) !== undefined;
const hasManifest = async (target: QuickAddTarget, id: string) =>
  (await target.engine.ctx.db.meta.get(`quick-add-draft:${id}`)) !== undefined;
const liveRows = async (target: QuickAddTarget) =>
  (await target.engine.ctx.attachments.all()).filter((row) => !row.deletedAt);

describe('staged Quick Add images', () => {
  it('follow a move into a shared database under the same id, leaving nothing behind', async () => {
    const s = setup();
    const id = (await s.stage('photo'))!;
    expect([await hasBytes(s.own, id), await hasManifest(s.own, id)]).toEqual([true, true]);
    await createItem(s.shared.engine, { id: 'item-1', title: 'Shared capture' });
    await s.staging.moveStagedImages(s.shared);
    expect([await hasBytes(s.own, id), await hasManifest(s.own, id)]).toEqual([false, false]);
    expect(await hasBytes(s.shared, id)).toBe(true);
    s.state.notes = notesWith(id);
    await s.staging.dropUnreferencedImages('item-1');
    await s.staging.commitStagedImages(s.shared, 'item-1', 'item-1');
    expect((await liveRows(s.shared)).map((row) => [row.id, row.itemId])).toEqual([[id, 'item-1']]);
    expect(await hasManifest(s.shared, id)).toBe(false);
    expect(await liveRows(s.own)).toEqual([]);
  });

  it('drop an image taken out of the notes with its bytes and manifest', async () => {
    const s = setup();
    const kept = (await s.stage('kept'))!;
    const dropped = (await s.stage('dropped'))!;
    await createItem(s.own.engine, { id: 'item-1', title: 'Capture' });
    s.state.notes = notesWith(kept);
    await s.staging.dropUnreferencedImages('item-1');
    await s.staging.commitStagedImages(s.own, 'item-1', 'item-1');
    expect((await liveRows(s.own)).map((row) => row.id)).toEqual([kept]);
    expect([await hasBytes(s.own, dropped), await hasManifest(s.own, dropped)]).toEqual([false, false]);
  });

  it('are not committed twice by a retry, and undo and redo take and give back all their bytes', async () => {
    const s = setup();
    const first = (await s.stage('first'))!;
    const second = (await s.stage('second'))!;
    await createItem(s.own.engine, { id: 'item-1', title: 'Capture' }, { transactionId: 'item-1' });
    s.state.notes = notesWith(first, second);
    vi.mocked(commitAttachment).mockClear();
    vi.mocked(commitAttachment).mockImplementationOnce(vi.mocked(commitAttachment).getMockImplementation()!);
    vi.mocked(commitAttachment).mockImplementationOnce(() => Promise.reject(new Error('disk full')));
    await expect(s.staging.commitStagedImages(s.own, 'item-1', 'item-1')).rejects.toThrow('disk full');
    await s.staging.commitStagedImages(s.own, 'item-1', 'item-1');
    expect(vi.mocked(commitAttachment).mock.calls.map((call) => call[2].id)).toEqual([first, second, second]);
    expect((await liveRows(s.own)).map((row) => row.id).sort()).toEqual([first, second].sort());
    await s.own.engine.bus.undo();
    expect([await hasBytes(s.own, first), await hasBytes(s.own, second)]).toEqual([false, false]);
    await s.own.engine.bus.redo();
    expect([await hasBytes(s.own, first), await hasBytes(s.own, second)]).toEqual([true, true]);
  });

  it('prepared after a discard clean up after themselves and insert nothing', async () => {
    const s = setup();
    let release = () => undefined as void;
    const actual = vi.mocked(prepareAttachmentFile).getMockImplementation()!;
    vi.mocked(prepareAttachmentFile).mockImplementationOnce(async (...args) => {
      await new Promise<void>((done) => (release = done));
      return actual(...args);
    });
    const staged = s.stage('late');
    expect(s.staging.inFlight.value).toBe(1);
    await vi.waitFor(() => expect(prepareAttachmentFile).toHaveBeenCalledTimes(1));
    s.staging.newGeneration();
    await s.staging.deleteStagedAttachments();
    await s.staging.discardStagedImages();
    release();
    expect(await staged).toBeNull();
    expect(s.staging.staged.value).toEqual([]);
    expect(s.staging.inFlight.value).toBe(0);
    expect(s.state.failures).toBe(0);
    expect(await s.own.engine.ctx.db.meta.toArray()).toEqual([]);
    expect(await liveRows(s.own)).toEqual([]);
  });

  it('that fail to prepare show the save-failed line and leave no manifest', async () => {
    const s = setup();
    vi.mocked(prepareAttachmentFile).mockRejectedValueOnce(new Error('unreadable'));
    expect(await s.stage('broken')).toBeNull();
    expect(s.state.failures).toBe(1);
    expect(await s.own.engine.ctx.db.meta.toArray()).toEqual([]);
  });
});
