import { HttpAssetTransport, HttpAttachmentTransport } from '@sync';
import { Dexie } from 'dexie';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeScopeEngine, engineForScope } from '../accounts/scopeEngines';
import { setCurrentAccountKey } from '../accounts/accountKeys';
import { blobDbNameFor, BlobDatabase } from '../db/blobDatabase';
import { setEngine } from '../engine/engine';
import { initPlatform } from '../platform/index';
import { installAccountPort, NO_ACCOUNT_SERVICE, noAccountPort } from '../ports/account';
import { installFakeAccountPort, type FakeAccountPort } from '../testing/fakeAccountPort';
import { createFakeHost } from '../testing/fakeHost';
import { FAKE_OBJECTS_ORIGIN } from '../testing/fakeFileUrls';
import { createFakeObjectStore } from '../testing/fakeObjectStore';
import { createTestEngine, type TestEngine } from '../testing/fixtures/engines';
import { makeAttachment, textOf } from '../testing/fixtures/files';
import { makeItem } from '../testing/fixtures/rows';
import { quickAddDraftKey, resetQuickAddDraftState, saveQuickAddDraft } from './drafts';
import {
  forgetScopeAttachmentService,
  resetFileServices,
  scopeAttachmentService,
  scopeBlobDbName,
  useAssetService,
  useAttachmentService,
} from './services';

const store = createFakeObjectStore();
const host = createFakeHost({ objectStore: store });
const API = 'http://api.test';
let account: FakeAccountPort;
let engine: TestEngine;
const urlRequests: Array<{ url: string; scope: string | null }> = [];

beforeAll(async () => {
  await initPlatform({ bridge: host.bridge });
});

/** The session fetch of the API: answers file URLs of the object store and records each request. */
function apiFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const url = new URL(String(input));
  const scope = new Headers(init?.headers).get('x-scope');
  urlRequests.push({ url: url.pathname, scope });
  const [, , kind, id] = url.pathname.split('/');
  const variant = url.searchParams.get('variant') ?? 'full';
  const body = {
    url: `${FAKE_OBJECTS_ORIGIN}/o/${kind}/${scope ?? 'own'}/${id}/${variant}`,
    key: `${kind}/${id}`,
  };
  return Promise.resolve(Response.json(body));
}

beforeEach(() => {
  resetFileServices();
  resetQuickAddDraftState();
  urlRequests.length = 0;
  store.requests.length = 0;
  host.calls.length = 0;
  account = installFakeAccountPort();
  account.apiBase = API;
  account.fetch = apiFetch;
  const options = () => ({ baseUrl: API, fetch: account.port.sessionFetch, getCsrfToken: () => 'csrf' });
  installAccountPort({
    ...account.port,
    fileUrlClients: {
      attachments: (scopeId) => new HttpAttachmentTransport({ ...options(), scopeId: scopeId ?? null }),
      assets: () => new HttpAssetTransport(options()),
    },
  });
  setCurrentAccountKey('u:u1');
  engine = createTestEngine();
  setEngine(engine);
  vi.stubGlobal('fetch', store.fetch);
});

afterEach(async () => {
  vi.unstubAllGlobals();
  resetFileServices();
  installAccountPort(noAccountPort());
  closeScopeEngine('ws1');
  await engine.drop();
  await Promise.all(
    [blobDbNameFor('u:u1'), scopeBlobDbName('ws1'), 'corvane:w:ws1'].map((name) => Dexie.delete(name)),
  );
});

afterAll(() => setCurrentAccountKey('anon'));

function putObject(path: string, text: string) {
  store.objects.set(`${FAKE_OBJECTS_ORIGIN}/o/${path}`, { bytes: new TextEncoder().encode(text), mime: '' });
}

async function blobKeys(name: string): Promise<string[]> {
  const db = new BlobDatabase(name);
  try {
    return (await db.blobs.toCollection().primaryKeys()).sort();
  } finally {
    db.close();
  }
}

