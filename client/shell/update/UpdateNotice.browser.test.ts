import '../../assets/styles/global.css';
import {
  createDesktopPlatform,
  createDesktopUpdate,
  formatPercent,
  UPDATE_CHOICES_KEY,
  type UpdateChoices,
} from '@core';
import { createFakeHost, createMemoryStorage, type FakeHostState } from '@core/testing';
import { useI18n } from '@i18n';
import { cleanup, configure, render, screen, waitFor, within } from '@testing-library/vue';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { reactive } from 'vue';
import { createAppearance } from '../appearance/useAppearance';
import UpdateNotice from './UpdateNotice.vue';
import { UPDATE_SOURCES, type UpdateSources } from './updateSources';

// Step changes animate and the machine may be busy: give the waits for them room.
configure({ asyncUtilTimeout: 5_000 });

const { t, locale, setLocale } = useI18n();
const appearance = createAppearance({
  storage: () => createMemoryStorage(),
  syncSystemBars: async () => undefined,
});
beforeAll(() => appearance());
afterEach(() => {
  cleanup();
  setLocale('ru');
  appearance().setTheme('light');
});

const OFFER = {
  version: '2.4.0',
  body: 'Faster start and calmer sync.\n- Lists open at once\n- Reminders survive a restart',
  pubDate: '2026-03-01T09:00:00Z',
};
const STARTED = { event: 'Started', data: { contentLength: 100 } };
const HALF = { event: 'Progress', data: { chunkLength: 40 } };
const FINISHED = { event: 'Finished' };

async function mountNotice(
  host: Partial<FakeHostState> = {},
  options: { choices?: UpdateChoices; syncStatus?: UpdateSources['syncStatus'] } = {},
) {
  const fake = createFakeHost({ state: { appVersion: '2.3.0', ...host } });
  const platform = await createDesktopPlatform('2.3.0', { selfUpdate: true, bridge: fake.bridge });
  const storage = createMemoryStorage();
  if (options.choices) storage.setItem(UPDATE_CHOICES_KEY, JSON.stringify(options.choices));
  const controller = createDesktopUpdate({
    platform: () => platform,
    locale: () => locale.value,
    storage: () => storage,
    now: Date.now,
    isOffline: () => false,
  });
  const update = controller.use();
  const syncStatus = reactive(options.syncStatus ?? { phase: 'idle' as const, error: null });
  render(UpdateNotice, {
    global: { provide: { [UPDATE_SOURCES as symbol]: { update, syncStatus } } },
  });
  return { fake, update, controller, syncStatus, storage };
}

const bar = () => screen.getByRole('status');
const buttonNames = () =>
  screen
    .queryAllByRole('button')
    .map((button) => button.getAttribute('aria-label') ?? button.textContent?.trim());

