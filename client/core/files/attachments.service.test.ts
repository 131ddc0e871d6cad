import { HttpAttachmentTransport, HttpSyncTransport, SyncHttpError } from '@sync';
import { afterEach, describe, expect, it } from 'vitest';
import { closeScopeEngine } from '../accounts/scopeEngines';
import type { AttachmentVariant, UploadTarget } from '../ports/fileUrls';
import { installAccountPort, noAccountPort } from '../ports/account';
import { BUILD_ID } from '../platform/constants';
import { SyncEngine } from '../sync/syncEngine';
import { useTestEngines, type TestEngine } from '../testing/fixtures/engines';
import { makeAttachment, textOf, useBlobCaches } from '../testing/fixtures/files';
import { makeItem } from '../testing/fixtures/rows';
import { useLocalService, type TestSession } from '../../sync/testing/localService';
import { attachFile } from './attachFile';
import { AttachmentService } from './attachmentService';
import { fileChecksum } from './fileUtils';
import { resetFileServices, scopeAttachmentService } from './services';

const service = useLocalService();
const makeEngine = useTestEngines();
const makeCache = useBlobCaches();
let counter = 0;

afterEach(() => {
  installAccountPort(noAccountPort());
  resetFileServices();
});

function sessionFetch(session: TestSession) {
  return (input: RequestInfo | URL, init?: RequestInit) => {
    const headers = new Headers(init?.headers);
    headers.set('Authorization', 'QuomaSession ' + session.token);
    return fetch(input, { ...init, headers, credentials: 'omit' });
  };
}

function clientOptions(session: TestSession) {
  return { baseUrl: service.url, fetch: sessionFetch(session), getCsrfToken: () => session.csrfToken };
}

function syncOf(engine: TestEngine, session: TestSession): SyncEngine {
  const transport = new HttpSyncTransport({
    ...clientOptions(session),
    scopeId: session.workspaceId,
    clientBuild: BUILD_ID,
  });
  return new SyncEngine(engine.ctx, transport);
}

/** A device: its engine, and an attachment service over the fetch path recording the keys answered. */
function device(session: TestSession) {
  const engine = makeEngine();
  const urls = new HttpAttachmentTransport(clientOptions(session));
  const answered = new Map<AttachmentVariant, string>();
  const files = new AttachmentService({
    attachments: engine.ctx.attachments,
    blobs: makeCache(),
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
    transport: {
      async uploadUrl(id, options): Promise<UploadTarget> {
        const target = await urls.uploadUrl(id, options);
        answered.set(options.variant ?? 'full', target.key);
        return target;
      },
      downloadUrl: (id, options) => urls.downloadUrl(id, options),
    },
  });
  return { engine, files, answered };
}

async function twoDevicesOfOneUser(): Promise<[TestSession, TestSession]> {
  const email = `files${++counter}.${Date.now()}@example.test`;
  await service.createUser(email);
  return [await service.mintSession(email), await service.mintSession(email)];
}

describe('attachments through the service', () => {
  it('uploads after the push, reads "stored", and a second device downloads the same bytes', async () => {
    const [first, second] = await twoDevicesOfOneUser();
    const sender = device(first);
    sender.engine.clock.set(new Date());
    await sender.engine.ctx.items.put(makeItem('item-1', { updatedAt: new Date().toISOString() }));
    const file = new File(['full bytes of a photo'], 'photo.jpg', { type: 'image/jpeg' });
    const { attachment } = await attachFile(sender.engine, sender.files, file, { itemId: 'item-1' });
    await sender.files.stageLocal(attachment.id, new Blob(['small'], { type: 'image/jpeg' }), 'thumb');

    const early = await sender.files.upload(attachment).catch((error: unknown) => error);
    expect(early).toBeInstanceOf(SyncHttpError);
    expect(early).toMatchObject({ status: 404 });
    expect((await sender.engine.ctx.attachments.get(attachment.id))?.status).toBe('local');

    await syncOf(sender.engine, first).sync();
    const local = (await sender.engine.ctx.attachments.get(attachment.id))!;
    await expect(sender.files.upload(local)).resolves.toBe(true);
    const stored = (await sender.engine.ctx.attachments.get(attachment.id))!;
    expect(stored).toMatchObject({
      status: 'stored',
      storageKey: sender.answered.get('full'),
      thumbKey: sender.answered.get('thumb'),
    });
    expect(stored.storageKey).toBeTruthy();
    await syncOf(sender.engine, first).sync();

    const receiver = device(second);
    await syncOf(receiver.engine, second).sync();
    const pulled = (await receiver.engine.ctx.attachments.get(attachment.id))!;
    expect(pulled.status).toBe('stored');
    const full = await receiver.files.getBlob(pulled);
    expect(await fileChecksum(full!)).toBe(pulled.checksum);
    expect(await textOf(await receiver.files.getBlob(pulled, 'thumb'))).toBe('small');
    expect(await receiver.files.hasStaged(attachment.id, 'full')).toBe(true);
  });

  it('the scope instance of a workspace the user does not belong to gets 403 unchanged', async () => {
    const [session] = await twoDevicesOfOneUser();
    const stranger = await service.createUser(`stranger${++counter}.${Date.now()}@example.test`);
    installAccountPort({
      ...noAccountPort(),
      fileUrlClients: {
        attachments: (scopeId) => new HttpAttachmentTransport({ ...clientOptions(session), scopeId }),
        assets: () => noAccountPort().fileUrlClients.assets(),
      },
    });
    try {
      const files = scopeAttachmentService(stranger.workspaceId);
      const row = makeAttachment('att-1', { status: 'stored', storageKey: 'k' });
      const refused = await files.getBlob(row).catch((error: unknown) => error);
      expect(refused).toBeInstanceOf(SyncHttpError);
      expect(refused).toMatchObject({ status: 403 });
    } finally {
      closeScopeEngine(stranger.workspaceId);
    }
  });
});
