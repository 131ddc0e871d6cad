import {
  AttachmentService,
  BlobCache,
  createAttachment,
  deleteAttachment,
  fileChecksum,
  type AppEngine,
} from '@core';
import { createFakeClock, uniqueDatabaseName, useTestEngines } from '@core/testing';
import { afterEach, describe, expect, it } from 'vitest';
import { ref, shallowRef } from 'vue';
import { FetchEventSource } from '../driver/changeStream';
import { createSyncStatus } from '../driver/syncStatus';
import { ownTransport, syncEnabled, useSyncDriver } from '../driver/syncDriver';
import type { Session } from '../session/session';
import { signedInDevice } from '../testing/signedInDevice';
import { useLocalService } from '../testing/localService';
import { HttpAttachmentTransport } from '../transport/fileUrlTransports';
import type { UploadState } from './attachmentUploads';
import { useUploadDriver } from './uploadDriver';

const service = useLocalService();
const makeEngine = useTestEngines();
const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
});
let counter = 0;

const leadAtOnce = (callback: () => void) => {
  callback();
  return () => undefined;
};

function attachmentService(session: Session, engine: AppEngine): AttachmentService {
  return new AttachmentService({
    attachments: engine.ctx.attachments,
    blobs: new BlobCache({ dbName: uniqueDatabaseName('blobs') }),
    transport: new HttpAttachmentTransport({
      baseUrl: service.url,
      fetch: session.sessionFetch,
      getCsrfToken: () => session.getCsrfToken(),
      csrfHeader: session.getCsrfHeader(),
    }),
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
    fetch: (input, init) => fetch(input, init),
  });
}

async function device(email: string, syncDebounceMs: number) {
  const { session, storage, pageKey } = await signedInDevice(service, email);
  const engine = makeEngine({ clock: createFakeClock(Date.now()) });
  const files = attachmentService(session, engine);
  const syncOn = ref(true);
  const uploadsOn = ref(true);
  const status = createSyncStatus();
  const sync = useSyncDriver({
    session,
    engine,
    makeTransport: (s) => ownTransport(s, s.state.workspaceId),
    enabled: () => syncOn.value && syncEnabled(session, pageKey),
    requestLeadership: leadAtOnce,
    channel: null,
    status,
    storage,
    makeEventSource: (url) => new FetchEventSource(url, session.sessionFetch),
    mountedScopeIds: () => [],
    reminderScopeIds: shallowRef([]),
    purgeRevokedScopes: async () => [],
    debounceMs: syncDebounceMs,
  });
  const history: string[] = [];
  const entries = new Map<string, UploadState>();
  const uploads = useUploadDriver({
    engine,
    session,
    service: files,
    transfers: {
      set: (id, _kind, state) => {
        entries.set(id, state);
        history.push(state);
      },
      clear: (id) => {
        entries.delete(id);
        history.push('cleared');
      },
    },
    enabled: () => uploadsOn.value && syncEnabled(session, pageKey),
    requestLeadership: leadAtOnce,
    channel: null,
    debounceMs: 100,
    console: { warn: () => undefined, error: () => undefined },
  });
  stops.push(sync, uploads);
  return { session, engine, files, syncOn, uploadsOn, status, sync, history, entries };
}

async function newStagedAttachment(d: Awaited<ReturnType<typeof device>>, text: string) {
  const bytes = new Blob([text], { type: 'text/plain' });
  const id = d.engine.ctx.ids.next();
  await d.files.stageLocal(id, bytes);
  return createAttachment(d.engine, {
    id,
    filename: `${text}.txt`,
    mime: 'text/plain',
    size: bytes.size,
    checksum: await fileChecksum(bytes),
    itemId: null,
  });
}

describe('the upload driver through the service', () => {
  it('waits as queued until sync delivered the record, then stores the bytes the other device downloads', async () => {
    const email = `uploads${++counter}.${Date.now()}@example.test`;
    const a = await device(email, 3_000);
    await expect.poll(() => a.status.phase, { timeout: 10_000 }).toBe('idle');
    const row = await newStagedAttachment(a, 'first file');

    await expect.poll(() => a.history.includes('queued'), { timeout: 10_000 }).toBe(true);
    await expect
      .poll(async () => (await a.engine.ctx.attachments.get(row.id))?.status, { timeout: 20_000 })
      .toBe('stored');
    // The driver lets go of its entry just after the stored status is written.
    await expect.poll(() => a.entries.has(row.id), { timeout: 10_000 }).toBe(false);
    expect(await a.sync.finishPendingSync(10_000)).toBe(true);

    const b = await device(email, 200);
    await expect
      .poll(async () => (await b.engine.ctx.attachments.get(row.id))?.status, { timeout: 10_000 })
      .toBe('stored');
    const pulled = (await b.engine.ctx.attachments.get(row.id))!;
    const bytes = await b.files.getBlob(pulled);
    expect(bytes).toBeDefined();
    expect(await fileChecksum(bytes!)).toBe(row.checksum);
  });

  it('tombstones an attachment deleted on the other device before its bytes went up', async () => {
    const email = `uploads${++counter}.${Date.now()}@example.test`;
    const a = await device(email, 200);
    a.uploadsOn.value = false;
    await expect.poll(() => a.status.phase, { timeout: 10_000 }).toBe('idle');
    const row = await newStagedAttachment(a, 'doomed');
    expect(await a.sync.finishPendingSync(10_000)).toBe(true);
    a.syncOn.value = false;

    const b = await device(email, 200);
    await expect.poll(async () => b.engine.ctx.attachments.get(row.id), { timeout: 10_000 }).toBeDefined();
    await deleteAttachment(b.engine, row.id);
    expect(await b.sync.finishPendingSync(10_000)).toBe(true);

    a.uploadsOn.value = true;
    await expect
      .poll(async () => (await a.engine.ctx.attachments.get(row.id))?.deletedAt, { timeout: 10_000 })
      .toEqual(expect.any(String));
    expect(await a.files.hasStaged(row.id, 'full')).toBe(false);
    expect(a.entries.has(row.id)).toBe(false);
  });
});
