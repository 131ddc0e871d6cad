// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/vue';
import { useI18n } from '@i18n';
import { useSession, type InviteLink, type Workspace, type WorkspaceMember } from '@sync';
import { useWorkspaceOverview } from './useWorkspaceOverview';
import WorkspaceSettings from './WorkspaceSettings.vue';
import type { ConsoleView } from './workspaceConsole';

const { t, setLocale } = useI18n();
const session = useSession();

const owner: WorkspaceMember = {
  userId: 'u1',
  displayName: 'Anna',
  email: 'anna@x.test',
  avatarUrl: null,
  role: 'owner',
};
const boris: WorkspaceMember = {
  userId: 'u2',
  displayName: 'Boris',
  email: 'boris@x.test',
  avatarUrl: null,
  role: 'member',
};

function signedInAs(role: Workspace['role'], extra: Partial<Workspace> = {}) {
  Object.assign(session.state, {
    status: 'authenticated',
    userId: 'u1',
    workspaceId: 'w-team',
    csrfToken: 'csrf',
    workspaces: [{ id: 'w-team', name: 'Team', kind: 'company', role, ...extra }],
  });
}

function spies(link: InviteLink | null = null) {
  return {
    members: vi.spyOn(session, 'listWorkspaceMembers').mockResolvedValue([owner, boris]),
    invites: vi.spyOn(session, 'listWorkspaceInvites').mockResolvedValue([
      { id: 'i1', email: 'gleb@x.test', role: 'guest', status: 'pending' },
      { id: 'i2', email: 'old@x.test', role: 'member', status: 'accepted' },
    ]),
    link: vi.spyOn(session, 'fetchInviteLink').mockResolvedValue(link),
  };
}

const show = (view: ConsoleView) => render(WorkspaceSettings, { props: { view, showHeading: false } });

beforeEach(() => {
  setLocale('en');
  vi.spyOn(useWorkspaceOverview(), 'refresh').mockResolvedValue();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  Object.assign(session.state, {
    status: 'unknown',
    userId: null,
    workspaceId: null,
    workspaces: [],
    csrfToken: null,
  });
  document.body.innerHTML = '';
});

