import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { JsonValue, RichTextDoc } from '../model/records';
import { createFakeFileUrls } from '../testing/fakeFileUrls';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeAttachment, useBlobCaches } from '../testing/fixtures/files';
import { makeItem } from '../testing/fixtures/rows';
import { AttachmentService } from './attachmentService';
import {
  deleteQuickAddDraft,
  quickAddDraftKey,
  recoverQuickAddDrafts,
  registerLiveQuickAddDraft,
  resetQuickAddDraftState,
  saveQuickAddDraft,
  saveQuickAddDraftStub,
} from './drafts';

const makeEngine = useTestEngines();
const makeCache = useBlobCaches();
/** The engine clock of the tests stands in 2025; the page "started" a year later. */
const PAGE_START = '2026-01-01T00:00:00.000Z';

beforeEach(() => resetQuickAddDraftState(PAGE_START));

const prepared = {
  id: 'a1',
  filename: 'shot.png',
  mime: 'image/png',
  size: 4,
  checksum: 'sha256:' + 'a'.repeat(64),
};

function imageDoc(src: string): RichTextDoc {
  return {
    type: 'doc',
    content: [{ type: 'paragraph', content: [{ type: 'image', attrs: { src } }] }],
  } as RichTextDoc;
}

async function setup() {
  const engine = makeEngine();
  const blobs = makeCache();
  const service = new AttachmentService({
    attachments: engine.ctx.attachments,
    blobs,
    transport: createFakeFileUrls().attachments,
    clock: engine.ctx.clock,
  });
  await service.stageLocal('a1', new Blob(['full'], { type: 'image/png' }));
  return { engine, blobs, service };
}

type Setup = Awaited<ReturnType<typeof setup>>;

async function writeRaw(s: Setup, value: JsonValue) {
  await s.engine.ctx.db.meta.put({ key: quickAddDraftKey('a1'), value });
}