describe('the update bar', () => {
  it('stays hidden without self-update', async () => {
    const fake = createFakeHost({ state: { osType: 'linux' } });
    const platform = await createDesktopPlatform('2.3.0', { selfUpdate: true, bridge: fake.bridge });
    const update = createDesktopUpdate({
      platform: () => platform,
      locale: () => 'en',
      storage: () => null,
      now: Date.now,
      isOffline: () => false,
    }).use();
    const syncStatus = { phase: 'error' as const, error: 'update_required' };
    const view = render(UpdateNotice, {
      global: { provide: { [UPDATE_SOURCES as symbol]: { update, syncStatus } } },
    });
    expect(view.container.textContent).toBe('');
  });

  it('offers an available version with what is new, install and a remind-tomorrow close', async () => {
    const parts = await mountNotice({ update: OFFER });
    expect(screen.queryByRole('status')).toBeNull();
    await parts.update.check();
    await waitFor(() =>
      expect(bar().textContent).toBe(t('usability.updateVersionAvailable', { version: '2.4.0' })),
    );
    expect(buttonNames()).toEqual([
      t('usability.updateWhatsNew'),
      t('usability.updateInstall'),
      t('usability.updateRemindTomorrow'),
    ]);
    const close = screen.getByRole('button', { name: t('usability.updateRemindTomorrow') });
    expect(close.getAttribute('title')).toBe(t('usability.updateRemindTomorrow'));
    expect(close.textContent?.trim()).toBe('');
    await userEvent.click(close);
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect(parts.update.offerPutOff.value).toBe(true);
  });

  it.each([
    ['without a known size', [], null],
    ['with a known percentage', [STARTED, HALF], 0.4],
  ])('shows a download %s without buttons', async (_case, events, fraction) => {
    const parts = await mountNotice({ update: OFFER, installEvents: events });
    const release = fraction === null ? parts.fake.hold('plugin:updater|download_and_install') : null;
    await parts.update.check();
    await userEvent.click(await screen.findByRole('button', { name: t('usability.updateInstall') }));
    const expected =
      t('usability.updateDownloading') +
      (fraction === null ? '' : '\u00a0' + formatPercent(fraction, locale.value));
    await waitFor(() => expect(bar().textContent).toBe(expected));
    expect(buttonNames()).toEqual([]);
    release?.();
  });

  it('shows the installation without buttons', async () => {
    const parts = await mountNotice({ update: OFFER, installEvents: [STARTED, FINISHED] });
    await parts.update.check();
    void parts.update.install();
    await waitFor(() => expect(bar().textContent).toBe(t('usability.updateInstalling')));
    expect(buttonNames()).toEqual([]);
  });

  it.each([
    ['bad signature', 'usability.updateSignatureFailed'],
    ['network unreachable', 'usability.updateDownloadFailed'],
    ['disk full', 'usability.updateFailed'],
  ] as const)('offers a retry after an install failure (%s)', async (failure, key) => {
    const parts = await mountNotice({ update: OFFER, installFailure: failure });
    await parts.update.check();
    await parts.update.install();
    await waitFor(() => expect(bar().textContent).toBe(t(key)));
    expect(buttonNames()).toEqual([t('usability.syncRetry')]);
    parts.fake.state.installFailure = null;
    parts.fake.state.installEvents = [STARTED, HALF];
    await userEvent.click(screen.getByRole('button', { name: t('usability.syncRetry') }));
    await waitFor(() => expect(parts.update.state.phase).toBe('downloading'));
  });

  it('says once that the version being installed now runs, with what is new and dismiss', async () => {
    const installing = { version: '2.3.0', notes: 'Calmer sync', date: null };
    const parts = await mountNotice({}, { choices: { installing } });
    const stop = parts.controller.startUpdateChecks();
    await waitFor(() => expect(bar().textContent).toBe(t('usability.updateInstalled', { version: '2.3.0' })));
    expect(buttonNames()).toEqual([t('usability.updateWhatsNew'), t('usability.updateDismiss')]);
    expect(screen.getByRole('button', { name: t('usability.updateDismiss') }).getAttribute('title')).toBe(
      t('usability.updateDismiss'),
    );
    await userEvent.click(screen.getByRole('button', { name: t('usability.updateDismiss') }));
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    stop();
  });

  it('asks for the newer client the server requires, without a close button', async () => {
    const parts = await mountNotice(
      { update: OFFER },
      { syncStatus: { phase: 'error', error: 'update_required' } },
    );
    await waitFor(() => expect(bar().textContent).toBe(t('usability.syncUpdateRequired')));
    expect(buttonNames()).toEqual([t('usability.updateInstall')]);
    await parts.update.check();
    expect(buttonNames()).toEqual([t('usability.updateWhatsNew'), t('usability.updateInstall')]);
  });

  it('shows a failed check with a retry only when the server requires a newer client', async () => {
    const parts = await mountNotice({}, { syncStatus: { phase: 'error', error: 'update_required' } });
    parts.fake.failNext('plugin:updater|check', 'network unreachable');
    await parts.update.check();
    await waitFor(() => expect(bar().textContent).toBe(t('usability.updateCheckFailed')));
    expect(buttonNames()).toEqual([t('usability.syncRetry')]);
    parts.syncStatus.phase = 'idle';
    parts.syncStatus.error = null;
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
  });
});

