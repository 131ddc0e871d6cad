import { describe, expect, it, vi } from 'vitest';
import type { Attachment } from '../model/records';
import { deleteAttachment } from '../ops/rows';
import { createFakeFileUrls, type FakeFileUrls, FAKE_OBJECTS_ORIGIN } from '../testing/fakeFileUrls';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeAttachment, textOf, useBlobCaches } from '../testing/fixtures/files';
import { AttachmentService, type AttachmentServiceOptions } from './attachmentService';
import type { BlobCache } from './blobCache';
import type { FetchFunction } from './byteTransfer';

const makeEngine = useTestEngines();
const makeCache = useBlobCaches();

type Moment = 'never' | 'before' | 'uploadUrl' | 'fullPut' | 'thumbPut' | 'finalWrite';

interface Setup {
  engine: ReturnType<typeof makeEngine>;
  urls: FakeFileUrls;
  blobs: BlobCache;
  service: AttachmentService;
  /** Runs inside the object store's PUT of a variant, before (during) or after it. */
  duringPut: { variant?: string; run?: () => Promise<void> };
  afterPut: { variant?: string; run?: () => Promise<void> };
}

function variantOf(url: string): string {
  return new URL(url).pathname.split('/').at(-1) ?? '';
}

function setup(options: Partial<AttachmentServiceOptions> = {}): Setup {
  const engine = makeEngine();
  const urls = createFakeFileUrls();
  const blobs = options.blobs ?? makeCache();
  const duringPut: Setup['duringPut'] = {};
  const afterPut: Setup['afterPut'] = {};
  const fetch: FetchFunction = async (input, init) => {
    const url = String(input);
    const variant = variantOf(url);
    if (init?.method === 'PUT' && duringPut.variant === variant) await duringPut.run?.();
    const response = await urls.store.fetch(url, init);
    if (init?.method === 'PUT' && afterPut.variant === variant) await afterPut.run?.();
    return response;
  };
  const service = new AttachmentService({
    attachments: engine.ctx.attachments,
    blobs,
    transport: urls.attachments,
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
    fetch,
    ...options,
  });
  return { engine, urls, blobs, service, duringPut, afterPut };
}

async function pinnedOf(blobs: BlobCache, key: string): Promise<'pinned' | 'kept' | 'gone'> {
  const record = await blobs.db.blobs.get(key);
  if (record === undefined) return 'gone';
  return record.pinned === 1 ? 'pinned' : 'kept';
}

function requestsOf({ urls }: Setup): string[] {
  return [
    ...urls.calls.map((call) => `${call.op}-url ${call.variant}`),
    ...urls.store.requests.map((request) => `${request.method} ${variantOf(request.url)}`),
  ];
}

const ALL_REQUESTS = ['upload-url full', 'upload-url thumb', 'PUT full', 'PUT thumb'];

async function stagedRow(
  s: Setup,
  row: Partial<Attachment>,
  staged: 'both' | 'full' | 'none',
): Promise<Attachment> {
  const attachment = makeAttachment('a1', row);
  await s.engine.ctx.attachments.put(attachment);
  if (staged !== 'none') await s.service.stageLocal('a1', new Blob(['full'], { type: 'image/png' }));
  if (staged === 'both') await s.service.stageLocal('a1', new Blob(['th'], { type: 'image/png' }), 'thumb');
  return (await s.engine.ctx.attachments.get('a1'))!;
}

function landDelete(s: Setup, moment: Moment): void {
  const remove = async () => {
    await deleteAttachment(s.engine, 'a1');
  };
  if (moment === 'uploadUrl') {
    s.urls.onCall = async (call) => {
      if (call.variant === 'full') await remove();
    };
  }
  if (moment === 'fullPut') Object.assign(s.duringPut, { variant: 'full', run: remove });
  if (moment === 'thumbPut') Object.assign(s.duringPut, { variant: 'thumb', run: remove });
  if (moment === 'finalWrite') Object.assign(s.afterPut, { variant: 'thumb', run: remove });
}

