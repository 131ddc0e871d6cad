import '../../assets/styles/global.css';
import { useI18n } from '@i18n';
import { createAppRouter } from '@app';
import { settingsSectionMeta, useCapability, type SettingsSectionId } from '@shell';
import { SettingsScreen } from '@settings';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';

const { t } = useI18n();

afterEach(async () => {
  cleanup();
  useCapability().setLevel('standard');
  await page.viewport(1280, 800);
});

async function showSettings(width: number, path: string) {
  await page.viewport(width, 800);
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push(path);
  await router.isReady();
  const view = render(SettingsScreen, { global: { plugins: [router] } });
  return { router, view };
}

const titleOf = (id: SettingsSectionId) => t(settingsSectionMeta(id)!.key);
const pageList = () => screen.getByRole('navigation', { name: t('settingsShell.navLabel'), hidden: true });
const listShown = () => (pageList().closest('aside')?.getBoundingClientRect().width ?? 0) > 0;
const pageArea = () => document.querySelector<HTMLElement>('[data-scroll-root]')!;
const pageShown = () => pageArea().getBoundingClientRect().width > 0;
/** The page's title: its heading on a wide window, its top bar's title on a narrow one. */
const shownTitle = () =>
  (pageArea().querySelector('h1') ?? pageArea().querySelector('.mobile-nav-bar__title'))?.textContent?.trim();
const rows = () => [...pageList().querySelectorAll<HTMLElement>('[data-settings-nav-row]')];
const visibleRowLabels = () =>
  rows()
    .filter((row) => row.getBoundingClientRect().height > 0)
    .map((row) => row.textContent?.trim());
const currentRow = () => pageList().querySelector('[aria-current="page"]')?.textContent?.trim() ?? null;

describe('SettingsScreen', () => {
  it.each([
    [1200, '/settings', 'preferences'],
    [1200, '/settings/appearance', 'appearance'],
    [1200, '/settings#profile', 'account'],
    [1200, '/settings/profile', 'account'],
    [1200, '/settings/nonsense#about', 'about'],
    [500, '/settings/appearance', 'appearance'],
    [500, '/settings#notifications', 'notifications'],
  ] as const)('at %i px, %s shows the %s page', async (width, path, id) => {
    await showSettings(width, path);
    await waitFor(() => expect(shownTitle()).toBe(titleOf(id)));
    if (width >= 768) {
      expect(listShown()).toBe(true);
      expect(pageList().getBoundingClientRect().right).toBeLessThanOrEqual(
        pageArea().getBoundingClientRect().left,
      );
      expect(currentRow()).toBe(id === 'account' ? t('settings.accountCardSignIn') : titleOf(id));
    } else {
      expect(listShown()).toBe(false);
      expect(screen.getByRole('button', { name: t('settingsShell.backToSettings') })).toBeTruthy();
      expect(pageArea().getBoundingClientRect().width).toBe(document.documentElement.clientWidth);
    }
  });

  it('offers only pages that have content, with the account row first on a wide window', async () => {
    useCapability().setLevel('power');
    await showSettings(1200, '/settings');
    expect(visibleRowLabels()).toEqual([
      t('settings.accountCardSignIn'),
      titleOf('preferences'),
      titleOf('appearance'),
      titleOf('notifications'),
      titleOf('sections'),
      titleOf('data'),
      titleOf('integrations'),
      titleOf('debug'),
      titleOf('about'),
    ]);
  });

  it('at the simple level shows a typed debug page that the list does not offer', async () => {
    useCapability().setLevel('simple');
    await showSettings(1200, '/settings#debug');
    await waitFor(() => expect(shownTitle()).toBe(titleOf('debug')));
    expect(visibleRowLabels()).not.toContain(titleOf('debug'));
    expect(currentRow()).toBeNull();
    expect(pageArea().textContent).toContain(t('settings.debugDesc'));
  });

  it('on a narrow window shows the list alone, adds a page to the history and comes back to the list', async () => {
    const { router } = await showSettings(500, '/settings');
    expect(listShown()).toBe(true);
    expect(pageShown()).toBe(false);
    expect(screen.getByRole('heading', { level: 1, name: t('settings.title') })).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: titleOf('appearance') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/settings/appearance'));
    expect(router.options.history.location).toBe('/settings/appearance');
    await waitFor(() => expect(shownTitle()).toBe(titleOf('appearance')));
    expect(listShown()).toBe(false);
    await userEvent.click(screen.getByRole('button', { name: t('settingsShell.backToSettings') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/settings'));
    await waitFor(() => expect(listShown()).toBe(true));
  });

  it('on a wide window replaces the entry for a chosen page and goes back to the app', async () => {
    const { router } = await showSettings(1200, '/settings');
    const replace = vi.spyOn(router, 'replace');
    await userEvent.click(screen.getByRole('button', { name: titleOf('appearance') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/settings/appearance'));
    expect(replace).toHaveBeenCalledWith({ name: 'settings-section', params: { section: 'appearance' } });
    await waitFor(() => expect(currentRow()).toBe(titleOf('appearance')));
    await userEvent.click(screen.getByRole('button', { name: t('settingsShell.backToApp') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/'));
  });

  it('follows the window width at /settings and keeps a named page when it changes', async () => {
    await showSettings(500, '/settings');
    expect(pageShown()).toBe(false);
    await page.viewport(1200, 800);
    await waitFor(() => expect(shownTitle()).toBe(titleOf('preferences')));
    await page.viewport(500, 800);
    await waitFor(() => expect(pageShown()).toBe(false));
    cleanup();
    await showSettings(1200, '/settings/appearance');
    await page.viewport(500, 800);
    await waitFor(() => expect(listShown()).toBe(false));
    expect(shownTitle()).toBe(titleOf('appearance'));
  });

  it('moves the focus through the rows with the arrow keys, Home and End, without selecting', async () => {
    const { router } = await showSettings(1200, '/settings/appearance');
    const all = rows();
    expect(all.filter((row) => row.tabIndex === 0).map((row) => row.textContent?.trim())).toEqual([
      titleOf('appearance'),
    ]);
    all[0]!.focus();
    await userEvent.keyboard('{ArrowUp}');
    expect(document.activeElement).toBe(all.at(-1));
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(all[0]);
    await userEvent.keyboard('{End}');
    expect(document.activeElement).toBe(all.at(-1));
    await userEvent.keyboard('{Home}{ArrowDown}');
    expect(document.activeElement).toBe(all[1]);
    expect(router.currentRoute.value.path).toBe('/settings/appearance');
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/settings/preferences'));
  });

  it('on a narrow window skips the hidden account row and opens the account from its card', async () => {
    const { router } = await showSettings(500, '/settings');
    const visible = rows().filter((row) => row.getBoundingClientRect().height > 0);
    visible[0]!.focus();
    await userEvent.keyboard('{ArrowUp}');
    expect(document.activeElement).toBe(visible.at(-1));
    await userEvent.click(screen.getByTestId('settings-account-card'));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/settings/account'));
  });
});
