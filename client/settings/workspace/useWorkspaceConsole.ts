/**
 * The state and actions of one workspace console: members, invitations and the invite link of the
 * current workspace, and leaving or deleting it. Actions run one at a time (busy) and leave their
 * outcome in the status message; loads keep the previous list when they fail.
 */
import { computed, onBeforeUnmount, reactive, watch, type ComputedRef } from 'vue';
import { copyToClipboard } from '@editing';
import { useI18n } from '@i18n';
import {
  joinLinkFor,
  useSession,
  type InviteLink,
  type InviteRole,
  type LinkRole,
  type Session,
  type WorkspaceInvite,
  type WorkspaceMember,
} from '@sync';
import { useWorkspaceOverview, type WorkspaceOverview } from './useWorkspaceOverview';
import {
  LINK_EXPIRY_CHOICES,
  LINK_USES_CHOICES,
  consoleRights,
  currentWorkspace,
  purgeDate,
  type ConsoleRights,
  type ConsoleView,
} from './workspaceConsole';

export const LINK_COPIED_MS = 2_000;

export interface ConsoleState {
  busy: boolean;
  status: string;
  inviteEmail: string;
  inviteRole: InviteRole;
  members: WorkspaceMember[];
  membersLoading: boolean;
  membersError: string;
  invites: WorkspaceInvite[];
  invitesLoading: boolean;
  invitesError: string;
  leaveOpen: boolean;
  deleteOpen: boolean;
  deleteError: string;
  link: InviteLink | null;
  linkRole: LinkRole;
  linkExpiry: string;
  linkUses: string;
  linkCopied: boolean;
}

export interface ConsoleOptions {
  session?: Session;
  overview?: WorkspaceOverview;
  copy?: (text: string) => Promise<void>;
}

export interface WorkspaceConsole {
  state: ConsoleState;
  rights: ComputedRef<ConsoleRights>;
  workspaceName: ComputedRef<string>;
  joinLink: ComputedRef<string>;
  shows(section: Exclude<ConsoleView, 'all'>): boolean;
  saveLink(): Promise<void>;
  removeLink(): Promise<void>;
  copyLink(): Promise<void>;
  sendInvite(): Promise<void>;
  changeRole(member: WorkspaceMember, role: InviteRole): Promise<void>;
  removeMember(member: WorkspaceMember): Promise<void>;
  revokeInvite(invite: WorkspaceInvite): Promise<void>;
  openLeave(): void;
  leave(): Promise<void>;
  openDelete(): void;
  confirmDelete(name: string): Promise<void>;
}