describe('the account instances', () => {
  it("are made once and move bytes through the host's transfers into the account's blob database", async () => {
    expect(useAttachmentService()).toBe(useAttachmentService());
    const row = makeAttachment('a1', { status: 'stored', storageKey: 'k', mime: 'application/pdf' });
    await engine.ctx.attachments.put(row);
    putObject('attachments/own/a1/full', '%PDF');
    const bytes = await useAttachmentService().getBlob(row);
    expect([bytes?.type, await textOf(bytes)]).toEqual(['application/pdf', '%PDF']);
    expect(host.callsOf('download_bytes')).toHaveLength(1);
    expect(urlRequests).toEqual([{ url: '/v1/attachments/a1/download-url', scope: null }]);
    expect(await blobKeys(blobDbNameFor('u:u1'))).toEqual(['a1']);
    expect(
      account.debug.some((entry) => entry.category === 'blob' && entry.message.startsWith('[put] ')),
    ).toBe(true);
  });

  it('read restored local files before the cache', async () => {
    await engine.ctx.db.localFiles.put({
      id: 'a1',
      buffer: new TextEncoder().encode('restored'),
      mime: 'image/png',
      checksum: 'c',
      size: 8,
    });
    expect(await useAttachmentService().hasStaged('a1', 'thumb')).toBe(true);
    expect(await textOf(await useAttachmentService().getCachedBlobById('a1'))).toBe('restored');
  });

  it('the asset instance uploads an icon through the host', async () => {
    const assets = useAssetService();
    await engine.ctx.assets.put({
      id: 'icon-1',
      kind: 'icon',
      projectId: 'p1',
      areaId: null,
      mime: 'image/png',
      size: 4,
      checksum: 'c',
      storageKey: null,
      status: 'local',
      createdAt: '2025-01-01T10:00:00.000Z',
      updatedAt: '2025-01-01T10:00:00.000Z',
    });
    await assets.stageLocal('icon-1', new Blob(['icon'], { type: 'image/png' }));
    await assets.uploadPending();
    expect((await engine.ctx.assets.get('icon-1'))?.status).toBe('stored');
    expect(host.callsOf('upload_bytes')).toHaveLength(1);
  });

  it('a refusal of the host\'s transfer passes through and the row is "local" again', async () => {
    const service = useAttachmentService();
    const row = makeAttachment('a1');
    await engine.ctx.attachments.put(row);
    await service.stageLocal('a1', new Blob(['full']));
    host.failNext('upload_bytes', 'transfer-too-large');
    await expect(service.upload(row)).rejects.toBe('transfer-too-large');
    expect((await engine.ctx.attachments.get('a1'))?.status).toBe('local');
    expect(await service.hasStaged('a1', 'full')).toBe(true);
  });

  it('without an account service an upload fails, the row is "local" again and the bytes stay', async () => {
    installAccountPort(noAccountPort());
    const service = useAttachmentService();
    const row = makeAttachment('a1');
    await engine.ctx.attachments.put(row);
    await service.stageLocal('a1', new Blob(['full']));
    await expect(service.upload(row)).rejects.toThrow(NO_ACCOUNT_SERVICE);
    expect((await engine.ctx.attachments.get('a1'))?.status).toBe('local');
    expect(await service.hasStaged('a1', 'full')).toBe(true);
  });

  it('the first staging waits for the scan of interrupted drafts', async () => {
    resetQuickAddDraftState('2026-01-01T00:00:00.000Z');
    const blobs = new BlobDatabase(blobDbNameFor('u:u1'));
    await blobs.blobs.put({ key: 'a1', buffer: new ArrayBuffer(3), size: 3, pinned: 1, lastAccess: 1 });
    blobs.close();
    await saveQuickAddDraft(engine, 'item-never-saved', {
      id: 'a1',
      filename: 'f',
      mime: 'image/png',
      size: 3,
      checksum: 'c',
    });
    await engine.ctx.items.put(makeItem('item-other'));

    await useAttachmentService().stageLocal('a1', new Blob(['fresh']));

    expect(await textOf(await useAttachmentService().getCachedBlobById('a1'))).toBe('fresh');
    expect(await engine.ctx.db.meta.get(quickAddDraftKey('a1'))).toBeUndefined();
  });
});

describe('the scope instance', () => {
  it("scopes its URL requests, fetches the bytes itself and keeps them in the workspace's blob database", async () => {
    const service = scopeAttachmentService('ws1');
    expect(scopeAttachmentService('ws1')).toBe(service);
    const scoped = engineForScope('ws1');
    const row = makeAttachment('a1', { status: 'stored', storageKey: 'k', thumbKey: 't' });
    await scoped.ctx.attachments.put(row);
    putObject('attachments/ws1/a1/thumb', 'thumb bytes');

    expect(await textOf(await service.getBlob(row, 'thumb'))).toBe('thumb bytes');

    expect(urlRequests).toEqual([{ url: '/v1/attachments/a1/download-url', scope: 'ws1' }]);
    expect(host.callsOf('download_bytes')).toEqual([]);
    expect(store.requests.map((request) => request.method)).toEqual(['GET']);
    expect(scopeBlobDbName('ws1')).toBe('corvane-blobs:w:ws1');
    expect(await blobKeys(scopeBlobDbName('ws1'))).toEqual(['a1#thumb']);
    const prefixed = account.debug.filter(
      (entry) => entry.category === 'blob' || entry.category === 'attachment',
    );
    expect(prefixed.length).toBeGreaterThan(0);
    expect(prefixed.every((entry) => /^\[ws1\] \[[a-z0-9]+\] /.test(entry.message))).toBe(true);
  });

  it("uploads with the page's own fetch and logs each step with the workspace id", async () => {
    const service = scopeAttachmentService('ws1');
    const scoped = engineForScope('ws1');
    const row = makeAttachment('a1');
    await scoped.ctx.attachments.put(row);
    await service.stageLocal('a1', new Blob(['full'], { type: 'image/png' }));
    await expect(service.upload(row)).resolves.toBe(true);
    expect(host.callsOf('upload_bytes')).toEqual([]);
    expect(store.requests).toEqual([
      { method: 'PUT', url: `${FAKE_OBJECTS_ORIGIN}/o/attachments/ws1/a1/full` },
    ]);
    expect(account.debug.map((entry) => entry.message)).toContain('[ws1] [metadata] marked stored');
  });

  it('a forgotten instance is made anew', () => {
    const first = scopeAttachmentService('ws1');
    forgetScopeAttachmentService('ws1');
    expect(scopeAttachmentService('ws1')).not.toBe(first);
  });
});