describe('WorkspaceSettings', () => {
  it.each([
    ['owner', {}, { leave: false, remove: true, roleChoice: true, manage: true }],
    ['admin', {}, { leave: true, remove: false, roleChoice: true, manage: true }],
    ['member', {}, { leave: true, remove: false, roleChoice: false, manage: false }],
    ['guest', {}, { leave: true, remove: false, roleChoice: false, manage: false }],
    [
      'owner',
      { membershipSource: 'accounts' },
      { leave: false, remove: false, roleChoice: false, manage: true },
    ],
  ] as const)('offers a %s of %o only what the role allows', async (role, extra, offered) => {
    signedInAs(role, extra);
    spies();
    show('all');
    await screen.findByText('Boris');
    expect(!!screen.queryByRole('button', { name: t('workspaceSettings.leave') })).toBe(offered.leave);
    expect(!!screen.queryByRole('button', { name: t('workspaceSettings.delete') })).toBe(offered.remove);
    const borisChoice = screen.queryByRole('combobox', {
      name: `Boris: ${t('entity.shareRole')}`,
    });
    expect(!!borisChoice).toBe(offered.roleChoice);
    // The owner's row never has a choice; the invitations are only for those who may manage.
    expect(screen.queryByRole('combobox', { name: `Anna: ${t('entity.shareRole')}` })).toBeNull();
    expect(!!screen.queryByText(t('workspaceSettings.linkTitle'))).toBe(offered.roleChoice);
    expect(
      screen.getByText(
        t(offered.manage ? 'workspaceSettings.membersAdmin' : 'workspaceSettings.membersReadOnly'),
      ),
    ).toBeTruthy();
  });

  it('a refused role change says so and shows the stored role again', async () => {
    signedInAs('admin');
    const { members } = spies();
    const update = vi.spyOn(session, 'updateWorkspaceMemberRole').mockResolvedValue(null);
    show('members');
    const choice = (await screen.findByRole('combobox', {
      name: `Boris: ${t('entity.shareRole')}`,
    })) as HTMLSelectElement;
    await fireEvent.update(choice, 'guest');
    await screen.findByText(t('account.memberUpdateFailed'));
    expect(update).toHaveBeenCalledWith('w-team', 'u2', 'guest');
    expect(members).toHaveBeenCalledTimes(2);
    await waitFor(() => expect(choice.value).toBe('member'));
  });

  it('removes a member and an invitation through the service, reloading each list', async () => {
    signedInAs('owner');
    const { members, invites } = spies();
    const removeMember = vi.spyOn(session, 'removeWorkspaceMember').mockResolvedValue(true);
    const revoke = vi.spyOn(session, 'revokeWorkspaceInvite').mockResolvedValue(false);
    show('all');
    const row = (await screen.findByText('Boris')).closest('li')!;
    await fireEvent.click(within(row).getByRole('button', { name: t('common.remove') }));
    await screen.findByText(t('account.memberRemoved'));
    expect(removeMember).toHaveBeenCalledWith('w-team', 'u2');
    expect(members).toHaveBeenCalledTimes(2);

    const invites_ = screen.getByRole('list', { name: t('account.pendingInvites') });
    // Only the pending invitation can be revoked.
    expect(within(invites_).getAllByRole('button', { name: t('common.remove') })).toHaveLength(1);
    expect(
      within(invites_).getByText(`${t('account.inviteStatus.accepted')} - ${t('account.role.member')}`),
    ).toBeTruthy();
    const revokeButton = within(invites_).getByRole('button', {
      name: t('common.remove'),
    }) as HTMLButtonElement;
    await waitFor(() => expect(revokeButton.disabled).toBe(false));
    await fireEvent.click(revokeButton);
    await screen.findByText(t('account.inviteRevokeFailed'));
    expect(revoke).toHaveBeenCalledWith('w-team', 'i1');
    expect(invites).toHaveBeenCalledTimes(2);
  });

  it('sends an invitation by e-mail with the chosen role and clears the field', async () => {
    signedInAs('admin');
    spies();
    const create = vi
      .spyOn(session, 'createWorkspaceInvite')
      .mockResolvedValue({ id: 'i3', email: 'new@x.test', role: 'guest', status: 'pending' });
    show('invites');
    const send = await screen.findByRole('button', { name: t('account.invite') });
    expect((send as HTMLButtonElement).disabled).toBe(true);
    const email = screen.getByRole('textbox', {
      name: t('account.inviteEmailPlaceholder'),
    }) as HTMLInputElement;
    await fireEvent.update(email, '  new@x.test ');
    await fireEvent.update(
      screen.getByRole('combobox', { name: `${t('account.invite')}: ${t('entity.shareRole')}` }),
      'guest',
    );
    await fireEvent.submit(email.form!);
    await screen.findByText(t('account.inviteCreated'));
    expect(create).toHaveBeenCalledWith('w-team', 'new@x.test', 'guest');
    expect(email.value).toBe('');
  });

  it('shows the link with its facts, copies it, and a failed rotation hides it', async () => {
    signedInAs('owner');
    spies({ token: 'tok-1', role: 'guest', expiresAt: '2001-01-01T00:00:00Z', maxUses: 5, usedCount: 0 });
    const copy = vi.fn().mockResolvedValue(undefined);
    render(WorkspaceSettings, { props: { view: 'invites', showHeading: false, options: { copy } } });
    const field = (await screen.findByRole('textbox', {
      name: t('workspaceSettings.linkTitle'),
    })) as HTMLInputElement;
    expect(field.value).toBe('corvane-quoma://join/tok-1');
    expect(
      screen.getByText(
        `${t('workspaceSettings.linkExpired')} · ${t('workspaceSettings.linkUses', { used: 0, max: 5 })}`,
      ),
    ).toBeTruthy();
    expect(
      (
        screen.getByRole('combobox', {
          name: `${t('workspaceSettings.linkTitle')}: ${t('entity.shareRole')}`,
        }) as HTMLSelectElement
      ).value,
    ).toBe('guest');
    await fireEvent.click(screen.getByRole('button', { name: t('workspaceSettings.linkCopy') }));
    expect(copy).toHaveBeenCalledWith('corvane-quoma://join/tok-1');
    await screen.findByRole('button', { name: t('workspaceSettings.linkCopied') });

    const create = vi.spyOn(session, 'createInviteLink').mockResolvedValue(null);
    await fireEvent.update(
      screen.getByRole('combobox', { name: t('workspaceSettings.linkExpiryLabel') }),
      '168',
    );
    await fireEvent.update(
      screen.getByRole('combobox', { name: t('workspaceSettings.linkUsesLabel') }),
      '25',
    );
    await fireEvent.click(screen.getByRole('button', { name: t('workspaceSettings.linkRotate') }));
    await screen.findByText(t('workspaceSettings.linkFailed'));
    expect(create).toHaveBeenCalledWith('w-team', 'guest', { expiresInHours: 168, maxUses: 25 });
    expect(screen.queryByRole('textbox', { name: t('workspaceSettings.linkTitle') })).toBeNull();
    expect(screen.getByRole('button', { name: t('workspaceSettings.linkCreate') })).toBeTruthy();
  });

  it('deletes only after the exact name, and tells the restore date', async () => {
    signedInAs('owner');
    spies();
    const remove = vi
      .spyOn(session, 'deleteWorkspace')
      .mockResolvedValueOnce({ ok: false, reason: 'http_500' });
    show('overview');
    await fireEvent.click(await screen.findByRole('button', { name: t('workspaceSettings.delete') }));
    const dialog = await screen.findByRole('dialog');
    const field = within(dialog).getByRole('textbox', {
      name: t('workspaceSettings.deleteConfirmLabel', { name: 'Team' }),
    });
    const confirm = within(dialog).getByRole('button', {
      name: t('workspaceSettings.delete'),
    }) as HTMLButtonElement;
    await fireEvent.update(field, 'team');
    expect(confirm.disabled).toBe(true);
    await fireEvent.update(field, '  Team ');
    expect(confirm.disabled).toBe(false);
    await fireEvent.click(confirm);
    await within(dialog).findByText(t('workspaceSettings.deleteFailed'));
    expect(remove).toHaveBeenCalledWith('w-team', 'Team');

    remove.mockResolvedValueOnce({ ok: true, purgeAfter: '' });
    await fireEvent.click(confirm);
    await screen.findByText(t('workspaceSettings.deleteScheduled', { date: '' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('leaves after the confirmation and says when the service refuses', async () => {
    signedInAs('member');
    spies();
    const leave = vi.spyOn(session, 'leaveWorkspace').mockResolvedValue(false);
    show('overview');
    await fireEvent.click(await screen.findByRole('button', { name: t('workspaceSettings.leave') }));
    const dialog = await screen.findByRole('alertdialog');
    expect(within(dialog).getByText(t('workspaceSettings.leaveConfirm', { name: 'Team' }))).toBeTruthy();
    await fireEvent.click(within(dialog).getByRole('button', { name: t('workspaceSettings.leave') }));
    await screen.findByText(t('workspaceSettings.leaveFailed'));
    expect(leave).toHaveBeenCalledWith('w-team');
  });

  it.each([
    ['signed out', () => Object.assign(session.state, { status: 'anonymous' }), 'workspaceSettings.signIn'],
    [
      'in the personal workspace',
      () => signedInAs('owner', { kind: 'personal' }),
      'workspaceSettings.personalConsoleTitle',
    ],
  ] as const)('%s shows only %s and asks nothing', async (_case, arrange, key) => {
    arrange();
    const { members } = spies();
    show('members');
    expect(screen.getByText(t(key))).toBeTruthy();
    expect(screen.queryByText(t('account.members'))).toBeNull();
    expect(members).not.toHaveBeenCalled();
  });

  it('the invitations page of a member shows nothing and loads no invitations', async () => {
    signedInAs('member');
    const { invites, link } = spies();
    const view = show('invites');
    await Promise.resolve();
    expect(view.container.querySelector('[data-settings-row]')).toBeNull();
    expect(invites).not.toHaveBeenCalled();
    expect(link).not.toHaveBeenCalled();
  });
});
