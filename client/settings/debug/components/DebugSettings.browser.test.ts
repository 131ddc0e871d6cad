import '../../../assets/styles/global.css';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { useI18n } from '@i18n';
import { clearDebugLog, debugLog, setDebugEnabled, useDebugLog } from '@sync';
import DebugSettings from './DebugSettings.vue';

const { t } = useI18n();

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  setDebugEnabled(false);
  clearDebugLog();
});

/** The row of the log's buttons, told apart from the diagnostics row that has a Copy button too. */
const logRow = () =>
  within(
    screen
      .getByText(new RegExp(`\\d+ ${t('settings.debugEntries')}`))
      .closest('[data-settings-row]') as HTMLElement,
  );
const lines = () => [...document.querySelectorAll('.debug-line')].map((line) => line.textContent ?? '');

describe('DebugSettings', () => {
  it('lists the entries newest first while on, and keeps them through switching off and on', async () => {
    render(DebugSettings);
    expect(screen.queryByText(new RegExp(t('settings.debugEntries')))).toBeNull();
    await userEvent.click(screen.getByRole('switch', { name: t('settings.debugEnable') }));
    debugLog('sync', 'warn', 'pull deferred');
    await waitFor(() => expect(lines()).toHaveLength(2));
    expect(lines()[0]).toContain('pull deferred');
    expect(lines()[1]).toContain('Debug logging enabled');
    expect(screen.getByText(`2 ${t('settings.debugEntries')}`)).toBeTruthy();
    await userEvent.click(screen.getByRole('switch', { name: t('settings.debugEnable') }));
    expect(lines()).toHaveLength(0);
    await userEvent.click(screen.getByRole('switch', { name: t('settings.debugEnable') }));
    await waitFor(() => expect(lines()).toHaveLength(3));
  });

  it('downloads the log as text without the secrets its entries carried', async () => {
    setDebugEnabled(true);
    debugLog('sync', 'error', 'refresh failed: Authorization: Bearer tok-123', {
      csrfToken: 'csrf-456',
      url: 'https://h.example/a?token=q-789',
    });
    render(DebugSettings);
    let saved: Blob | null = null;
    let name = '';
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      saved = blob as Blob;
      return 'blob:debug';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      name = this.download;
    });
    await userEvent.click(screen.getByRole('button', { name: t('settings.debugExport') }));
    expect(name).toMatch(/^corvane-debug-\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.txt$/);
    expect(revoke).toHaveBeenCalledWith('blob:debug');
    const text = await saved!.text();
    expect(saved!.type).toBe('text/plain');
    expect(text).toContain('ERROR sync: refresh failed');
    for (const secret of ['tok-123', 'csrf-456', 'q-789']) expect(text).not.toContain(secret);
    expect(useDebugLog().entries).toHaveLength(2);
  });

  it('copies the same text, clears the log, and shows and copies the screen diagnostics', async () => {
    setDebugEnabled(true);
    const write = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue();
    render(DebugSettings);
    await userEvent.click(logRow().getByRole('button', { name: t('settings.debugCopy') }));
    expect(write.mock.calls[0]![0]).toMatch(/INFO general: Debug logging enabled$/);
    await userEvent.click(screen.getByRole('button', { name: t('settings.debugClear') }));
    expect(useDebugLog().entries).toHaveLength(0);
    await userEvent.click(screen.getByRole('button', { name: t('settings.viewportShow') }));
    const block = document.querySelector('pre')!;
    expect(JSON.parse(block.textContent ?? '')).toHaveProperty('window.innerWidth');
    await userEvent.click(screen.getAllByRole('button', { name: t('settings.viewportCopy') }).at(-1)!);
    expect(JSON.parse(write.mock.calls[1]![0])).toHaveProperty('screen');
    await userEvent.click(screen.getByRole('button', { name: t('settings.viewportHide') }));
    expect(document.querySelector('pre')).toBeNull();
  });
});
