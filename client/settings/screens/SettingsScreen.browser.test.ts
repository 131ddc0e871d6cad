import '../../assets/styles/global.css';
import { useI18n } from '@i18n';
import { createAppRouter } from '@app';
import { settingsSectionMeta, useSettingsNav, type SettingsSectionId } from '@shell';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import SettingsScreen from './SettingsScreen.vue';

const { t } = useI18n();

afterEach(() => cleanup());

async function showSettings(width: number, path: string) {
  await page.viewport(width, 800);
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push(path);
  await router.isReady();
  const view = render(SettingsScreen, { global: { plugins: [router] } });
  return { router, view };
}

const titleOf = (id: SettingsSectionId) => t(settingsSectionMeta(id)!.key);
const pageList = () => screen.queryByRole('navigation', { name: t('settingsShell.navLabel') });
const detailPane = () => document.querySelector<HTMLElement>('[data-scroll-root]');
const pageTitle = () => detailPane()?.querySelector('h1')?.textContent?.trim();

describe('SettingsScreen', () => {
  it.each([
    [1200, '/settings', 'preferences'],
    [1200, '/settings/appearance', 'appearance'],
    [1200, '/settings#profile', 'account'],
    [500, '/settings/appearance', 'appearance'],
    [500, '/settings#notifications', 'notifications'],
  ] as const)('at %i px, %s shows the %s page', async (width, path, id) => {
    await showSettings(width, path);
    await waitFor(() => expect(pageTitle()).toBe(titleOf(id)));
    if (width >= 768) {
      const list = pageList()!;
      expect(list).not.toBeNull();
      const listBox = list.getBoundingClientRect();
      const pane = detailPane()!.getBoundingClientRect();
      expect(listBox.right).toBeLessThanOrEqual(pane.left);
      expect(pane.right).toBeLessThanOrEqual(width);
      expect(screen.getByRole('button', { name: t('settingsShell.backToApp') })).toBeTruthy();
    } else {
      expect(pageList()).toBeNull();
      expect(screen.getByRole('button', { name: t('settingsShell.backToSettings') })).toBeTruthy();
      expect(detailPane()!.getBoundingClientRect().width).toBe(document.documentElement.clientWidth);
    }
  });

  it('at 500 px with no page named shows only the page list with every group and the back row', async () => {
    await showSettings(500, '/settings');
    const list = pageList()!;
    expect(list).not.toBeNull();
    expect(detailPane()).toBeNull();
    const labels = [...list.querySelectorAll('button')].map((row) => row.textContent?.trim());
    const expected = useSettingsNav().groups.value.flatMap((group) => group.items.map((item) => item.label));
    expect(labels).toEqual(expected);
    expect(screen.getByRole('button', { name: t('settingsShell.backToApp') })).toBeTruthy();
    const box = list.getBoundingClientRect();
    expect(box.right).toBeLessThanOrEqual(document.documentElement.clientWidth);
    await page.screenshot({ path: '../../../build/screens/settings/settings-list-500.png' });
  });

  it('at 1,200 px marks the shown page, opens another from its row and goes back to the app', async () => {
    const { router } = await showSettings(1200, '/settings');
    const list = pageList()!;
    const current = list.querySelector('[aria-current="page"]');
    expect(current?.textContent?.trim()).toBe(titleOf('preferences'));
    await userEvent.click(screen.getByRole('button', { name: titleOf('appearance') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/settings/appearance'));
    await waitFor(() => expect(pageTitle()).toBe(titleOf('appearance')));
    await page.screenshot({ path: '../../../build/screens/settings/settings-1200.png' });
    await userEvent.click(screen.getByRole('button', { name: t('settingsShell.backToApp') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/'));
  });

  it('at 500 px the back row of a page returns to the page list', async () => {
    const { router } = await showSettings(500, '/settings/appearance');
    await userEvent.click(screen.getByRole('button', { name: t('settingsShell.backToSettings') }));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/settings'));
    await waitFor(() => expect(pageList()).not.toBeNull());
    expect(detailPane()).toBeNull();
  });
});
