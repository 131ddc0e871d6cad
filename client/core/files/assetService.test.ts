import { describe, expect, it, vi } from 'vitest';
import { removeIcon, setIcon } from '../ops/rows';
import { createFakeFileUrls, FAKE_OBJECTS_ORIGIN } from '../testing/fakeFileUrls';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeAsset, textOf, useBlobCaches } from '../testing/fixtures/files';
import { AssetService, type AssetServiceOptions } from './assetService';

const makeEngine = useTestEngines();
const makeCache = useBlobCaches();

function setup(options: Partial<AssetServiceOptions> = {}) {
  const engine = makeEngine();
  const urls = createFakeFileUrls();
  const blobs = makeCache();
  const service = new AssetService({
    assets: engine.ctx.assets,
    blobs,
    transport: urls.assets,
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
    fetch: urls.store.fetch,
    ...options,
  });
  return { engine, urls, blobs, service };
}

async function newIcon(s: ReturnType<typeof setup>, projectId = 'project-1') {
  const icon = await setIcon(s.engine, {
    owner: { projectId },
    mime: 'image/png',
    size: 4,
    checksum: 'sha256:' + '1'.repeat(64),
  });
  await s.service.stageLocal(icon.id, new Blob(['icon'], { type: 'image/png' }));
  return icon;
}

describe('AssetService.upload', () => {
  it('stores the bytes under the key answered and unpins them', async () => {
    const s = setup();
    const icon = await newIcon(s);
    await expect(s.service.upload(icon)).resolves.toBe(true);
    const row = (await s.engine.ctx.assets.get(icon.id))!;
    expect([row.status, row.storageKey]).toEqual(['stored', s.urls.keyOf('assets', icon.id)]);
    expect((await s.blobs.db.blobs.get(icon.id))?.pinned).toBe(0);
    expect(s.urls.store.objects.get(`${FAKE_OBJECTS_ORIGIN}/o/${row.storageKey}`)?.mime).toBe('image/png');
    await expect(s.service.upload(row)).resolves.toBe(false);
  });

  it('an icon removed while the upload waits for its URL stays removed and loses its bytes', async () => {
    const s = setup();
    const icon = await newIcon(s);
    let removal: Promise<unknown> | undefined;
    s.urls.onCall = () => {
      removal = removeIcon(s.engine, icon.id);
    };
    await expect(s.service.upload(icon)).resolves.toBe(false);
    await removal;
    const row = (await s.engine.ctx.assets.get(icon.id))!;
    expect(row.deletedAt).toBeTruthy();
    expect(row.status).toBe('uploading');
    expect(row.storageKey).toBeNull();
    expect(await s.blobs.db.blobs.get(icon.id)).toBeUndefined();
  });

  it('a failed PUT puts the row back to "local" and raises', async () => {
    const s = setup();
    const icon = await newIcon(s);
    s.urls.store.failNext(500);
    await expect(s.service.upload(icon)).rejects.toThrow('asset upload failed: 500');
    expect((await s.engine.ctx.assets.get(icon.id))!.status).toBe('local');
    expect((await s.blobs.db.blobs.get(icon.id))?.pinned).toBe(1);
  });

  it('without staged bytes nothing changes', async () => {
    const s = setup();
    const row = makeAsset('icon-1');
    await s.engine.ctx.assets.put(row);
    await expect(s.service.upload(row)).resolves.toBe(false);
    expect((await s.engine.ctx.assets.get('icon-1'))!.status).toBe('local');
    expect(s.urls.calls).toEqual([]);
  });

  it('uploadPending uploads every live icon not yet stored, one after another, ignoring failures', async () => {
    const s = setup();
    const first = await newIcon(s, 'p1');
    const second = await newIcon(s, 'p2');
    const removed = await newIcon(s, 'p3');
    await removeIcon(s.engine, removed.id);
    await s.engine.ctx.assets.put(makeAsset('stored-icon', { status: 'stored', storageKey: 'k' }));
    s.urls.failNext(500);
    const order: string[] = [];
    s.urls.onCall = (call) => void order.push(call.id);

    await expect(s.service.uploadPending()).resolves.toBeUndefined();

    expect(order).toEqual([first.id, second.id].sort());
    const statuses = await Promise.all(
      [first, second].map(async (icon) => (await s.engine.ctx.assets.get(icon.id))!.status),
    );
    expect(statuses.sort()).toEqual(['local', 'stored']);
  });
});

describe('AssetService.getBlob', () => {
  it("downloads a stored icon once, typed with the row's type, then reads the cache", async () => {
    const download = vi.fn(async () => new TextEncoder().encode('<svg/>'));
    const s = setup({ download });
    const row = makeAsset('icon-1', {
      status: 'stored',
      storageKey: 'assets/icon-1/full',
      mime: 'image/svg+xml',
    });
    s.urls.store.objects.set(`${FAKE_OBJECTS_ORIGIN}/o/assets/icon-1/full`, {
      bytes: new Uint8Array(),
      mime: '',
    });
    const bytes = await s.service.getBlob(row);
    expect([bytes?.type, await textOf(bytes)]).toEqual(['image/svg+xml', '<svg/>']);
    await s.service.getBlob(row);
    expect(download).toHaveBeenCalledTimes(1);
    expect((await s.blobs.db.blobs.get('icon-1'))?.pinned).toBe(0);
  });

  it('answers nothing for an icon not yet stored, and raises a failed fetch', async () => {
    const s = setup();
    await expect(s.service.getBlob(makeAsset('icon-1'))).resolves.toBeUndefined();
    expect(s.urls.calls).toEqual([]);
    s.urls.store.objects.set(`${FAKE_OBJECTS_ORIGIN}/o/assets/icon-2/full`, {
      bytes: new Uint8Array(),
      mime: '',
    });
    s.urls.store.failNext(404);
    await expect(
      s.service.getBlob(makeAsset('icon-2', { status: 'stored', storageKey: 'k' })),
    ).rejects.toThrow('asset download failed: 404');
  });
});
