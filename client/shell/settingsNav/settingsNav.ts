/**
 * The settings pages: their titles, icons, colours and search words, the check that a text names
 * a page, and the grouped page list that the settings screen shows and the palette searches. The
 * list depends on the active workspace and the interface level and follows the locale.
 */
import { computed, type Component, type ComputedRef } from 'vue';
import {
  PhBell,
  PhBugBeetle,
  PhClockCounterClockwise,
  PhDatabase,
  PhGear,
  PhHardDrives,
  PhInfo,
  PhPalette,
  PhPlugsConnected,
  PhShieldCheck,
  PhSlidersHorizontal,
  PhUserCircle,
  PhUsersThree,
} from '@phosphor-icons/vue';
import { useI18n, type TextFunction, type TextKey } from '@i18n';
import { useSession, type Workspace } from '@sync';
import { useCapability, type InterfaceLevel } from '../prefs/useCapability';
import { hasSettingsPage } from './settingsPages';

export interface SettingsSectionMeta {
  key: TextKey;
  icon: Component;
  tone: string;
  searchKey: TextKey;
}

const WORKSPACE_TONE = 'var(--accent-indigo)';

const SECTIONS = {
  preferences: {
    key: 'settings.general',
    icon: PhGear,
    tone: 'var(--tint-general)',
    searchKey: 'settingsShell.searchPreferences',
  },
  appearance: {
    key: 'settings.appearance',
    icon: PhPalette,
    tone: 'var(--tint-appearance)',
    searchKey: 'settingsShell.searchAppearance',
  },
  notifications: {
    key: 'settings.notifications',
    icon: PhBell,
    tone: 'var(--tint-notifications)',
    searchKey: 'settingsShell.searchNotifications',
  },
  sections: {
    key: 'settings.sections',
    icon: PhSlidersHorizontal,
    tone: 'var(--tint-sections)',
    searchKey: 'settingsShell.searchSections',
  },
  workspace: {
    key: 'workspaceConsole.tab.overview',
    icon: PhUsersThree,
    tone: WORKSPACE_TONE,
    searchKey: 'settingsShell.searchWorkspace',
  },
  'workspace-storage': {
    key: 'workspaceConsole.tab.storage',
    icon: PhHardDrives,
    tone: WORKSPACE_TONE,
    searchKey: 'settingsShell.searchWorkspace',
  },
  'workspace-members': {
    key: 'workspaceConsole.tab.members',
    icon: PhUsersThree,
    tone: WORKSPACE_TONE,
    searchKey: 'settingsShell.searchWorkspace',
  },
  'workspace-invites': {
    key: 'workspaceConsole.tab.invites',
    icon: PhClockCounterClockwise,
    tone: WORKSPACE_TONE,
    searchKey: 'settingsShell.searchWorkspace',
  },
  'workspace-roles': {
    key: 'workspaceConsole.tab.roles',
    icon: PhShieldCheck,
    tone: WORKSPACE_TONE,
    searchKey: 'settingsShell.searchWorkspace',
  },
  'workspace-audit': {
    key: 'workspaceConsole.tab.audit',
    icon: PhClockCounterClockwise,
    tone: WORKSPACE_TONE,
    searchKey: 'settingsShell.searchWorkspaceAudit',
  },
  account: {
    key: 'settings.account',
    icon: PhUserCircle,
    tone: 'var(--tint-account)',
    searchKey: 'settingsShell.searchAccount',
  },
  data: {
    key: 'settings.data',
    icon: PhDatabase,
    tone: 'var(--tint-data)',
    searchKey: 'settingsShell.searchData',
  },
  integrations: {
    key: 'settings.integrations',
    icon: PhPlugsConnected,
    tone: WORKSPACE_TONE,
    searchKey: 'settingsShell.searchIntegrations',
  },
  debug: {
    key: 'settings.debug',
    icon: PhBugBeetle,
    tone: 'var(--color-text-sub)',
    searchKey: 'settingsShell.searchDebug',
  },
  about: {
    key: 'settings.about',
    icon: PhInfo,
    tone: 'var(--tint-about)',
    searchKey: 'settingsShell.searchAbout',
  },
} as const satisfies Record<string, SettingsSectionMeta>;

