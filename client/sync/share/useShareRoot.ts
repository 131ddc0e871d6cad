/**
 * The share dialog's state: turning a project or area into a shared list (or finding the one
 * already made from it), inviting one person by e-mail and loading the list's join link. Each
 * opening starts over; a submit creates the list at most once per opening.
 */
import { computed, reactive, watch, type ComputedRef } from 'vue';
import { useI18n } from '@i18n';
import { joinLinkFor } from '../session/joinLink';
import type { InviteLink, InviteRole } from '../session/workspaceApi';
import type { Session } from '../session/session';
import type { Workspace } from '../session/sessionState';

export interface ShareRootContext {
  table: 'projects' | 'areas';
  id: string;
  name: string;
}

export interface ShareRootState {
  name: string;
  email: string;
  role: InviteRole;
  busy: boolean;
  message: string;
  created: Workspace | null;
  link: InviteLink | null;
  copied: boolean;
}

export interface ShareRoot {
  state: ShareRootState;
  baseWorkspaceId: ComputedRef<string | null>;
  shown: ComputedRef<Workspace | null>;
  canSubmit: ComputedRef<boolean>;
  joinLink: ComputedRef<string>;
  submit(): Promise<void>;
}

export type ShareSession = Pick<
  Session,
  'state' | 'createWorkspace' | 'createWorkspaceInvite' | 'fetchInviteLink' | 'createInviteLink'
>;

export function useShareRoot(
  context: () => ShareRootContext | null,
  session: ShareSession,
  recordShare: () => void,
): ShareRoot {
  const { t } = useI18n();
  const state = reactive<ShareRootState>({
    name: '',
    email: '',
    role: 'member',
    busy: false,
    message: '',
    created: null,
    link: null,
    copied: false,
  });
  const current = computed(
    () => session.state.workspaces.find((workspace) => workspace.id === session.state.workspaceId) ?? null,
  );
  const baseWorkspaceId = computed(
    () => current.value?.sourceWorkspaceId || session.state.workspaceId || null,
  );
  const existing = computed(() => {
    const root = context();
    const base = baseWorkspaceId.value;
    if (root === null || base === null) return null;
    return (
      session.state.workspaces.find(
        (workspace) =>
          workspace.kind === 'shared' &&
          workspace.sourceWorkspaceId === base &&
          workspace.shareRootTable === root.table &&
          workspace.shareRootId === root.id,
      ) ?? null
    );
  });
  const shown = computed(() => state.created ?? existing.value);
  const canSubmit = computed(() => context() !== null && baseWorkspaceId.value !== null && !state.busy);
  const joinLink = computed(() => (state.link === null ? '' : joinLinkFor(state.link.token)));
  let opening = 0;

  watch(
    context,
    (root) => {
      opening += 1;
      Object.assign(state, {
        name: root === null ? '' : t('entity.sharedWorkspaceName', { name: root.name }),
        email: '',
        role: 'member',
        busy: false,
        message: '',
        created: null,
        link: null,
        copied: false,
      });
    },
    { immediate: true },
  );

  watch(
    () => (context() === null ? null : (shown.value?.id ?? null)),
    async (id) => {
      if (id === null) return;
      const started = opening;
      const link = (await session.fetchInviteLink(id)) ?? (await session.createInviteLink(id, 'member'));
      if (started === opening) state.link = link;
    },
    { immediate: true },
  );

  async function submit(): Promise<void> {
    const root = context();
    const base = baseWorkspaceId.value;
    if (root === null || base === null || !canSubmit.value) return;
    state.busy = true;
    state.message = '';
    try {
      const name = state.name.trim() || t('entity.sharedWorkspaceName', { name: root.name });
      const workspace =
        shown.value ??
        (await session.createWorkspace({
          kind: 'shared',
          name,
          sourceWorkspaceId: base,
          shareRootTable: root.table,
          shareRootId: root.id,
        }));
      if (workspace === null) {
        state.message = t('entity.shareFailed');
        return;
      }
      state.created = workspace;
      recordShare();
      const email = state.email.trim();
      if (email === '') {
        state.message = t('entity.shareWorkspaceReady');
        return;
      }
      const invite = await session.createWorkspaceInvite(workspace.id, email, state.role);
      if (invite === null) {
        state.message = t('entity.shareInviteFailed');
        return;
      }
      state.message =
        invite.delivery === 'sent'
          ? t('entity.shareInviteSent', { email: invite.email })
          : t('entity.shareInviteNotSent');
      state.email = '';
    } finally {
      state.busy = false;
    }
  }

  return { state, baseWorkspaceId, shown, canSubmit, joinLink, submit };
}
