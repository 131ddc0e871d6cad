import { describe, expect, it } from 'vitest';
import { useI18n } from '@i18n';
import type { Workspace } from '@sync';
import type { InterfaceLevel } from '../prefs/useCapability';
import {
  isSettingsSection,
  settingsNavGroups,
  settingsSearchable,
  settingsSectionMeta,
  type SettingsNavGroup,
} from './settingsNav';

const { t } = useI18n();

const team = (role: Workspace['role'], name = 'Garden club'): Workspace => ({
  id: 'w1',
  name,
  kind: 'shared',
  role,
});
const personal: Workspace = { id: 'p', name: 'Mine', kind: 'personal', role: 'owner' };

const shape = (groups: SettingsNavGroup[]) =>
  groups.map((group) => [group.id, group.heading ?? null, group.items.map((item) => item.id)]);

describe('settingsNavGroups', () => {
  const PERSONAL = ['personal', null, ['preferences', 'appearance', 'notifications', 'sections']];
  const MORE = ['more', null, ['data', 'about']];
  it.each<[string, Workspace | null, InterfaceLevel, unknown[]]>([
    ['personal workspace, standard', personal, 'standard', [PERSONAL, MORE]],
    ['no workspace, simple', null, 'simple', [PERSONAL, MORE]],
    [
      'power level',
      personal,
      'power',
      [PERSONAL, ['more', null, ['data', 'integrations', 'debug', 'about']]],
    ],
    [
      'team member',
      team('member'),
      'standard',
      [PERSONAL, ['workspace', 'Garden club', ['workspace', 'workspace-storage', 'workspace-members']], MORE],
    ],
    [
      'team owner',
      team('owner'),
      'standard',
      [
        PERSONAL,
        [
          'workspace',
          'Garden club',
          [
            'workspace',
            'workspace-storage',
            'workspace-members',
            'workspace-invites',
            'workspace-roles',
            'workspace-audit',
          ],
        ],
        MORE,
      ],
    ],
    [
      'unnamed team workspace, admin',
      team('admin', ''),
      'standard',
      [
        PERSONAL,
        [
          'workspace',
          t('settingsShell.groupWorkspace'),
          [
            'workspace',
            'workspace-storage',
            'workspace-members',
            'workspace-invites',
            'workspace-roles',
            'workspace-audit',
          ],
        ],
        MORE,
      ],
    ],
  ])('%s', (_case, workspace, level, expected) => {
    expect(shape(settingsNavGroups({ workspace, level, t }))).toEqual(expected);
  });

  it('searches every listed page and the account page, with the settings word in the keywords', () => {
    const groups = settingsNavGroups({ workspace: personal, level: 'standard', t });
    const searchable = settingsSearchable(groups, t);
    expect(searchable.map((item) => item.id)).toEqual([
      'preferences',
      'appearance',
      'notifications',
      'sections',
      'data',
      'about',
      'account',
    ]);
    expect(searchable[0]).toMatchObject({
      label: t('settings.general'),
      tone: 'var(--tint-general)',
      keywords: `${t('nav.settings')} ${t('settingsShell.searchPreferences')}`,
    });
  });
});

describe('pages without content', () => {
  it('are left out of the list and the search, and a group with none left disappears', async () => {
    const { registerSettingsPage, hasSettingsPage } = await import('./settingsPages');
    const built = new Set<string>(['preferences', 'appearance', 'about']);
    const groups = settingsNavGroups({
      workspace: team('owner'),
      level: 'power',
      t,
      hasContent: (id) => built.has(id),
    });
    expect(shape(groups)).toEqual([
      ['personal', null, ['preferences', 'appearance']],
      ['more', null, ['about']],
    ]);
    expect(settingsSearchable(groups, t, (id) => built.has(id)).map((item) => item.id)).toEqual([
      'preferences',
      'appearance',
      'about',
    ]);
    expect(hasSettingsPage('data')).toBe(false);
    const unregister = registerSettingsPage('data', { render: () => null });
    expect(hasSettingsPage('data')).toBe(true);
    unregister();
    expect(hasSettingsPage('data')).toBe(false);
  });
});

describe('settings page ids', () => {
  it.each([
    ['profile', true, 'settings.account'],
    ['account', true, 'settings.account'],
    ['debug', true, 'settings.debug'],
    ['workspace-audit', true, 'workspaceConsole.tab.audit'],
    ['Profile', false, undefined],
    ['toString', false, undefined],
    ['', false, undefined],
  ])('%s', (id, isPage, key) => {
    expect(isSettingsSection(id)).toBe(isPage);
    expect(settingsSectionMeta(id)?.key).toBe(key);
  });
});
