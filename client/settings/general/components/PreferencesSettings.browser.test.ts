import '../../../assets/styles/global.css';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from '@app';
import { useCapability, usePreferences } from '@shell';
import PreferencesSettings from './PreferencesSettings.vue';

const { t, setLocale, locale } = useI18n();
const newEngine = useStoreEngines();

afterEach(async () => {
  cleanup();
  setLocale('en');
  useCapability().setLevel('standard');
  usePreferences().setDblClickToCreate(true);
  await page.viewport(1280, 800);
});

async function showPreferences() {
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push('/settings/preferences');
  await router.isReady();
  render(PreferencesSettings, { global: { plugins: [router] } });
  return router;
}

describe('PreferencesSettings', () => {
  it('switches the language through the translator and every text follows at once', async () => {
    setLocale('en');
    await showPreferences();
    const english = [t('settings.language'), t('settings.level'), t('settings.gettingStarted')];
    await userEvent.click(screen.getByRole('button', { name: 'Русский' }));
    expect(locale.value).toBe('ru');
    expect(localStorage.getItem('corvane.locale.v1')).toBe('ru');
    for (const text of english) expect(document.body.textContent).not.toContain(text);
    expect(screen.getByRole('group', { name: t('settings.language') })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Русский' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText(t('settings.gettingStarted'))).toBeTruthy();
  });

  it('sets the interface level, also to the one already chosen, and describes it', async () => {
    await showPreferences();
    const capability = useCapability();
    const setLevel = vi.spyOn(capability, 'setLevel');
    await userEvent.click(screen.getByRole('button', { name: t('capability.powerLabel') }));
    expect(capability.level.value).toBe('power');
    expect(screen.getByText(t('capability.powerDesc'))).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: t('capability.powerLabel') }));
    expect(capability.level.value).toBe('power');
    setLevel.mockRestore();
  });

  it('binds the double-click switch on a wide window and leaves it out on a narrow one', async () => {
    await showPreferences();
    const toggle = screen.getByRole('switch', { name: t('settings.dblClickToCreate') });
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    await userEvent.click(toggle);
    expect(usePreferences().prefs.value.dblClickToCreate).toBe(false);
    await page.viewport(390, 844);
    await waitFor(() =>
      expect(screen.queryByRole('switch', { name: t('settings.dblClickToCreate') })).toBeNull(),
    );
  });

  it('writes a new starter project on each press and opens it', async () => {
    const engine = newEngine();
    const router = await showPreferences();
    const add = screen.getByRole('button', { name: t('settings.gettingStarted') });
    await userEvent.click(add);
    await waitFor(() => expect(router.currentRoute.value.name).toBe('project'));
    const first = String(router.currentRoute.value.params.id);
    await userEvent.click(add);
    await waitFor(() => expect(String(router.currentRoute.value.params.id)).not.toBe(first));
    const projects = await engine.ctx.db.projects.toArray();
    expect(projects.filter((project) => project.name === t('starter.projectName'))).toHaveLength(2);
  });
});
