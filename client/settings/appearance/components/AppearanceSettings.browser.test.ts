import '../../../assets/styles/global.css';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { useI18n } from '@i18n';
import { ACCENTS, createAppearance, useAppearance, usePreferences } from '@shell';
import AppearanceSettings from './AppearanceSettings.vue';
import SettingsTextSizeControl from './SettingsTextSizeControl.vue';

const { t } = useI18n();

beforeEach(async () => {
  await page.viewport(1280, 800);
});
afterEach(async () => {
  cleanup();
  const appearance = useAppearance();
  appearance.setTheme('light');
  appearance.setAccent('zinc');
  appearance.setDensity('comfortable');
  appearance.setContentSize('standard');
  usePreferences().setShowProjectCounts(true);
  await page.viewport(1280, 800);
});

describe('AppearanceSettings', () => {
  it('changes the theme, the accent, the density, the text size and the counts through the stores', async () => {
    render(AppearanceSettings);
    const appearance = useAppearance();
    await userEvent.click(screen.getByRole('button', { name: t('settings.themeDark') }));
    expect(appearance.theme.value).toBe('dark');
    await waitFor(() =>
      expect(document.documentElement.dataset.theme ?? document.documentElement.className).toMatch(/dark/),
    );
    await userEvent.click(screen.getByRole('button', { name: t('settings.themePaper') }));
    expect(appearance.theme.value).toBe('paper');
    const swatches = screen
      .getAllByRole('button')
      .filter((button) => button.classList.contains('accent-swatch'));
    expect(swatches.map((swatch) => swatch.getAttribute('aria-label'))).toEqual(
      ACCENTS.map((id) => t(`accent.${id}`)),
    );
    await userEvent.click(screen.getByRole('button', { name: t('accent.teal') }));
    expect(appearance.accent.value).toBe('teal');
    expect(screen.getByRole('button', { name: t('accent.teal') }).getAttribute('aria-pressed')).toBe('true');
    await userEvent.click(screen.getByRole('button', { name: t('settings.densityCompact') }));
    expect(appearance.density.value).toBe('compact');
    await userEvent.click(screen.getByRole('button', { name: t('settings.textSizeIncreased') }));
    expect(appearance.contentSize.value).toBe('large');
    await userEvent.click(screen.getByRole('switch', { name: t('settings.showProjectCounts') }));
    expect(usePreferences().prefs.value.showProjectCounts).toBe(false);
    const stored = JSON.parse(localStorage.getItem('corvane.appearance.v1') ?? '{}');
    expect(stored).toMatchObject({
      theme: 'paper',
      accent: 'teal',
      density: 'compact',
      contentSize: 'large',
    });
  });

  it('reads a stored medium text size as standard', () => {
    const storage = new Map<string, string>([['corvane.appearance.v1', '{"contentSize":"medium"}']]);
    const fake = {
      getItem: (key: string) => storage.get(key) ?? null,
      setItem: (key: string, value: string) => void storage.set(key, value),
    } as Storage;
    const appearance = createAppearance({ storage: () => fake, syncSystemBars: async () => undefined })();
    render(SettingsTextSizeControl, {
      props: {
        modelValue: appearance.contentSize.value,
        options: [
          { id: 'small', label: 'S' },
          { id: 'standard', label: 'M' },
          { id: 'large', label: 'L' },
        ],
        controlLabel: 'Size',
      },
    });
    expect(screen.getByRole('button', { name: 'M' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('is a slider on a narrow window whose unknown value puts the thumb first', async () => {
    await page.viewport(390, 844);
    const options = [
      { id: 'small', label: 'Small' },
      { id: 'standard', label: 'Standard' },
      { id: 'large', label: 'Large' },
    ];
    const view = render(SettingsTextSizeControl, {
      props: { modelValue: 'huge', options, controlLabel: 'Size' },
    });
    const slider = screen.getByRole('slider', { name: 'Size' }) as HTMLInputElement;
    expect(slider.value).toBe('0');
    expect(slider.getAttribute('aria-valuetext')).toBe('Small');
    slider.focus();
    await userEvent.keyboard('{ArrowRight}');
    expect(view.emitted('update:modelValue')).toEqual([['standard']]);
  });

  it.each([
    [1280, 800, 'light'],
    [1280, 800, 'dark'],
    [390, 844, 'light'],
    [390, 844, 'dark'],
  ] as const)(
    'at %i x %i px in the %s theme keeps every row inside the window',
    async (width, height, theme) => {
      await page.viewport(width, height);
      useAppearance().setTheme(theme);
      render(AppearanceSettings);
      for (const row of document.querySelectorAll('[data-settings-row]')) {
        const box = row.getBoundingClientRect();
        expect(box.right).toBeLessThanOrEqual(width);
        expect(box.left).toBeGreaterThanOrEqual(0);
      }
      const swatches = [...document.querySelectorAll('.accent-swatch')].map((swatch) =>
        swatch.getBoundingClientRect(),
      );
      expect(new Set(swatches.map((box) => Math.round(box.top))).size).toBe(1);
      await page.screenshot({
        path: `../../../../build/e2e-artifacts/settings-appearance-${width}-${theme}.png`,
      });
    },
  );
});