export function useWorkspaceConsole(view: () => ConsoleView, options: ConsoleOptions = {}): WorkspaceConsole {
  const session = options.session ?? useSession();
  const overview = options.overview ?? useWorkspaceOverview();
  const copy = options.copy ?? copyToClipboard;
  const { t } = useI18n();
  const state = reactive<ConsoleState>({
    busy: false,
    status: '',
    inviteEmail: '',
    inviteRole: 'member',
    members: [],
    membersLoading: false,
    membersError: '',
    invites: [],
    invitesLoading: false,
    invitesError: '',
    leaveOpen: false,
    deleteOpen: false,
    deleteError: '',
    link: null,
    linkRole: 'member',
    linkExpiry: '',
    linkUses: '',
    linkCopied: false,
  });
  const workspace = computed(() => currentWorkspace(session.state));
  const rights = computed(() => consoleRights(workspace.value));
  const workspaceName = computed(() => workspace.value?.name || t('account.workspaceGroupPersonal'));
  const joinLink = computed(() => (state.link === null ? '' : joinLinkFor(state.link.token)));
  const shows = (section: Exclude<ConsoleView, 'all'>) => view() === 'all' || view() === section;
  let copiedTimer: ReturnType<typeof setTimeout> | null = null;
  onBeforeUnmount(() => {
    if (copiedTimer !== null) clearTimeout(copiedTimer);
  });

  async function loadMembers(): Promise<void> {
    state.membersError = '';
    const id = workspace.value?.id;
    if (!rights.value.team || id === undefined) return;
    state.membersLoading = true;
    const members = await session.listWorkspaceMembers(id);
    if (members === null) state.membersError = t('workspaceSettings.membersLoadFailed');
    else state.members = members;
    state.membersLoading = false;
  }

  async function loadInvites(): Promise<void> {
    state.invitesError = '';
    const id = workspace.value?.id;
    if (!rights.value.canManage || id === undefined) return;
    state.invitesLoading = true;
    const invites = await session.listWorkspaceInvites(id);
    if (invites === null) state.invitesError = t('workspaceSettings.invitesLoadFailed');
    else state.invites = invites;
    state.invitesLoading = false;
  }

  async function loadLink(): Promise<void> {
    const id = workspace.value?.id;
    if (!rights.value.canManage || id === undefined) return;
    state.link = await session.fetchInviteLink(id);
    if (state.link !== null) state.linkRole = state.link.role;
  }

  async function reload(): Promise<void> {
    if (session.state.status !== 'authenticated' || !rights.value.team) return;
    await overview.refresh();
    if (shows('members')) await loadMembers();
    if (shows('invites') && rights.value.canManage) {
      await loadInvites();
      await loadLink();
    }
  }

  watch([() => session.state.workspaceId, () => session.state.status, view], () => void reload(), {
    immediate: true,
  });

  /** Runs one action while busy; ignored while another runs. */
  async function act(run: (workspaceId: string) => Promise<void>, clearStatus = true): Promise<void> {
    const id = workspace.value?.id;
    if (state.busy || id === undefined) return;
    state.busy = true;
    if (clearStatus) state.status = '';
    try {
      await run(id);
    } finally {
      state.busy = false;
    }
  }

  const choice = <T extends { value: string }>(choices: readonly T[], value: string) =>
    choices.find((entry) => entry.value === value) ?? choices[0]!;

  return {
    state,
    rights,
    workspaceName,
    joinLink,
    shows,
    saveLink: () =>
      act(async (id) => {
        state.link = await session.createInviteLink(id, state.linkRole, {
          expiresInHours: choice(LINK_EXPIRY_CHOICES, state.linkExpiry).hours,
          maxUses: choice(LINK_USES_CHOICES, state.linkUses).uses,
        });
        if (state.link === null) state.status = t('workspaceSettings.linkFailed');
      }, false),
    removeLink: () =>
      act(async (id) => {
        if (await session.revokeInviteLink(id)) state.link = null;
      }, false),
    async copyLink() {
      const link = joinLink.value;
      if (link === '') return;
      try {
        await copy(link);
      } catch {
        state.status = link;
        return;
      }
      state.linkCopied = true;
      if (copiedTimer !== null) clearTimeout(copiedTimer);
      copiedTimer = setTimeout(() => {
        state.linkCopied = false;
        copiedTimer = null;
      }, LINK_COPIED_MS);
    },
    async sendInvite() {
      const email = state.inviteEmail.trim();
      if (email === '' || !rights.value.canManage) return;
      await act(async (id) => {
        const invite = await session.createWorkspaceInvite(id, email, state.inviteRole);
        state.status = t(invite === null ? 'account.inviteCreateFailed' : 'account.inviteCreated');
        if (invite !== null) {
          state.inviteEmail = '';
          await loadInvites();
        }
      });
    },
    async changeRole(member, role) {
      if (!rights.value.canManage) return;
      await act(async (id) => {
        const changed = await session.updateWorkspaceMemberRole(id, member.userId, role);
        state.status = t(changed === null ? 'account.memberUpdateFailed' : 'account.memberUpdated');
        await loadMembers();
      });
    },
    async removeMember(member) {
      if (!rights.value.canManage) return;
      await act(async (id) => {
        const removed = await session.removeWorkspaceMember(id, member.userId);
        state.status = t(removed ? 'account.memberRemoved' : 'account.memberRemoveFailed');
        await loadMembers();
      });
    },
    async revokeInvite(invite) {
      if (!rights.value.canManage) return;
      await act(async (id) => {
        const revoked = await session.revokeWorkspaceInvite(id, invite.id);
        state.status = t(revoked ? 'account.inviteRevoked' : 'account.inviteRevokeFailed');
        await loadInvites();
      });
    },
    openLeave() {
      state.leaveOpen = true;
    },
    leave: () =>
      act(async (id) => {
        const left = await session.leaveWorkspace(id);
        state.leaveOpen = false;
        if (!left) state.status = t('workspaceSettings.leaveFailed');
      }, false),
    openDelete() {
      state.deleteError = '';
      state.deleteOpen = true;
    },
    confirmDelete: (name) =>
      act(async (id) => {
        state.deleteError = '';
        const outcome = await session.deleteWorkspace(id, name);
        if (outcome.ok) {
          state.deleteOpen = false;
          state.status = t('workspaceSettings.deleteScheduled', { date: purgeDate(outcome.purgeAfter) });
        } else {
          state.deleteError = t('workspaceSettings.deleteFailed');
        }
      }, false),
  };
}
