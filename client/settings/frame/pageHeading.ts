/** The title and the description of each settings page, and where the description goes. */
import type { TextKey } from '@i18n';
import { settingsSectionMeta, type SettingsSectionId } from '@shell';

export type DescriptionPlacement = 'intro' | 'footer';

export function pageTitleKey(id: SettingsSectionId | ''): TextKey {
  if (id === 'workspace') return 'workspaceConsole.title';
  if (id === 'workspace-audit') return 'workspaceAudit.title';
  const own = id === '' ? undefined : settingsSectionMeta(id)?.key;
  if (own) return own;
  return id.startsWith('workspace-') ? 'workspaceConsole.title' : 'settings.title';
}

const DESCRIPTIONS: Partial<Record<SettingsSectionId, [TextKey, DescriptionPlacement]>> = {
  workspace: ['workspaceConsole.subtitle', 'intro'],
  'workspace-audit': ['workspaceAudit.subtitle', 'intro'],
  'workspace-storage': ['workspaceConsole.storageSubtitle', 'intro'],
  'workspace-members': ['workspaceConsole.membersSubtitle', 'intro'],
  'workspace-invites': ['workspaceConsole.invitesSubtitle', 'intro'],
  'workspace-roles': ['workspaceConsole.rolesSubtitle', 'intro'],
  sections: ['settings.sectionsDesc', 'footer'],
  debug: ['settings.debugDesc', 'intro'],
};

export function pageDescription(
  id: SettingsSectionId | '',
): { key: TextKey; placement: DescriptionPlacement } | null {
  const found = id === '' ? undefined : DESCRIPTIONS[id];
  return found ? { key: found[0], placement: found[1] } : null;
}
