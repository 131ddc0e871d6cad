import { createMemoryStorage } from '@core/testing';
import { describe, expect, it } from 'vitest';
import { createWorkMountStore } from '../prefs/workMounts';
import { createSession } from '../session/session';
import type { Workspace } from '../session/sessionState';
import { createFakeFetch, json } from '../testing/fakeFetch';
import { mountedScopeIds, useMountedScopes, writableScopes } from './scopes';

const own: Workspace = { id: 'w-own', name: 'Mine', kind: 'personal', role: 'owner' };
const team: Workspace = { id: 'w-team', name: 'Team', kind: 'shared', role: 'member' };
const guestList: Workspace = { id: 'w-guest', name: 'Guest', kind: 'shared', role: 'guest' };
const sharedOut: Workspace = {
  id: 'w-out',
  name: 'Shared out',
  kind: 'shared',
  role: 'owner',
  sourceWorkspaceId: 'w-own',
};
const acme: Workspace = { id: 'w-acme', name: 'Acme', kind: 'company', role: 'admin' };
const globex: Workspace = { id: 'w-globex', name: 'Globex', kind: 'company', role: 'member' };
const otherPersonal: Workspace = { id: 'w-p2', name: 'Other', kind: 'personal', role: 'owner' };

describe('mountedScopeIds', () => {
  const all = [own, team, acme, guestList, globex, otherPersonal, sharedOut];
  it.each([
    ['shared ones only without mounts', all, 'w-own', undefined, ['w-team', 'w-guest', 'w-out']],
    [
      'mounted companies in list order',
      all,
      'w-own',
      ['w-globex', 'w-acme'],
      ['w-team', 'w-acme', 'w-guest', 'w-globex', 'w-out'],
    ],
    ['never the own workspace', [team, acme], 'w-team', ['w-acme'], ['w-acme']],
    ['an active company workspace is not mounted beside itself', [own, acme], 'w-acme', ['w-acme'], []],
    ['mount ids of unlisted workspaces are ignored', [own, team], 'w-own', ['w-acme'], ['w-team']],
    ['no active workspace', [team, acme], null, [], ['w-team']],
    ['an empty list', [], 'w-own', ['w-acme'], []],
  ])('%s', (_name, workspaces, workspaceId, mounts, expected) => {
    expect(mountedScopeIds(workspaces, workspaceId, mounts)).toEqual(expected);
  });
});

describe('writableScopes', () => {
  it('keeps every role but guest, in order', () => {
    expect(writableScopes([guestList, team, sharedOut, guestList, acme]).map((w) => w.id)).toEqual([
      'w-team',
      'w-out',
      'w-acme',
    ]);
    expect(writableScopes([])).toEqual([]);
  });
});

describe('useMountedScopes', () => {
  function harness() {
    const wire = createFakeFetch();
    const storage = createMemoryStorage();
    const workMounts = createWorkMountStore(() => storage);
    const session = createSession({
      apiBase: 'https://api.example.test',
      fetch: wire.fetch,
      storage,
      workMounts,
      retry: null,
    });
    const signIn = async (answer: Record<string, unknown>) => {
      wire.answer(json({ loggedIn: true, csrfToken: 'csrf', ...answer }));
      await session.refresh();
    };
    return { session, workMounts, signIn };
  }

  it('follows the session list, the active workspace and the work mounts', async () => {
    const { session, workMounts, signIn } = harness();
    const mounted = useMountedScopes({ session, workMounts });
    expect(mounted.ids.value).toEqual([]);

    await signIn({
      userId: 'u1',
      workspaceId: 'w-own',
      workspaces: [own, team, acme, sharedOut],
      workMountIds: [],
    });
    expect(mounted.ids.value).toEqual(['w-team', 'w-out']);
    expect(mounted.scopes.value.map((w) => w.name)).toEqual(['Team', 'Shared out']);
    expect(mounted.aggregateIds.value).toEqual(['w-team']);

    workMounts.setWorkMount('u1', 'w-acme', true);
    expect(mounted.ids.value).toEqual(['w-team', 'w-acme', 'w-out']);
    expect(mounted.aggregateIds.value).toEqual(['w-team', 'w-acme']);

    // Switching to the team workspace: the list shared out of the personal one now aggregates.
    await signIn({ userId: 'u1', workspaceId: 'w-team', workspaces: [own, team, acme, sharedOut] });
    expect(mounted.ids.value).toEqual(['w-acme', 'w-out']);
    expect(mounted.aggregateIds.value).toEqual(['w-acme', 'w-out']);
  });

  it('reads the mounts of the user who signs in', async () => {
    const { session, workMounts, signIn } = harness();
    workMounts.replaceWorkMounts('u2', ['w-globex']);
    const mounted = useMountedScopes({ session, workMounts });
    await signIn({
      userId: 'u1',
      workspaceId: 'w-own',
      workspaces: [own, acme, globex],
      workMountIds: ['w-acme'],
    });
    expect(mounted.ids.value).toEqual(['w-acme']);

    await signIn({ userId: 'u2', workspaceId: 'w-p2', workspaces: [otherPersonal, acme, globex] });
    expect(mounted.ids.value).toEqual(['w-globex']);

    session.forceAnonymous();
    expect(mounted.ids.value).toEqual([]);
  });
});
