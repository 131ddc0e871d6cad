/**
 * Who the user is in one shared workspace: its members (read once per opening, empty while unread
 * or when the read fails), whether the user is a guest or can manage it, and its title.
 */
import { computed, shallowRef, toValue, type MaybeRefOrGetter } from 'vue';
import { useI18n } from '@i18n';
import { useIdentity, useMountedScopes, useSession, type WorkspaceMember } from '@sync';

export function useSharedWorkspace(scopeIdSource: MaybeRefOrGetter<string>) {
  const { t } = useI18n();
  const session = useSession();
  const identity = useIdentity();
  const { scopes } = useMountedScopes();
  const members = shallowRef<readonly WorkspaceMember[]>([]);

  const scopeId = toValue(scopeIdSource);
  void session
    .listWorkspaceMembers(scopeId)
    .then((found) => {
      members.value = found ?? [];
    })
    .catch(() => undefined);

  const guest = computed(
    () => members.value.find((member) => member.userId === identity.meId.value)?.role === 'guest',
  );
  const canManage = computed(() => {
    const role = session.state.workspaces.find((workspace) => workspace.id === toValue(scopeIdSource))?.role;
    return role === 'owner' || role === 'admin';
  });
  const title = computed(
    () => scopes.value.find((scope) => scope.id === toValue(scopeIdSource))?.name ?? t('nav.shared'),
  );
  return { members, guest, canManage, title, meId: identity.meId };
}