describe('recoverQuickAddDrafts', () => {
  it.each([
    {
      name: 'a soft-deleted row: bytes discarded',
      arrange: async (s: Setup) => {
        await s.engine.ctx.attachments.put(makeAttachment('a1', { deletedAt: '2025-01-01T09:00:00.000Z' }));
        await saveQuickAddDraft(s.engine, 'item-1', prepared);
      },
      counts: { recovered: 0, discarded: 1, failed: 0 },
      manifest: false,
      bytes: false,
      row: 'deleted',
    },
    {
      name: 'a live row already written: only the manifest goes',
      arrange: async (s: Setup) => {
        await s.engine.ctx.attachments.put(makeAttachment('a1'));
        await saveQuickAddDraft(s.engine, 'item-1', prepared);
      },
      counts: { recovered: 0, discarded: 0, failed: 0 },
      manifest: false,
      bytes: true,
      row: 'live',
    },
    {
      name: 'an item saved with the inline image: the row written back',
      arrange: async (s: Setup) => {
        await s.engine.ctx.items.put(makeItem('item-1', { body: imageDoc('att:a1') }));
        await saveQuickAddDraft(s.engine, 'item-1', { ...prepared, width: 40, height: 30 });
      },
      counts: { recovered: 1, discarded: 0, failed: 0 },
      manifest: false,
      bytes: true,
      row: 'live',
    },
    {
      name: 'an item saved without the image: discarded',
      arrange: async (s: Setup) => {
        await s.engine.ctx.items.put(makeItem('item-1', { body: imageDoc('att:other') }));
        await saveQuickAddDraft(s.engine, 'item-1', prepared);
      },
      counts: { recovered: 0, discarded: 1, failed: 0 },
      manifest: false,
      bytes: false,
      row: 'none',
    },
    {
      name: 'an item never saved: discarded',
      arrange: (s: Setup) => saveQuickAddDraft(s.engine, 'item-1', prepared),
      counts: { recovered: 0, discarded: 1, failed: 0 },
      manifest: false,
      bytes: false,
      row: 'none',
    },
    {
      name: 'a stub whose item was saved: discarded (nothing to write the row from)',
      arrange: async (s: Setup) => {
        await s.engine.ctx.items.put(makeItem('item-1', { body: imageDoc('att:a1') }));
        await saveQuickAddDraftStub(s.engine, 'a1', 'item-1');
      },
      counts: { recovered: 0, discarded: 1, failed: 0 },
      manifest: false,
      bytes: false,
      row: 'none',
    },
    {
      name: 'a manifest of another version: untouched',
      arrange: (s: Setup) =>
        writeRaw(s, { version: 2, id: 'a1', itemId: 'item-1', createdAt: '2025-01-01T00:00:00Z' }),
      counts: { recovered: 0, discarded: 0, failed: 0 },
      manifest: true,
      bytes: true,
      row: 'none',
    },
    {
      name: 'a manifest without id: untouched',
      arrange: (s: Setup) => writeRaw(s, { version: 1, itemId: 'item-1', createdAt: '2025-01-01T00:00:00Z' }),
      counts: { recovered: 0, discarded: 0, failed: 0 },
      manifest: true,
      bytes: true,
      row: 'none',
    },
    {
      name: 'a manifest written after the page started: untouched',
      arrange: async (s: Setup) => {
        s.engine.clock.set('2026-06-01T00:00:00.000Z');
        await saveQuickAddDraft(s.engine, 'item-1', prepared);
      },
      counts: { recovered: 0, discarded: 0, failed: 0 },
      manifest: true,
      bytes: true,
      row: 'none',
    },
    {
      name: 'a draft this page holds live: untouched',
      arrange: async (s: Setup) => {
        registerLiveQuickAddDraft('a1');
        await saveQuickAddDraftStub(s.engine, 'a1', 'item-1');
      },
      counts: { recovered: 0, discarded: 0, failed: 0 },
      manifest: true,
      bytes: true,
      row: 'none',
    },
    {
      name: 'an entry whose discard fails: counted as failed, manifest kept',
      arrange: async (s: Setup) => {
        vi.spyOn(s.service, 'discardLocal').mockRejectedValue(new Error('disk gone'));
        await saveQuickAddDraft(s.engine, 'item-1', prepared);
      },
      counts: { recovered: 0, discarded: 0, failed: 1 },
      manifest: true,
      bytes: true,
      row: 'none',
    },
  ])('$name', async ({ arrange, counts, manifest, bytes, row }) => {
    const s = await setup();
    await arrange(s);
    const notify = vi.spyOn(s.engine.bus, 'notifyChange');

    await expect(recoverQuickAddDrafts(s.engine, s.service)).resolves.toEqual(counts);

    expect((await s.engine.ctx.db.meta.get(quickAddDraftKey('a1'))) !== undefined).toBe(manifest);
    expect(await s.service.hasStaged('a1', 'full')).toBe(bytes);
    const stored = await s.engine.ctx.attachments.get('a1');
    expect(stored === undefined ? 'none' : stored.deletedAt ? 'deleted' : 'live').toBe(row);
    expect(notify).toHaveBeenCalledTimes(counts.recovered > 0 ? 1 : 0);
  });

  it("a row written back carries the manifest's file data and creation time", async () => {
    const s = await setup();
    await s.engine.ctx.items.put(makeItem('item-1', { body: imageDoc('att:a1') }));
    await saveQuickAddDraft(s.engine, 'item-1', { ...prepared, width: 40, height: 30 });
    s.engine.clock.advance(60_000);
    await recoverQuickAddDrafts(s.engine, s.service);
    expect(await s.engine.ctx.attachments.get('a1')).toMatchObject({
      ...prepared,
      itemId: 'item-1',
      commentId: null,
      width: 40,
      height: 30,
      storageKey: null,
      thumbKey: null,
      status: 'local',
      createdAt: '2025-01-01T10:00:00.000Z',
      updatedAt: '2025-01-01T10:01:00.000Z',
    });
  });

  it('a released live draft is recovered by the next scan; deleteQuickAddDraft removes the manifest', async () => {
    const s = await setup();
    const release = registerLiveQuickAddDraft('a1');
    await saveQuickAddDraft(s.engine, 'item-1', prepared);
    expect((await recoverQuickAddDrafts(s.engine, s.service)).discarded).toBe(0);
    release();
    expect((await recoverQuickAddDrafts(s.engine, s.service)).discarded).toBe(1);
    await saveQuickAddDraftStub(s.engine, 'a2', 'item-2');
    await deleteQuickAddDraft(s.engine, 'a2');
    expect(await s.engine.ctx.db.meta.get(quickAddDraftKey('a2'))).toBeUndefined();
  });
});