export type SettingsSectionId = keyof typeof SECTIONS;
export const SETTINGS_SECTION_IDS = Object.freeze(Object.keys(SECTIONS) as SettingsSectionId[]);

/** True for "profile" and every page id. */
export function isSettingsSection(value: unknown): value is SettingsSectionId | 'profile' {
  return value === 'profile' || (typeof value === 'string' && Object.hasOwn(SECTIONS, value));
}

/** The page that a page id or "profile" names; null for any other text. */
export function settingsSectionId(value: unknown): SettingsSectionId | null {
  if (!isSettingsSection(value)) return null;
  return value === 'profile' ? 'account' : value;
}

export function settingsSectionMeta(id: string): SettingsSectionMeta | undefined {
  const section = settingsSectionId(id);
  return section ? SECTIONS[section] : undefined;
}

export interface SettingsNavItem {
  id: SettingsSectionId;
  label: string;
  icon: Component;
  tone: string;
  keywords: string;
}

export interface SettingsNavGroup {
  id: 'personal' | 'workspace' | 'more';
  heading?: string;
  items: SettingsNavItem[];
}

export interface SettingsNavInputs {
  workspace: Workspace | null;
  level: InterfaceLevel;
  t: TextFunction;
  /** Whether a page has content to show; pages without are left out. Default: every page. */
  hasContent?: (id: SettingsSectionId) => boolean;
}

function entry(id: SettingsSectionId, t: TextFunction): SettingsNavItem {
  const meta = SECTIONS[id];
  return {
    id,
    label: t(meta.key),
    icon: meta.icon,
    tone: meta.tone,
    keywords: `${t('nav.settings')} ${t(meta.searchKey)}`,
  };
}

export function settingsNavGroups({
  workspace,
  level,
  t,
  hasContent = () => true,
}: SettingsNavInputs): SettingsNavGroup[] {
  const pages = (ids: readonly SettingsSectionId[]) => ids.filter(hasContent).map((id) => entry(id, t));
  const groups: SettingsNavGroup[] = [
    { id: 'personal', items: pages(['preferences', 'appearance', 'notifications', 'sections']) },
  ];
  if (workspace && workspace.kind !== 'personal') {
    const admin = workspace.role === 'owner' || workspace.role === 'admin';
    const ids: SettingsSectionId[] = ['workspace', 'workspace-storage', 'workspace-members'];
    if (admin) ids.push('workspace-invites', 'workspace-roles', 'workspace-audit');
    const items = pages(ids);
    if (items.length > 0) {
      groups.push({ id: 'workspace', heading: workspace.name || t('settingsShell.groupWorkspace'), items });
    }
  }
  const more: SettingsSectionId[] =
    level === 'power' ? ['data', 'integrations', 'debug', 'about'] : ['data', 'about'];
  groups.push({ id: 'more', items: pages(more) });
  return groups.filter((group) => group.items.length > 0);
}

export function settingsSearchable(
  groups: readonly SettingsNavGroup[],
  t: TextFunction,
  hasContent: (id: SettingsSectionId) => boolean = () => true,
): SettingsNavItem[] {
  const items = groups.flatMap((group) => group.items);
  return hasContent('account') ? [...items, entry('account', t)] : items;
}

export interface SettingsNav {
  groups: ComputedRef<SettingsNavGroup[]>;
  searchable: ComputedRef<SettingsNavItem[]>;
}

export function useSettingsNav(): SettingsNav {
  const { t } = useI18n();
  const session = useSession();
  const { level } = useCapability();
  const groups = computed(() => {
    const { workspaces, workspaceId } = session.state;
    const workspace = workspaces.find((candidate) => candidate.id === workspaceId) ?? null;
    return settingsNavGroups({ workspace, level: level.value, t, hasContent: hasSettingsPage });
  });
  return {
    groups,
    searchable: computed(() => settingsSearchable(groups.value, t, hasSettingsPage)),
  };
}
