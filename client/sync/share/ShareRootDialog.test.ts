// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { useI18n } from '@i18n';
import { useSession } from '../session/session';
import type { Workspace } from '../session/sessionState';
import type { ShareRootContext } from './useShareRoot';
import ShareRootDialog from './ShareRootDialog.vue';

const { t, setLocale } = useI18n();
const session = useSession();
const trip: ShareRootContext = { table: 'projects', id: 'trip', name: 'Trip' };
const made: Workspace = { id: 'w:s1', name: 'Shared: Trip', kind: 'shared', role: 'owner' };
const link = { token: 'tok-9', role: 'member' as const, expiresAt: null, maxUses: null, usedCount: 0 };

beforeEach(() => {
  setLocale('en');
  Object.assign(session.state, {
    status: 'authenticated',
    userId: 'u1',
    workspaceId: 'personal:u1',
    csrfToken: 'c',
    workspaces: [{ id: 'personal:u1', name: 'Mine', kind: 'personal', role: 'owner' }],
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  Object.assign(session.state, { status: 'unknown', userId: null, workspaceId: null, workspaces: [] });
  document.body.innerHTML = '';
});

async function mount(context: ShareRootContext | null = trip) {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/project/trip');
  const view = render(ShareRootDialog, { props: { context }, global: { plugins: [router] } });
  const dialog = await screen.findByRole('dialog');
  return { view, router, dialog };
}

const shareButton = (dialog: HTMLElement) =>
  within(dialog).getByRole('button', { name: t('entity.shareSubmit') }) as HTMLButtonElement;

describe('ShareRootDialog', () => {
  it('creates the list once under the proposed name, shows its link, and a second submit only invites', async () => {
    const create = vi.spyOn(session, 'createWorkspace').mockResolvedValue(made);
    vi.spyOn(session, 'fetchInviteLink').mockResolvedValue(null);
    const createLink = vi.spyOn(session, 'createInviteLink').mockResolvedValue(link);
    const invite = vi.spyOn(session, 'createWorkspaceInvite').mockResolvedValue({
      id: 'i',
      email: 'b@x.test',
      role: 'guest',
      status: 'pending',
      delivery: 'queued',
    });
    const { dialog } = await mount();
    const name = within(dialog).getByRole('textbox', { name: t('entity.shareName') }) as HTMLInputElement;
    expect(name.value).toBe(t('entity.sharedWorkspaceName', { name: 'Trip' }));
    await fireEvent.update(name, '   ');
    await fireEvent.click(shareButton(dialog));
    await within(dialog).findByText(t('entity.shareWorkspaceReady'));
    expect(create).toHaveBeenCalledWith({
      kind: 'shared',
      name: 'Shared: Trip',
      sourceWorkspaceId: 'personal:u1',
      shareRootTable: 'projects',
      shareRootId: 'trip',
    });
    const field = (await within(dialog).findByRole('textbox', {
      name: t('entity.shareLink'),
    })) as HTMLInputElement;
    expect(field.value).toBe('corvane-quoma://join/tok-9');
    // The ready panel says it; the message line does not say it again.
    expect(within(dialog).getAllByText(t('entity.shareWorkspaceReady'))).toHaveLength(1);
    expect(createLink).toHaveBeenCalledWith('w:s1', 'member');
    expect(name.disabled).toBe(true);

    const email = within(dialog).getByRole('textbox', {
      name: t('entity.shareInviteUser'),
    }) as HTMLInputElement;
    await fireEvent.update(email, 'b@x.test');
    await fireEvent.update(within(dialog).getByRole('combobox', { name: t('entity.shareRole') }), 'guest');
    await fireEvent.keyDown(email, { key: 'Enter' });
    await within(dialog).findByText(t('entity.shareInviteNotSent'));
    expect(invite).toHaveBeenCalledWith('w:s1', 'b@x.test', 'guest');
    expect(email.value).toBe('');
    expect(create).toHaveBeenCalledTimes(1);
  });

  it('reuses the list already made from the root and shows its link at once', async () => {
    const existing: Workspace = {
      ...made,
      sourceWorkspaceId: 'personal:u1',
      shareRootTable: 'projects',
      shareRootId: 'trip',
    };
    session.state.workspaces = [...session.state.workspaces, existing];
    const create = vi.spyOn(session, 'createWorkspace');
    vi.spyOn(session, 'fetchInviteLink').mockResolvedValue(link);
    const { dialog } = await mount();
    await within(dialog).findByRole('textbox', { name: t('entity.shareLink') });
    expect(within(dialog).getByText(t('entity.shareWorkspaceReady'))).toBeTruthy();
    await fireEvent.click(shareButton(dialog));
    expect(within(dialog).getAllByText(t('entity.shareWorkspaceReady'))).toHaveLength(1);
    expect(create).not.toHaveBeenCalled();
  });

  it('a failed creation says so and shows no link', async () => {
    vi.spyOn(session, 'createWorkspace').mockResolvedValue(null);
    const { dialog } = await mount();
    await fireEvent.click(shareButton(dialog));
    await within(dialog).findByText(t('entity.shareFailed'));
    expect(within(dialog).queryByRole('textbox', { name: t('entity.shareLink') })).toBeNull();
  });

  it('a refused invitation keeps the e-mail; an invitation e-mailed names the address', async () => {
    vi.spyOn(session, 'createWorkspace').mockResolvedValue(made);
    vi.spyOn(session, 'fetchInviteLink').mockResolvedValue(link);
    vi.spyOn(session, 'createWorkspaceInvite').mockResolvedValueOnce(null).mockResolvedValueOnce({
      id: 'i',
      email: 'b@x.test',
      role: 'member',
      status: 'pending',
      delivery: 'sent',
    });
    const { dialog } = await mount();
    const email = within(dialog).getByRole('textbox', {
      name: t('entity.shareInviteUser'),
    }) as HTMLInputElement;
    await fireEvent.update(email, 'b@x.test');
    await fireEvent.click(shareButton(dialog));
    await within(dialog).findByText(t('entity.shareInviteFailed'));
    expect(email.value).toBe('b@x.test');
    await fireEvent.click(shareButton(dialog));
    await within(dialog).findByText(t('entity.shareInviteSent', { email: 'b@x.test' }));
  });

  it('opens a list the session does not know yet after refreshing it, and closes first', async () => {
    vi.spyOn(session, 'createWorkspace').mockResolvedValue(made);
    vi.spyOn(session, 'fetchInviteLink').mockResolvedValue(link);
    const refresh = vi.spyOn(session, 'refresh').mockResolvedValue();
    const { dialog, router, view } = await mount();
    await fireEvent.click(shareButton(dialog));
    await fireEvent.click(
      await within(dialog).findByRole('button', { name: t('entity.shareOpenWorkspace') }),
    );
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/shared/w%3As1'));
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(view.emitted('close')).toHaveLength(1);
  });

  it('signed out it cannot share and says why', async () => {
    Object.assign(session.state, { status: 'anonymous', workspaceId: null, workspaces: [] });
    const { dialog } = await mount();
    expect(shareButton(dialog).disabled).toBe(true);
    expect(within(dialog).getByText(t('entity.shareNoSession'))).toBeTruthy();
  });
});
