import { afterEach, describe, expect, it } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen, within } from '@testing-library/vue';
import { userEvent } from 'vitest/browser';
import { h } from 'vue';
import { useI18n } from '@i18n';
import { paintPage, settled, showAt, WINDOWS_AND_THEMES } from '../../../shell/testing/paintedPage';
import SettingsPage from '../../frame/components/SettingsPage.vue';
import { API_KEYS_PAGE } from '../apiKeysPage';
import { keyRecord } from '../testing/keyRecord';
import { model, pageContext } from '../testing/keysPage';
import ApiKeysSettings from './ApiKeysSettings.vue';

const { t, setLocale } = useI18n();

afterEach(async () => {
  cleanup();
  paintPage();
  setLocale('en');
  await page.viewport(1280, 800);
});

function drawPage() {
  const { context } = pageContext(
    model([keyRecord('a', { name: 'Claude на ноутбуке', lastUsedAt: '2026-02-01T10:00:00.000Z' })]),
  );
  render(
    {
      render: () =>
        h(SettingsPage, { title: t('apiKeysSettings.title') }, { default: () => h(ApiKeysSettings) }),
    },
    { global: { provide: { [API_KEYS_PAGE as symbol]: context } } },
  );
}

describe('the integrations page on the page', () => {
  it.each(WINDOWS_AND_THEMES)(
    'at %i x %i px in the %s theme gives the key test its row and fits the window',
    async (width, height, theme) => {
      await showAt(width, height, theme);
      setLocale('ru');
      drawPage();
      const field = await screen.findByPlaceholderText(t('apiKeysSettings.testPlaceholder'));
      field.scrollIntoView({ block: 'center' });
      await settled(document.body);
      await page.screenshot({ path: `../../../../build/screens/kit/integrations-${theme}-${width}.png` });
      const row = field.closest('[data-settings-row]')!.getBoundingClientRect();
      const run = within(field.closest('[data-settings-row]') as HTMLElement)
        .getByRole('button', { name: t('apiKeysSettings.testRun') })
        .getBoundingClientRect();
      const box = field.getBoundingClientRect();
      const inset = width < 768 ? 16 : 15;
      expect(box.left - row.left).toBeCloseTo(inset, 0);
      expect(row.right - run.right).toBeCloseTo(inset, 0);
      expect(box.width).toBeGreaterThan((row.width - 2 * inset) * 0.6);
      expect(run.top).toBeLessThan(box.bottom);
      for (const control of [...document.querySelectorAll('button, input, code, pre')]) {
        expect(control.getBoundingClientRect().right).toBeLessThanOrEqual(width);
      }
      for (const badge of screen.getAllByText(t('apiKeysSettings.scopeRead'))) {
        const lineHeight = parseFloat(getComputedStyle(badge).lineHeight);
        expect(badge.getBoundingClientRect().height).toBeLessThan(lineHeight * 1.5 + 4);
      }
      expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
    },
  );

  it.each([
    [390, 'en'],
    [390, 'ru'],
    [1280, 'en'],
    [1280, 'ru'],
  ] as const)('at %i px in %s the new key form breaks no label inside a word', async (width, locale) => {
    await showAt(width, 844, 'light');
    setLocale(locale);
    drawPage();
    await userEvent.click(await screen.findByRole('button', { name: t('apiKeysSettings.create') }));
    const name = await screen.findByRole('textbox', { name: t('apiKeysSettings.name') });
    name.scrollIntoView({ block: 'start' });
    await settled(document.body);
    await page.screenshot({
      path: `../../../../build/screens/kit/integrations-new-key-${locale}-${width}.png`,
    });
    const labels = [...document.querySelectorAll('.settings-row__label')];
    expect(labels.length).toBeGreaterThan(3);
    for (const label of labels) {
      const text = label.firstChild!;
      for (const word of (text.textContent ?? '').matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(text, word.index);
        range.setEnd(text, word.index + word[0].length);
        // A word drawn over two lines has a box on each.
        expect(range.getClientRects().length, word[0]).toBe(1);
      }
    }
  });
});
