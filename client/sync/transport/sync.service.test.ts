import { makeArea, makeItem, makeProject, useTestEngines } from '@core/testing';
import { BUILD_ID, SyncEngine, type JsonValue, type SyncChange } from '@core';
import { describe, expect, it } from 'vitest';
import { useLocalService, type TestSession } from '../testing/localService';
import { HttpAttachmentTransport } from './fileUrlTransports';
import { HttpSyncTransport } from './httpSyncTransport';
import { SyncHttpError } from './syncHttpError';

const service = useLocalService();
let counter = 0;
const makeEngine = useTestEngines();

/** A fetch that carries one minted desktop session, as the token holder would. */
function sessionFetch(session: TestSession) {
  return (input: RequestInfo | URL, init?: RequestInit) => {
    const headers = new Headers(init?.headers);
    headers.set('Authorization', 'QuomaSession ' + session.token);
    return fetch(input, { ...init, headers, credentials: 'omit' });
  };
}

function transportFor(session: TestSession, clientBuild = BUILD_ID) {
  return new HttpSyncTransport({
    baseUrl: service.url,
    fetch: sessionFetch(session),
    getCsrfToken: () => session.csrfToken,
    scopeId: session.workspaceId,
    clientBuild,
  });
}

async function twoSessionsOfOneUser(): Promise<[TestSession, TestSession]> {
  const email = `sync${++counter}.${Date.now()}@example.test`;
  await service.createUser(email);
  return [await service.mintSession(email), await service.mintSession(email)];
}

describe('sync through the service', () => {
  it('a second device of the same user receives the pushed rows equal', async () => {
    const [first, second] = await twoSessionsOfOneUser();
    const sender = makeEngine();
    const receiver = makeEngine();
    const rows = {
      areas: [makeArea('area-1')],
      projects: [makeProject('project-1', { areaId: 'area-1' })],
      items: [makeItem('item-1', { projectId: 'project-1', title: 'Задача один' }), makeItem('item-2')],
    };
    await sender.ctx.areas.put(rows.areas[0]!);
    await sender.ctx.projects.put(rows.projects[0]!);
    for (const item of rows.items) await sender.ctx.items.put(item);

    const pushed = await new SyncEngine(sender.ctx, transportFor(first)).sync();
    expect(pushed.pushed).toBe(4);
    await new SyncEngine(receiver.ctx, transportFor(second)).sync();

    for (const id of ['item-1', 'item-2']) {
      expect(await receiver.ctx.items.get(id)).toEqual(await sender.ctx.items.get(id));
    }
    expect(await receiver.ctx.projects.get('project-1')).toEqual(await sender.ctx.projects.get('project-1'));
    expect(await receiver.ctx.areas.get('area-1')).toEqual(await sender.ctx.areas.get('area-1'));
  });

  it('a minimum build above ours answers 426', async () => {
    const [session] = await twoSessionsOfOneUser();
    await service.setMinimumBuild('2099.01.01-0000000');
    try {
      await expect(transportFor(session).pull(0, 0)).rejects.toEqual(
        new SyncHttpError(426, 'sync pull failed: 426'),
      );
      await expect(transportFor(session).push({ changes: [] })).rejects.toMatchObject({ status: 426 });
    } finally {
      await service.setMinimumBuild('');
    }
  });

  it('upload URLs: 404 before the row is pushed, 409 "attachment is deleted" after its deletion', async () => {
    const [session] = await twoSessionsOfOneUser();
    const files = new HttpAttachmentTransport({
      baseUrl: service.url,
      fetch: sessionFetch(session),
      getCsrfToken: () => session.csrfToken,
    });
    await expect(files.uploadUrl('att-1', { size: 3 })).rejects.toMatchObject({ status: 404 });

    const now = new Date().toISOString();
    const row = {
      id: 'att-1',
      itemId: null,
      commentId: null,
      filename: 'a.png',
      mime: 'image/png',
      size: 3,
      checksum: 'abc',
      storageKey: null,
      thumbKey: null,
      status: 'local',
      createdAt: now,
      updatedAt: now,
      _fieldTimes: {},
    };
    const sync = transportFor(session);
    const change = (data: Record<string, unknown>): SyncChange => ({
      table: 'attachments',
      id: 'att-1',
      data: data as JsonValue,
      updatedAt: data.updatedAt as string,
    });
    await sync.push({ changes: [change(row)] });
    const target = await files.uploadUrl('att-1', { size: 3 });
    expect(target.url.startsWith(service.objectsUrl)).toBe(true);

    const later = new Date(Date.now() + 1000).toISOString();
    await sync.push({
      changes: [change({ ...row, deletedAt: later, updatedAt: later, _fieldTimes: { deletedAt: later } })],
    });
    const refused = await files.uploadUrl('att-1', { size: 3 }).catch((error: unknown) => error);
    expect(refused).toBeInstanceOf(SyncHttpError);
    expect((refused as SyncHttpError).status).toBe(409);
    expect((refused as SyncHttpError).message.toLowerCase().endsWith('attachment is deleted')).toBe(true);
  });
});