describe('the release notes dialog', () => {
  it('shows the offer with its date and notes, gives focus back on close and puts it off with later', async () => {
    setLocale('en');
    const parts = await mountNotice({ update: OFFER });
    await parts.update.check();
    const whatsNew = await screen.findByRole('button', { name: t('usability.updateWhatsNew') });
    await userEvent.click(whatsNew);
    const dialog = await screen.findByRole('dialog', {
      name: t('usability.updateTitle', { version: '2.4.0' }),
    });
    expect(within(dialog).getByText(t('usability.updateReleased', { date: 'March 1, 2026' }))).toBeTruthy();
    expect(within(dialog).getByText('Faster start and calmer sync.')).toBeTruthy();
    expect(
      within(dialog)
        .getAllByRole('listitem')
        .map((item) => item.textContent),
    ).toEqual(['Lists open at once', 'Reminders survive a restart']);
    const footer = ['usability.updateSkip', 'usability.updateLater', 'usability.updateInstall'] as const;
    for (const key of footer) expect(within(dialog).getByRole('button', { name: t(key) })).toBeTruthy();
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(whatsNew));
    await userEvent.click(whatsNew);
    const reopened = await screen.findByRole('dialog');
    await userEvent.click(within(reopened).getByRole('button', { name: t('usability.updateLater') }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(parts.update.offerPutOff.value).toBe(true);
  });

  it('skips the version from the dialog', async () => {
    const parts = await mountNotice({ update: { ...OFFER, body: '' } });
    await parts.update.check();
    await userEvent.click(await screen.findByRole('button', { name: t('usability.updateWhatsNew') }));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText(t('usability.updateNoNotes'))).toBeTruthy();
    await userEvent.click(within(dialog).getByRole('button', { name: t('usability.updateSkip') }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(parts.update.offerSkipped.value).toBe(true);
  });

  it('installs from the dialog, shows the progress and keeps the close control off while installing', async () => {
    const parts = await mountNotice({ update: OFFER, installEvents: [STARTED, FINISHED] });
    await parts.update.check();
    await userEvent.click(await screen.findByRole('button', { name: t('usability.updateWhatsNew') }));
    const dialog = await screen.findByRole('dialog');
    await userEvent.click(within(dialog).getByRole('button', { name: t('usability.updateInstall') }));
    await waitFor(() =>
      expect(within(dialog).getByRole('status').textContent?.trim()).toBe(t('usability.updateInstalling')),
    );
    const close = within(dialog).getByRole('button', { name: t('common.close') }) as HTMLButtonElement;
    expect(close.disabled).toBe(true);
    await userEvent.keyboard('{Escape}');
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('shows a failed install with its text as an alert and a retry', async () => {
    const parts = await mountNotice({ update: OFFER, installFailure: 'bad signature' });
    await parts.update.check();
    await parts.update.install();
    parts.update.whatsNewOpen.value = true;
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByRole('alert').textContent?.trim()).toBe(t('usability.updateSignatureFailed'));
    expect(within(dialog).queryByRole('button', { name: t('usability.updateSkip') })).toBeNull();
    expect(within(dialog).getByRole('button', { name: t('usability.syncRetry') })).toBeTruthy();
  });

  it('shows the version just installed with one button that also dismisses the bar', async () => {
    const installing = { version: '2.3.0', notes: '- Calmer sync', date: null };
    const parts = await mountNotice({}, { choices: { installing } });
    const stop = parts.controller.startUpdateChecks();
    await userEvent.click(await screen.findByRole('button', { name: t('usability.updateWhatsNew') }));
    const dialog = await screen.findByRole('dialog', {
      name: t('usability.updateTitle', { version: '2.3.0' }),
    });
    const buttons = within(dialog)
      .getAllByRole('button')
      .map((button) => button.getAttribute('aria-label') ?? button.textContent?.trim());
    expect(buttons).toEqual([t('common.close'), t('usability.updateGotIt')]);
    await userEvent.click(within(dialog).getByRole('button', { name: t('usability.updateGotIt') }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(parts.update.justUpdatedNotice.value).toBe(false);
    expect(screen.queryByRole('status')).toBeNull();
    stop();
  });
});

describe('the bar and dialog on screen', () => {
  const layouts = [1280, 390].flatMap((width) =>
    (['light', 'dark'] as const).map((theme) => [width, theme] as const),
  );

  it.each(layouts)('at %i px in the %s theme fit the window', async (width, theme) => {
    await page.viewport(width, width === 390 ? 844 : 800);
    appearance().setTheme(theme);
    document.body.style.margin = '0';
    document.body.style.background = 'var(--color-bg)';
    const parts = await mountNotice({ update: OFFER });
    await parts.update.check();
    const notice = (await screen.findByRole('status')).parentElement!;
    const box = notice.getBoundingClientRect();
    expect(box.left).toBeGreaterThanOrEqual(0);
    expect(box.right).toBeLessThanOrEqual(document.documentElement.clientWidth + 0.5);
    for (const button of screen.getAllByRole('button')) {
      const rect = button.getBoundingClientRect();
      expect(rect.right).toBeLessThanOrEqual(box.right + 0.5);
      expect(rect.bottom).toBeLessThanOrEqual(box.bottom + 0.5);
    }
    await page.screenshot({ path: `../../../build/screens/update/notice-${theme}-${width}.png` });
    await userEvent.click(screen.getByRole('button', { name: t('usability.updateWhatsNew') }));
    const dialog = await screen.findByRole('dialog');
    await waitFor(() => {
      const rect = dialog.getBoundingClientRect();
      expect(rect.left).toBeGreaterThanOrEqual(0);
      expect(rect.right).toBeLessThanOrEqual(document.documentElement.clientWidth + 0.5);
      expect(rect.bottom).toBeLessThanOrEqual(window.innerHeight + 0.5);
    });
    for (const button of within(dialog).getAllByRole('button')) {
      expect(button.getBoundingClientRect().right).toBeLessThanOrEqual(
        dialog.getBoundingClientRect().right + 0.5,
      );
    }
    await page.screenshot({ path: `../../../build/screens/update/dialog-${theme}-${width}.png` });
  });
});
