import { createMemoryStorage } from '@core/testing';
import { describe, expect, it } from 'vitest';
import { createFakeFetch, json } from '../testing/fakeFetch';
import { createSession, type Session } from './session';

const BASE = 'https://api.example.test';

const signedInAnswer = (extra: Record<string, unknown> = {}) => ({
  loggedIn: true,
  userId: 'u1',
  workspaceId: 'w-team',
  workspaces: [{ id: 'w-team', name: 'Team', kind: 'company', role: 'owner' }],
  csrfToken: 'csrf-1',
  ...extra,
});

async function harness(options: { apiBase?: string; csrfToken?: string | null } = {}) {
  const wire = createFakeFetch();
  const session = createSession({
    apiBase: options.apiBase ?? BASE,
    fetch: wire.fetch,
    storage: createMemoryStorage(),
    retry: null,
  });
  if (options.apiBase !== '') {
    wire.answer(
      json(signedInAnswer({ csrfToken: options.csrfToken === undefined ? 'csrf-1' : options.csrfToken })),
    );
    await session.refresh();
  }
  wire.requests.length = 0;
  return { wire, session };
}

const bodyOf = (request: { body: unknown }) =>
  request.body === undefined ? undefined : (JSON.parse(String(request.body)) as unknown);

type Case = [string, (session: Session) => Promise<unknown>, unknown];

const writes: Case[] = [
  ['switchWorkspace', (s) => s.switchWorkspace('w2'), false],
  [
    'createWorkspace',
    (s) =>
      s.createWorkspace({
        kind: 'shared',
        name: 'N',
        sourceWorkspaceId: 'w',
        shareRootTable: 'projects',
        shareRootId: 'p',
      }),
    null,
  ],
  ['deleteWorkspace', (s) => s.deleteWorkspace('w', 'Team'), { ok: false, reason: 'offline' }],
  ['restoreWorkspace', (s) => s.restoreWorkspace('w'), false],
  ['leaveWorkspace', (s) => s.leaveWorkspace('w'), false],
  ['createInviteLink', (s) => s.createInviteLink('w', 'member'), null],
  ['revokeInviteLink', (s) => s.revokeInviteLink('w'), false],
  ['joinWorkspace', (s) => s.joinWorkspace('tok'), null],
  ['addWorkspaceMember', (s) => s.addWorkspaceMember('w', 'u2', 'member'), false],
  ['updateWorkspaceMemberRole', (s) => s.updateWorkspaceMemberRole('w', 'u2', 'guest'), null],
  ['removeWorkspaceMember', (s) => s.removeWorkspaceMember('w', 'u2'), false],
  ['createWorkspaceInvite', (s) => s.createWorkspaceInvite('w', 'a@b.test', 'member'), null],
  ['revokeWorkspaceInvite', (s) => s.revokeWorkspaceInvite('w', 'i1'), false],
];
const reads: Case[] = [
  ['fetchInviteLink', (s) => s.fetchInviteLink('w'), null],
  ['listWorkspaceMembers', (s) => s.listWorkspaceMembers('w'), null],
  ['listWorkspaceInvites', (s) => s.listWorkspaceInvites('w'), null],
  ['listDeletedWorkspaces', (s) => s.listDeletedWorkspaces(), []],
];

