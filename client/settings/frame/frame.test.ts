import { describe, expect, it, vi } from 'vitest';
import type { Router } from 'vue-router';
import { useI18n } from '@i18n';
import { accountCardFacts, initialsOf } from './identity';
import { pageDescription, pageTitleKey } from './pageHeading';
import { backToSettingsIndex, selectSettingsPage } from './settingsHistory';

const { t } = useI18n();

describe('initialsOf', () => {
  it.each([
    ['Anna Petrova', 'AP'],
    ['anna maria petrova', 'AM'],
    ['ivan.petrov@mail.example', 'IP'],
    ['  _-jo  ', 'J'],
    ['ёлка зелёная', 'ЁЗ'],
    ['', ''],
  ])('%j gives %j', (text, initials) => {
    expect(initialsOf(text)).toBe(initials);
  });
});

describe('accountCardFacts', () => {
  const signedIn = { status: 'authenticated' as const, avatarUrl: null };
  it.each([
    [
      { ...signedIn, displayName: 'Anna Petrova', email: 'anna@x.example' },
      'Anna Petrova',
      'anna@x.example',
      'AP',
    ],
    [{ ...signedIn, displayName: null, email: 'anna@x.example' }, 'anna@x.example', 'anna@x.example', 'AX'],
    [
      { ...signedIn, displayName: null, email: null },
      t('settings.profile'),
      t('settings.accountCardConnected'),
      '',
    ],
    [
      { status: 'anonymous' as const, displayName: 'Old', email: 'old@x.example', avatarUrl: null },
      t('settings.accountCardSignIn'),
      t('settings.accountCardSignInDesc'),
      '',
    ],
  ])('%o', (state, title, subtitle, initials) => {
    expect(accountCardFacts(state, t)).toMatchObject({ title, subtitle, initials });
  });
});

describe('page headings', () => {
  it.each([
    ['workspace', 'workspaceConsole.title', 'workspaceConsole.subtitle', 'intro'],
    ['workspace-audit', 'workspaceAudit.title', 'workspaceAudit.subtitle', 'intro'],
    ['workspace-roles', 'workspaceConsole.tab.roles', 'workspaceConsole.rolesSubtitle', 'intro'],
    ['sections', 'settings.sections', 'settings.sectionsDesc', 'footer'],
    ['debug', 'settings.debug', 'settings.debugDesc', 'intro'],
    ['about', 'settings.about', null, null],
    ['', 'settings.title', null, null],
  ] as const)('%s', (id, title, description, placement) => {
    expect(pageTitleKey(id)).toBe(title);
    const found = pageDescription(id);
    expect(found?.key ?? null).toBe(description);
    expect(found?.placement ?? null).toBe(placement);
  });
});

describe('settings history', () => {
  const routerWith = (back: unknown) =>
    ({
      push: vi.fn(async () => undefined),
      replace: vi.fn(async () => undefined),
      back: vi.fn(),
      options: { history: { state: { back } } },
    }) as unknown as Router & {
      push: ReturnType<typeof vi.fn>;
      replace: ReturnType<typeof vi.fn>;
      back: ReturnType<typeof vi.fn>;
    };

  it('adds an entry for a chosen page on a narrow window and replaces the entry on a wide one', async () => {
    const router = routerWith(null);
    await selectSettingsPage(router, 'appearance', true);
    await selectSettingsPage(router, 'about', false);
    const target = (section: string) => ({ name: 'settings-section', params: { section } });
    expect(router.push.mock.calls).toEqual([[target('appearance')]]);
    expect(router.replace.mock.calls).toEqual([[target('about')]]);
  });

  it.each([
    ['/settings', 'back'],
    ['/settings/', 'back'],
    ['/settings/appearance', 'replace'],
    [null, 'replace'],
  ])('going back to the list with %j before steps %s', (previous, how) => {
    const router = routerWith(previous);
    backToSettingsIndex(router);
    expect(router.back).toHaveBeenCalledTimes(how === 'back' ? 1 : 0);
    expect(router.replace.mock.calls).toEqual(how === 'replace' ? [[{ name: 'settings' }]] : []);
  });
});
