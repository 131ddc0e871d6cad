import { BUILD_ID, SyncEngine, createItem, updateItem, type AppEngine } from '@core';
import { makeItem, makeProject, useTestEngines } from '@core/testing';
import { describe, expect, it } from 'vitest';
import { useLocalService, type TestSession } from './testing/localService';
import { HttpSyncTransport } from './transport/httpSyncTransport';
import { SyncHttpError } from './transport/syncHttpError';

const service = useLocalService();
const makeEngine = useTestEngines();
let counter = 0;

async function account(name: string): Promise<TestSession> {
  const email = `${name}${++counter}.${Date.now()}@example.test`;
  await service.createUser(email);
  return service.mintSession(email);
}

/** A fetch that carries the session's desktop token and, on writes, its CSRF token. */
function sessionFetch(session: TestSession) {
  return (input: RequestInfo | URL, init?: RequestInit) => {
    const headers = new Headers(init?.headers);
    headers.set('Authorization', 'QuomaSession ' + session.token);
    if (init?.method !== undefined && init.method !== 'GET') headers.set('x-csrf-token', session.csrfToken);
    return fetch(input, { ...init, headers, credentials: 'omit' });
  };
}

async function callAs<T>(session: TestSession, method: string, path: string, body?: unknown): Promise<T> {
  const response = await sessionFetch(session)(service.url + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${path} answered ${response.status}`);
  return (await response.json()) as T;
}

function syncOf(engine: AppEngine, session: TestSession, scopeId: string): SyncEngine {
  const transport = new HttpSyncTransport({
    baseUrl: service.url,
    fetch: sessionFetch(session),
    getCsrfToken: () => session.csrfToken,
    scopeId,
    clientBuild: BUILD_ID,
  });
  return new SyncEngine(engine.ctx, transport);
}

interface Link {
  link: { token: string };
}

describe('a list shared by two accounts', () => {
  it('moves out of the personal database, carries both members’ changes and refuses a guest’s push', async () => {
    const anna = await account('anna');
    const boris = await account('boris');
    const gleb = await account('gleb');

    const annaHome = makeEngine();
    await annaHome.ctx.projects.put(makeProject('trip', { name: 'Trip' }));
    await annaHome.ctx.items.put(makeItem('tickets', { projectId: 'trip', title: 'Tickets' }));
    await syncOf(annaHome, anna, anna.workspaceId).sync();

    const { workspace } = await callAs<{ workspace: { id: string; kind: string } }>(
      anna,
      'POST',
      '/auth/workspaces',
      {
        kind: 'shared',
        name: 'Trip',
        sourceWorkspaceId: anna.workspaceId,
        shareRootTable: 'projects',
        shareRootId: 'trip',
      },
    );
    expect(workspace.kind).toBe('shared');

    // The moved rows leave Anna's personal database at its next sync.
    await syncOf(annaHome, anna, anna.workspaceId).sync();
    expect(await annaHome.ctx.projects.get('trip')).toBeUndefined();
    expect(await annaHome.ctx.items.get('tickets')).toBeUndefined();

    const { link } = await callAs<Link>(anna, 'POST', `/auth/workspaces/${workspace.id}/invite-link`, {
      role: 'member',
    });
    const joined = await callAs<{ loggedIn: boolean; workspace: { id: string } }>(
      boris,
      'POST',
      '/auth/join',
      {
        token: link.token,
      },
    );
    expect(joined.workspace.id).toBe(workspace.id);

    const annaShared = makeEngine();
    const borisShared = makeEngine();
    await syncOf(annaShared, anna, workspace.id).sync();
    await syncOf(borisShared, boris, workspace.id).sync();
    expect((await borisShared.ctx.items.get('tickets'))?.title).toBe('Tickets');

    const hotel = await createItem(borisShared, { title: 'Hotel', projectId: 'trip' });
    await syncOf(borisShared, boris, workspace.id).sync();
    await syncOf(annaShared, anna, workspace.id).sync();
    expect((await annaShared.ctx.items.get(hotel.id))?.title).toBe('Hotel');

    await updateItem(annaShared, hotel.id, { assigneeId: boris.userId, assignedById: anna.userId });
    await syncOf(annaShared, anna, workspace.id).sync();
    await syncOf(borisShared, boris, workspace.id).sync();
    expect((await borisShared.ctx.items.get(hotel.id))?.assigneeId).toBe(boris.userId);
    const inbox = await callAs<{ items: { payload?: { url?: string } }[] }>(
      boris,
      'GET',
      '/auth/notifications/inbox?limit=20',
    );
    expect(inbox.items.map((notice) => notice.payload?.url)).toEqual([
      `/shared/${encodeURIComponent(workspace.id)}/item/${hotel.id}`,
    ]);

    const guestLink = await callAs<Link>(anna, 'POST', `/auth/workspaces/${workspace.id}/invite-link`, {
      role: 'guest',
    });
    await callAs(gleb, 'POST', '/auth/join', { token: guestLink.link.token });
    const glebShared = makeEngine();
    await syncOf(glebShared, gleb, workspace.id).sync();
    await createItem(glebShared, { title: 'Sneaked in', projectId: 'trip' });
    await expect(syncOf(glebShared, gleb, workspace.id).sync()).rejects.toBeInstanceOf(SyncHttpError);
    const feed = await service.feed(workspace.id);
    expect(
      feed.rows
        .filter((row) => row.table === 'items')
        .map((row) => row.id)
        .sort(),
    ).toEqual([hotel.id, 'tickets'].sort());
  });
});