describe('workspace calls', () => {
  it.each([...writes, ...reads])(
    '%s without an API base answers its failure value and sends nothing',
    async (_name, run, failure) => {
      const { wire, session } = await harness({ apiBase: '' });
      expect(await run(session)).toEqual(failure);
      expect(wire.requests).toHaveLength(0);
    },
  );

  it.each(writes)('%s without a CSRF token sends nothing', async (_name, run, failure) => {
    const { wire, session } = await harness({ csrfToken: null });
    expect(await run(session)).toEqual(failure);
    expect(wire.requests).toHaveLength(0);
  });

  it.each(reads)('%s without a CSRF token still goes out, with no token header', async (_name, run) => {
    const { wire, session } = await harness({ csrfToken: null });
    wire.answer(new Response('', { status: 403 }));
    await run(session);
    expect(wire.requests).toHaveLength(1);
    expect(wire.requests[0]!.headers.get('x-csrf-token')).toBeNull();
  });

  it('reads lists: null on a refusal, empty when the answer has none, records in order', async () => {
    const { wire, session } = await harness();
    wire.answer(
      new Response('', { status: 403 }),
      json({}),
      json({ members: [{ userId: 'u2', displayName: 'Bo', role: 'guest' }, { displayName: 'no id' }] }),
      json({ invites: [{ id: 'i1', email: 'a@b.test', role: 'admin', status: 'accepted' }] }),
    );
    expect(await session.listWorkspaceMembers('personal:u1')).toBeNull();
    expect(wire.requests[0]!.url).toBe(BASE + '/auth/workspaces/personal%3Au1/members');
    expect(await session.listWorkspaceMembers('w')).toEqual([]);
    expect(await session.listWorkspaceMembers('w')).toEqual([
      { userId: 'u2', displayName: 'Bo', email: null, avatarUrl: null, role: 'guest' },
    ]);
    expect(await session.listWorkspaceInvites('w')).toEqual([
      { id: 'i1', email: 'a@b.test', role: 'admin', status: 'accepted' },
    ]);
  });

  it.each([
    ['a refusal with an empty body', new Response('', { status: 409 }), { ok: false, reason: 'http_409' }],
    [
      'a refusal with a reason',
      json({ reason: 'name_mismatch' }, 400),
      { ok: false, reason: 'name_mismatch' },
    ],
    ['a success without purgeAfter', json({}), { ok: true, purgeAfter: '' }],
    [
      'a success with purgeAfter',
      json({ purgeAfter: '2030-01-01T00:00:00Z' }),
      { ok: true, purgeAfter: '2030-01-01T00:00:00Z' },
    ],
    ['a network failure', new TypeError('offline'), { ok: false, reason: 'network' }],
  ])('deleteWorkspace on %s', async (_case, reply, outcome) => {
    const { wire, session } = await harness();
    wire.answer(reply);
    expect(await session.deleteWorkspace('w-team', 'Team')).toEqual(outcome);
    expect(wire.requests[0]).toMatchObject({ method: 'DELETE', url: BASE + '/auth/workspaces/w-team' });
    expect(bodyOf(wire.requests[0]!)).toEqual({ confirmName: 'Team' });
  });

  it('createInviteLink sends only the role without options, and the choices with them', async () => {
    const { wire, session } = await harness();
    wire.answer(json({ link: { token: 't1', role: 'guest', maxUses: 5 } }), json({}));
    expect(await session.createInviteLink('w', 'guest')).toEqual({
      token: 't1',
      role: 'guest',
      expiresAt: null,
      maxUses: 5,
      usedCount: 0,
    });
    expect(await session.createInviteLink('w', 'member', { expiresInHours: 24, maxUses: null })).toBeNull();
    expect(wire.requests.map(bodyOf)).toEqual([
      { role: 'guest' },
      { role: 'member', expiresInHours: 24, maxUses: null },
    ]);
    expect(wire.requests[0]!.headers.get('x-csrf-token')).toBe('csrf-1');
  });

  it('switchWorkspace applies a signed-in answer and keeps switching; any other answer clears it', async () => {
    const { wire, session } = await harness();
    wire.answer(json({ loggedIn: false }));
    expect(await session.switchWorkspace('w2')).toBe(false);
    expect(session.state.switchingWorkspace).toBe(false);
    wire.answer(json(signedInAnswer({ workspaceId: 'w2' })));
    expect(await session.switchWorkspace('w2')).toBe(true);
    expect(session.state).toMatchObject({ workspaceId: 'w2', switchingWorkspace: true });
  });

  it('joinWorkspace applies the session first and answers its workspace, or null without one', async () => {
    const { wire, session } = await harness();
    const shared = { id: 'w-s', name: 'Trip', kind: 'shared', role: 'member' };
    wire.answer(
      json(signedInAnswer({ workspaces: [shared] })),
      json({ ...signedInAnswer({ workspaces: [] }), workspace: shared }),
      new Response('', { status: 410 }),
    );
    expect(await session.joinWorkspace('t')).toBeNull();
    expect(session.state.workspaces).toEqual([shared]);
    expect(await session.joinWorkspace('t')).toEqual(shared);
    expect(await session.joinWorkspace('t')).toBeNull();
  });

  it('createWorkspaceInvite adds the delivery of the answer; leaveWorkspace needs a signed-in answer', async () => {
    const { wire, session } = await harness();
    wire.answer(
      json({ invite: { id: 'i1', email: 'a@b.test', role: 'member', status: 'pending' }, delivery: 'sent' }),
      json({ ok: true }),
    );
    expect(await session.createWorkspaceInvite('w', 'a@b.test', 'member')).toMatchObject({
      delivery: 'sent',
    });
    expect(await session.leaveWorkspace('w')).toBe(false);
  });
});
