import { BUILD_ID, SyncEngine } from '@core';
import { createMemoryStorage, makeProject, useTestEngines } from '@core/testing';
import { describe, expect, it } from 'vitest';
import { useLocalService, type TestSession } from '../testing/localService';
import { HttpSyncTransport } from '../transport/httpSyncTransport';
import { createSession, type Session } from './session';

const service = useLocalService();
const makeEngine = useTestEngines();
let counter = 0;

/** A page's session signed in as a new account through its desktop token. */
async function signedIn(name: string): Promise<{ session: Session; account: TestSession }> {
  const email = `${name}${++counter}.${Date.now()}@example.test`;
  await service.createUser(email, name);
  const account = await service.mintSession(email);
  const session = createSession({
    apiBase: service.url,
    storage: createMemoryStorage(),
    retry: null,
    fetch: (input, init) => {
      const headers = new Headers(init?.headers);
      headers.set('Authorization', 'QuomaSession ' + account.token);
      return fetch(input, { ...init, headers, credentials: 'omit' });
    },
  });
  await session.refresh();
  expect(session.state.status).toBe('authenticated');
  return { session, account };
}

/** Puts a project into the account's own workspace on the service. */
async function ownProject(session: Session, account: TestSession, id: string) {
  const engine = makeEngine();
  await engine.ctx.projects.put(makeProject(id, { name: 'Trip' }));
  const transport = new HttpSyncTransport({
    baseUrl: service.url,
    fetch: session.sessionFetch,
    getCsrfToken: () => account.csrfToken,
    scopeId: account.workspaceId,
    clientBuild: BUILD_ID,
  });
  await new SyncEngine(engine.ctx, transport).sync();
}

describe('the workspace calls against the local service', () => {
  it('share, invite by link and by e-mail, join, change a role, remove, leave and delete', async () => {
    const anna = await signedIn('anna');
    const boris = await signedIn('boris');
    await ownProject(anna.session, anna.account, 'trip-root');

    const shared = await anna.session.createWorkspace({
      kind: 'shared',
      name: 'Trip',
      sourceWorkspaceId: anna.account.workspaceId,
      shareRootTable: 'projects',
      shareRootId: 'trip-root',
    });
    expect(shared).toMatchObject({ kind: 'shared', name: 'Trip', role: 'owner' });
    const id = shared!.id;
    expect(anna.session.state.workspaces.map((workspace) => workspace.id)).toContain(id);

    expect(await anna.session.fetchInviteLink(id)).toBeNull();
    const link = await anna.session.createInviteLink(id, 'member', { expiresInHours: 24, maxUses: 5 });
    expect(link).toMatchObject({ role: 'member', maxUses: 5, usedCount: 0 });
    expect(link!.expiresAt).not.toBeNull();
    expect(await anna.session.fetchInviteLink(id)).toMatchObject({ token: link!.token });

    const joined = await boris.session.joinWorkspace(link!.token);
    expect(joined).toMatchObject({ id, kind: 'shared', role: 'member' });
    expect(boris.session.state.workspaces.map((workspace) => workspace.id)).toContain(id);
    expect(await boris.session.joinWorkspace('no-such-token')).toBeNull();

    const members = await anna.session.listWorkspaceMembers(id);
    expect(members?.map((member) => [member.userId, member.role])).toEqual(
      expect.arrayContaining([
        [anna.account.userId, 'owner'],
        [boris.account.userId, 'member'],
      ]),
    );
    // A member may read the members but not change them.
    expect(await boris.session.listWorkspaceMembers(id)).toHaveLength(2);
    expect(await boris.session.updateWorkspaceMemberRole(id, anna.account.userId, 'guest')).toBeNull();
    expect(await boris.session.listWorkspaceInvites(id)).toBeNull();

    expect(await anna.session.updateWorkspaceMemberRole(id, boris.account.userId, 'guest')).toMatchObject({
      userId: boris.account.userId,
      role: 'guest',
    });

    const invite = await anna.session.createWorkspaceInvite(id, 'gleb@example.test', 'admin');
    expect(invite).toMatchObject({ email: 'gleb@example.test', role: 'admin', status: 'pending' });
    expect((await anna.session.listWorkspaceInvites(id))?.map((entry) => entry.id)).toContain(invite!.id);
    expect(await anna.session.revokeWorkspaceInvite(id, invite!.id)).toBe(true);
    expect(
      (await anna.session.listWorkspaceInvites(id))?.find((entry) => entry.id === invite!.id)?.status,
    ).toBe('revoked');

    expect(await anna.session.revokeInviteLink(id)).toBe(true);
    expect(await anna.session.fetchInviteLink(id)).toBeNull();

    expect(await boris.session.leaveWorkspace(id)).toBe(true);
    expect(boris.session.state.workspaces.map((workspace) => workspace.id)).not.toContain(id);

    expect(await anna.session.deleteWorkspace(id, 'trip')).toMatchObject({ ok: false });
    const deleted = await anna.session.deleteWorkspace(id, ' Trip ');
    expect(deleted.ok).toBe(true);
    expect(anna.session.state.workspaces.map((workspace) => workspace.id)).not.toContain(id);
    expect((await anna.session.listDeletedWorkspaces()).map((workspace) => workspace.id)).toContain(id);
    expect(await anna.session.restoreWorkspace(id)).toBe(true);
    expect(anna.session.state.workspaces.map((workspace) => workspace.id)).toContain(id);
  });
});