describe('AttachmentService.upload', () => {
  it.each([
    {
      name: 'a stored row makes no request',
      row: { status: 'stored', storageKey: 'k', thumbKey: null },
      staged: 'both',
      deleteAt: 'never',
      result: false,
      stored: { status: 'stored', storageKey: 'k', thumbKey: null },
      bytes: 'pinned',
      requests: [],
    },
    {
      name: 'a row without staged full bytes stays as it was',
      row: {},
      staged: 'none',
      deleteAt: 'never',
      result: false,
      stored: { status: 'local', storageKey: null, thumbKey: null },
      bytes: 'gone',
      requests: [],
    },
    {
      name: 'a local row with a thumbnail is stored with both keys',
      row: {},
      staged: 'both',
      deleteAt: 'never',
      result: true,
      stored: { status: 'stored', storageKey: 'attachments/a1/full', thumbKey: 'attachments/a1/thumb' },
      bytes: 'kept',
      requests: ALL_REQUESTS,
    },
    {
      name: 'a row without a thumbnail is stored with a null thumbKey',
      row: {},
      staged: 'full',
      deleteAt: 'never',
      result: true,
      stored: { status: 'stored', storageKey: 'attachments/a1/full', thumbKey: null },
      bytes: 'kept',
      requests: ['upload-url full', 'PUT full'],
    },
    {
      name: 'a row left "uploading" is uploaded again',
      row: { status: 'uploading' },
      staged: 'both',
      deleteAt: 'never',
      result: true,
      stored: { status: 'stored', storageKey: 'attachments/a1/full', thumbKey: 'attachments/a1/thumb' },
      bytes: 'kept',
      requests: ALL_REQUESTS,
    },
    {
      name: 'a delete before the call discards the bytes without a request',
      row: {},
      staged: 'both',
      deleteAt: 'before',
      result: false,
      stored: { status: 'local', storageKey: null, thumbKey: null, deleted: true },
      bytes: 'gone',
      requests: [],
    },
    ...(['uploadUrl', 'fullPut', 'thumbPut', 'finalWrite'] as const).map((deleteAt) => ({
      name: `a delete landing at ${deleteAt} keeps the tombstone and loses the bytes`,
      row: {},
      staged: 'both' as const,
      deleteAt,
      result: false,
      stored: { status: 'uploading', storageKey: null, thumbKey: null, deleted: true },
      bytes: 'gone',
      requests: ALL_REQUESTS,
    })),
  ] as const)('$name', async ({ row, staged, deleteAt, result, stored, bytes, requests }) => {
    const s = setup();
    const attachment = await stagedRow(s, row as Partial<Attachment>, staged);
    if (deleteAt === 'before') await deleteAttachment(s.engine, 'a1');
    landDelete(s, deleteAt);

    await expect(s.service.upload(attachment)).resolves.toBe(result);

    const after = (await s.engine.ctx.attachments.get('a1'))!;
    expect({ status: after.status, storageKey: after.storageKey, thumbKey: after.thumbKey }).toEqual({
      status: stored.status,
      storageKey: stored.storageKey,
      thumbKey: stored.thumbKey,
    });
    expect(typeof after.deletedAt === 'string').toBe('deleted' in stored);
    expect(await pinnedOf(s.blobs, 'a1')).toBe(bytes);
    if (staged === 'both') expect(await pinnedOf(s.blobs, 'a1#thumb')).toBe(bytes);
    expect(requestsOf(s).sort()).toEqual([...requests].sort());
  });

  it("sends both variants with the row's type and stores the bytes under the keys answered", async () => {
    const s = setup();
    const row = await stagedRow(s, { mime: 'image/svg+xml' }, 'both');
    await s.service.upload(row);
    const full = s.urls.store.objects.get(`${FAKE_OBJECTS_ORIGIN}/o/attachments/a1/full`);
    const thumb = s.urls.store.objects.get(`${FAKE_OBJECTS_ORIGIN}/o/attachments/a1/thumb`);
    expect([full?.mime, thumb?.mime]).toEqual(['image/svg+xml', 'image/svg+xml']);
    expect(new TextDecoder().decode(full?.bytes)).toBe('full');
    expect(s.urls.calls.map((call) => call.size)).toEqual([4, 2]);
  });

  it('a failed PUT leaves the row "local" with its bytes pinned and raises the status', async () => {
    const s = setup();
    const row = await stagedRow(s, {}, 'both');
    s.urls.store.failNext(500);
    await expect(s.service.upload(row)).rejects.toThrow('attachment upload failed: 500');
    const after = (await s.engine.ctx.attachments.get('a1'))!;
    expect(after.status).toBe('local');
    expect(after.storageKey).toBeNull();
    expect([await pinnedOf(s.blobs, 'a1'), await pinnedOf(s.blobs, 'a1#thumb')]).toEqual([
      'pinned',
      'pinned',
    ]);
  });

  it('a URL client failure passes through unchanged after the row went back to "local"', async () => {
    const s = setup();
    const row = await stagedRow(s, {}, 'full');
    s.urls.failNext(404);
    const failure = await s.service.upload(row).catch((error: unknown) => error);
    expect(failure).toMatchObject({ status: 404, message: 'attachment upload-url failed: 404' });
    expect((await s.engine.ctx.attachments.get('a1'))!.status).toBe('local');
    expect(s.urls.store.requests).toEqual([]);
  });

  it('a failure after the row was deleted keeps the tombstone, discards the bytes and answers false', async () => {
    const s = setup();
    const row = await stagedRow(s, {}, 'both');
    s.urls.store.failNext(500);
    Object.assign(s.duringPut, { variant: 'full', run: () => deleteAttachment(s.engine, 'a1') });
    await expect(s.service.upload(row)).resolves.toBe(false);
    expect((await s.engine.ctx.attachments.get('a1'))!.deletedAt).toBeTruthy();
    expect(await pinnedOf(s.blobs, 'a1')).toBe('gone');
  });
});

