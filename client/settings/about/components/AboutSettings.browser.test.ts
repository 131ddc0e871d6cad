import '../../../assets/styles/global.css';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { useI18n } from '@i18n';
import { legalLinks, setUsageEnabled, trackUsage, usageState } from '@sync';
import { OPEN_SOURCE_LIBRARIES } from '../openSource';
import AboutSettings from './AboutSettings.vue';

const { t, locale } = useI18n();

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  setUsageEnabled(true);
});

describe('AboutSettings', () => {
  it('copies the version and shows the check mark only when the clipboard takes it', async () => {
    const write = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue();
    render(AboutSettings, { props: { version: '1.2.3' } });
    const button = screen.getByRole('button', { name: `${t('settings.aboutCopyVersion')}: 1.2.3` });
    await userEvent.click(button);
    expect(write).toHaveBeenCalledWith('Corvane Quoma 1.2.3');
    await waitFor(() => expect(button.querySelector('svg')?.outerHTML).toBeTruthy());
    const copiedMark = button.innerHTML;
    write.mockRejectedValue(new Error('denied'));
    cleanup();
    render(AboutSettings, { props: { version: '1.2.3' } });
    const again = screen.getByRole('button', { name: `${t('settings.aboutCopyVersion')}: 1.2.3` });
    const before = again.innerHTML;
    await userEvent.click(again);
    expect(again.innerHTML).toBe(before);
    expect(copiedMark).not.toBe(before);
  });

  it('links support and the legal documents for the current language and ends with the rights notice', () => {
    render(AboutSettings, { props: { version: '1.2.3' } });
    const links = legalLinks(locale.value);
    const legal = screen.getByTestId('legal-links');
    expect(
      [...legal.querySelectorAll('a')].map((link) => [link.textContent?.trim(), link.getAttribute('href')]),
    ).toEqual([
      [t('settings.legal.privacy'), links.privacy],
      [t('settings.legal.terms'), links.terms],
      [t('settings.legal.offer'), links.offer],
    ]);
    expect(screen.getByRole('link', { name: t('settings.helpCenter') }).getAttribute('target')).toBe(
      '_blank',
    );
    const year = new Date().getFullYear();
    expect(screen.getByText(`© 2024–${year} ${t('app.company')}`)).toBeTruthy();
  });

  it('opens and closes the open-source list built from the dependencies', async () => {
    render(AboutSettings, { props: { version: '1.2.3' } });
    const toggle = screen.getByTestId('about-libraries');
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    await userEvent.click(toggle);
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    const vue = OPEN_SOURCE_LIBRARIES.find((library) => library.name === 'vue')!;
    const row = screen.getByRole('link', {
      name: new RegExp(`^vue\\s*${vue.version.replace(/\./g, '\\.')}`),
    });
    expect(row.getAttribute('href')).toBe(vue.homepage);
    expect(row.textContent).toContain('MIT');
    await userEvent.click(toggle);
    expect(screen.queryByRole('link', { name: /^vue\s/ })).toBeNull();
  });

  it('switches usage statistics off for the queue at once', async () => {
    render(AboutSettings, { props: { version: '1.2.3' } });
    const toggle = screen.getByRole('switch', { name: t('settings.usageStats') });
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    await userEvent.click(toggle);
    expect(usageState.enabled).toBe(false);
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    expect(trackUsage('feature_used', { feature: 'settings' })).toBe(false);
  });

  it('opens the feedback form from its row and closes it again', async () => {
    render(AboutSettings, { props: { version: '1.2.3' } });
    await userEvent.click(screen.getByTestId('about-feedback'));
    const dialog = await screen.findByRole('dialog', { name: t('feedback.title') });
    expect(dialog).toBeTruthy();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });
});
