import { afterEach, describe, expect, it } from 'vitest';
import { page } from 'vitest/browser';
import { cleanup, render, screen, within } from '@testing-library/vue';
import { useI18n } from '@i18n';
import { paintPage, settled } from '../../shell/testing/paintedPage';
import ShortcutsHelp from './ShortcutsHelp.vue';

const { t } = useI18n();

paintPage();

const CASES = [
  [390, 844, 'light'],
  [390, 844, 'dark'],
  [1280, 800, 'light'],
  [1280, 800, 'dark'],
] as const;

afterEach(() => {
  cleanup();
  paintPage();
});

describe('the shortcut help on screen', () => {
  it.each(CASES)('fits %i×%i in %s, with caps right of their texts', async (width, height, theme) => {
    await page.viewport(width, height);
    paintPage(theme);
    render(ShortcutsHelp, { props: { open: true, mac: false } });
    const dialog = await screen.findByRole('dialog', { name: t('shortcuts.title') });
    await settled(dialog);

    const box = dialog.getBoundingClientRect();
    expect(box.left).toBeGreaterThanOrEqual(0);
    expect(box.right).toBeLessThanOrEqual(width);
    expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);

    const row = screen.getByText(t('shortcuts.redo')).closest('li');
    if (!row) throw new Error('no redo row');
    const caps = within(row).getAllByText((_text, element) => element?.tagName === 'KBD');
    expect(caps.map((cap) => cap.textContent)).toEqual(['Ctrl', 'Shift', 'Z']);
    const text = screen.getByText(t('shortcuts.redo')).getBoundingClientRect();
    const first = caps[0]!.getBoundingClientRect();
    expect(first.left).toBeGreaterThanOrEqual(text.right);
    expect(first.width).toBeGreaterThanOrEqual(20);
    // The caps share one line and sit 4 px apart.
    expect(caps[1]!.getBoundingClientRect().left - first.right).toBeCloseTo(4, 0);
    expect(caps[1]!.getBoundingClientRect().top).toBeCloseTo(first.top, 0);

    await page.screenshot({ path: `../../../build/screenshots/shell/shortcuts-help-${width}-${theme}.png` });
  });
});