describe('progress', () => {
  it('native transfers report (size, size) once per variant', async () => {
    const sent: Array<[string, number, string]> = [];
    const s = setup({
      upload: async (url, bytes, mime) => {
        sent.push([variantOf(url), bytes.length, mime]);
      },
    });
    const row = await stagedRow(s, {}, 'both');
    const progress: Array<[number, number]> = [];
    await expect(s.service.upload(row, { onProgress: (...report) => progress.push(report) })).resolves.toBe(
      true,
    );
    expect(progress).toEqual([
      [4, 4],
      [2, 2],
    ]);
    expect(sent).toEqual([
      ['full', 4, 'image/png'],
      ['thumb', 2, 'image/png'],
    ]);
    expect(s.urls.store.requests).toEqual([]);
  });

  it('without a request object that reports progress, the fetch PUT reports nothing', async () => {
    const s = setup();
    const row = await stagedRow(s, {}, 'both');
    const onProgress = vi.fn();
    await expect(s.service.upload(row, { onProgress })).resolves.toBe(true);
    expect(onProgress).not.toHaveBeenCalled();
  });

  function chunkedFetch(chunks: string[], withLength: boolean): FetchFunction {
    return async () => {
      const encoder = new TextEncoder();
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          for (const chunk of chunks) controller.enqueue(encoder.encode(chunk));
          controller.close();
        },
      });
      const length = chunks.join('').length;
      const headers: Record<string, string> = withLength ? { 'Content-Length': String(length) } : {};
      return new Response(body, { status: 200, headers });
    };
  }

  it.each([
    { withLength: true, totals: [6, 6, 6] },
    { withLength: false, totals: [0, 0, 0] },
  ])('a download reports each chunk (Content-Length given: $withLength)', async ({ withLength, totals }) => {
    const s = setup({ fetch: chunkedFetch(['ab', 'cd', 'ef'], withLength) });
    const row = makeAttachment('a1', { status: 'stored', storageKey: 'attachments/a1/full' });
    s.urls.store.objects.set(`${FAKE_OBJECTS_ORIGIN}/o/attachments/a1/full`, {
      bytes: new Uint8Array(),
      mime: '',
    });
    const progress: Array<[number, number]> = [];
    const bytes = await s.service.getBlob(row, 'full', { onProgress: (...report) => progress.push(report) });
    expect(await textOf(bytes)).toBe('abcdef');
    expect(progress).toEqual([2, 4, 6].map((received, index) => [received, totals[index]]));
  });
});

describe('AttachmentService.getBlob', () => {
  it('a cache hit makes no request', async () => {
    const s = setup();
    const row = makeAttachment('a1', { status: 'stored', storageKey: 'attachments/a1/full' });
    await s.blobs.put('a1', new Blob(['cached']));
    expect(await textOf(await s.service.getBlob(row))).toBe('cached');
    expect(s.urls.calls).toEqual([]);
  });

  it.each([
    { name: 'a row not yet stored with nothing cached', row: { status: 'local' }, variant: 'full' },
    {
      name: 'the thumbnail of a stored row without thumbKey',
      row: { status: 'stored', storageKey: 'attachments/a1/full', thumbKey: null },
      variant: 'thumb',
    },
  ] as const)('$name answers nothing without a request', async ({ row, variant }) => {
    const s = setup();
    await expect(s.service.getBlob(makeAttachment('a1', row), variant)).resolves.toBeUndefined();
    expect(s.urls.calls).toEqual([]);
  });

  it("a native download is typed with the row's type and cached unpinned", async () => {
    const download = vi.fn(async () => new TextEncoder().encode('%PDF'));
    const s = setup({ download });
    s.urls.store.objects.set(`${FAKE_OBJECTS_ORIGIN}/o/attachments/a1/full`, {
      bytes: new Uint8Array(),
      mime: '',
    });
    const row = makeAttachment('a1', { status: 'stored', mime: 'application/pdf', storageKey: 'k' });
    const progress: Array<[number, number]> = [];
    const bytes = await s.service.getBlob(row, 'full', { onProgress: (...report) => progress.push(report) });
    expect(bytes?.type).toBe('application/pdf');
    expect(progress).toEqual([[4, 4]]);
    expect(download).toHaveBeenCalledWith(`${FAKE_OBJECTS_ORIGIN}/o/attachments/a1/full?sig=download`);
    expect(await pinnedOf(s.blobs, 'a1')).toBe('kept');
    await s.service.getBlob(row);
    expect(download).toHaveBeenCalledTimes(1);
  });

  it("a download larger than the cache's limit is returned and not kept", async () => {
    const s = setup({ blobs: makeCache({ maxBytes: 8 }) });
    const url = `${FAKE_OBJECTS_ORIGIN}/o/attachments/a1/full`;
    s.urls.store.objects.set(url, { bytes: new TextEncoder().encode('0123456789'), mime: 'text/plain' });
    const row = makeAttachment('a1', { status: 'stored', mime: 'text/plain', storageKey: 'k' });
    expect(await textOf(await s.service.getBlob(row))).toBe('0123456789');
    expect(await pinnedOf(s.blobs, 'a1')).toBe('gone');
  });

  it('a failed download raises its status', async () => {
    const s = setup();
    s.urls.store.objects.set(`${FAKE_OBJECTS_ORIGIN}/o/attachments/a1/full`, {
      bytes: new Uint8Array(),
      mime: '',
    });
    s.urls.store.failNext(503);
    const row = makeAttachment('a1', { status: 'stored', storageKey: 'k' });
    await expect(s.service.getBlob(row)).rejects.toThrow('attachment download failed: 503');
  });

  const PNG_HEAD = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0];
  it.each([
    { name: 'PNG bytes of an SVG row', head: PNG_HEAD, mime: 'image/svg+xml', type: 'image/png' },
    { name: 'JPEG bytes', head: [0xff, 0xd8, 0xff, 0xe0], mime: 'image/svg+xml', type: 'image/jpeg' },
    {
      name: 'GIF bytes',
      head: [...'GIF89a'].map((c) => c.charCodeAt(0)),
      mime: 'image/png',
      type: 'image/gif',
    },
    {
      name: 'WebP bytes',
      head: [...'RIFF\0\0\0\0WEBP'].map((c) => c.charCodeAt(0)),
      mime: 'image/png',
      type: 'image/webp',
    },
    { name: 'unknown bytes', head: [1, 2, 3], mime: 'image/svg+xml', type: 'image/svg+xml' },
  ])('a thumbnail read back is typed by its signature: $name', async ({ head, mime, type }) => {
    const s = setup();
    await s.engine.ctx.attachments.put(makeAttachment('a1', { mime }));
    await s.service.stageLocal('a1', new Blob([new Uint8Array(head)]), 'thumb');
    await s.service.stageLocal('a1', new Blob(['full'], { type: mime }));
    const row = (await s.engine.ctx.attachments.get('a1'))!;
    expect((await s.service.getBlob(row, 'thumb'))?.type).toBe(type);
    expect((await s.service.getCachedBlobById('a1', 'thumb'))?.type).toBe(type);
    expect((await s.service.getCachedBlobById('a1', 'full'))?.type).toBe(mime);
  });
});

describe('staged bytes', () => {
  it('hasStaged answers per variant and for either', async () => {
    const s = setup();
    await s.service.stageLocal('a1', new Blob(['t']), 'thumb');
    expect([
      await s.service.hasStaged('a1', 'full'),
      await s.service.hasStaged('a1', 'thumb'),
      await s.service.hasStaged('a1'),
      await s.service.hasStaged('a2'),
    ]).toEqual([false, true, true, false]);
    expect(await s.service.localCacheBytes()).toBe(1);
  });

  it('a strict discard raises one aggregate failure and still attempts the other record', async () => {
    const s = setup();
    await s.service.stageLocal('a1', new Blob(['f']));
    await s.service.stageLocal('a1', new Blob(['t']), 'thumb');
    const original = s.blobs.delete.bind(s.blobs);
    vi.spyOn(s.blobs, 'delete').mockImplementation((key) =>
      key === 'a1' ? Promise.reject(new Error('disk full')) : original(key),
    );
    const failure = await s.service.discardLocal('a1', { strict: true }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(AggregateError);
    expect((failure as AggregateError).message).toBe('Failed to discard local attachment bytes for a1');
    expect((failure as AggregateError).errors).toEqual([new Error('disk full')]);
    expect(await pinnedOf(s.blobs, 'a1#thumb')).toBe('gone');
    await expect(s.service.discardLocal('a1')).resolves.toBeUndefined();
  });

  it('staging waits for the work it was held behind', async () => {
    const s = setup();
    let finish!: () => void;
    s.service.holdStagingUntil(new Promise<void>((resolve) => (finish = resolve)));
    const put = vi.spyOn(s.blobs, 'put');
    const staging = s.service.stageLocal('a1', new Blob(['f']));
    await s.blobs.has('other');
    expect(put).not.toHaveBeenCalled();
    finish();
    await staging;
    expect(await pinnedOf(s.blobs, 'a1')).toBe('pinned');
  });
});
