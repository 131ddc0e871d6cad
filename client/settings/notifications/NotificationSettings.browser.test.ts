import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, within } from '@testing-library/vue';
import { h } from 'vue';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import {
  createDesktopPlatform,
  reminderClock,
  reminderFeedError,
  reminderFeedItems,
  reminderScheduleFailed,
  type PermissionAnswer,
  type PlatformAdapter,
  type ReminderFeedItem,
} from '@core';
import {
  createFakeHost,
  installFakeAccountPort,
  resetNotificationInbox,
  resetNotificationPermission,
  resetReminderState,
  type FakeAccountPort,
  type FakeHost,
} from '@core/testing';
import { useI18n, type TextKey } from '@i18n';
import { createAppearance } from '@shell';
import { createMemoryStorage } from '@core/testing';
import '../../assets/styles/global.css';
import NotificationSettings from './NotificationSettings.vue';
import {
  NOTIFICATION_SETTINGS_OPTIONS,
  type NotificationSettingsOptions,
} from './notificationSettingsOptions';

const { t, setLocale } = useI18n();
const NOW = Date.parse('2025-06-01T10:00:00.000Z');
const appearance = createAppearance({
  storage: () => createMemoryStorage(),
  syncSystemBars: async () => undefined,
});

let host: FakeHost;
let desktop: PlatformAdapter;
let account: FakeAccountPort;
let router: Router;
let preferences: () => Promise<Response>;

beforeEach(async () => {
  appearance().setTheme('light');
  localStorage.clear();
  resetReminderState(NOW);
  resetNotificationPermission();
  resetNotificationInbox();
  host = createFakeHost({ now: () => NOW });
  desktop = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: host.bridge });
  account = installFakeAccountPort();
  account.apiBase = 'https://api.test';
  preferences = async () => Response.json({ settings: { email_digest: true } });
  account.fetch = async (input) => {
    const path = new URL(String(input)).pathname;
    if (path.endsWith('/preferences')) return preferences();
    if (path.endsWith('/unread-count')) return Response.json({ unread_count: 3 });
    return Response.json({ items: [] });
  };
  router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/settings/notifications');
});
afterEach(() => {
  cleanup();
  resetNotificationInbox();
});

/** The desktop adapter over the fake host with the capability and permission a case names. */
function variant(options: { notifications?: boolean; permission?: PermissionAnswer; background?: boolean }) {
  return {
    ...desktop,
    capabilities: {
      ...desktop.capabilities,
      notifications: options.notifications ?? true,
      scheduledNotifications: options.background ?? desktop.capabilities.scheduledNotifications,
    },
    notifications: {
      ...desktop.notifications,
      permission: async () => options.permission ?? 'granted',
    },
  } satisfies PlatformAdapter;
}

function mount(platform: PlatformAdapter = desktop) {
  const options: NotificationSettingsOptions = { platform: () => platform, now: () => NOW };
  return render(NotificationSettings, {
    global: { plugins: [router], provide: { [NOTIFICATION_SETTINGS_OPTIONS as symbol]: options } },
  });
}

const permissionRow = () => document.querySelector<HTMLElement>('[data-permission-row]');

/** The desktop adapter on Linux, where the host's reminder agent rings reminders while closed. */
async function linuxDesktop(state: Parameters<typeof createFakeHost>[0] = {}) {
  const linuxHost = createFakeHost({ now: () => NOW, ...state, state: { osType: 'linux', ...state.state } });
  const platform = await createDesktopPlatform('9.9.9', { selfUpdate: false, bridge: linuxHost.bridge });
  return { linuxHost, platform };
}

const whenClosedSwitch = () => screen.findByRole('switch', { name: t('notificationSettings.whenClosed') });

const past = (count: number): ReminderFeedItem[] =>
  Array.from(
    { length: count },
    (_, index) =>
      ({
        id: `p${index}`,
        title: `Past task ${String(index).padStart(2, '0')}`,
        completedAt: null,
        deletedAt: null,
        reminders: [{ id: `r${index}`, at: new Date(NOW - (index + 1) * 3_600_000).toISOString() }],
      }) as unknown as ReminderFeedItem,
  );

describe.each(['ru', 'en'])('NotificationSettings in %s', (locale) => {
  beforeEach(() => setLocale(locale));

  it.each<[string, Parameters<typeof variant>[0], TextKey, TextKey, TextKey | null]>([
    [
      'absent',
      { notifications: false },
      'notificationSettings.unsupportedTitle',
      'notificationSettings.unsupportedDesc',
      null,
    ],
    [
      'denied',
      { permission: 'denied' },
      'notificationSettings.deniedTitle',
      'notificationSettings.deniedDesc',
      null,
    ],
    [
      'prompt',
      { permission: 'prompt' },
      'notificationSettings.allowTitle',
      'notificationSettings.allowDesc',
      'notificationSettings.allowRow',
    ],
    [
      'granted with background',
      { permission: 'granted', background: true },
      'notificationSettings.testTitle',
      'notificationSettings.testBackgroundDesc',
      'notificationSettings.testRow',
    ],
    [
      'granted without background',
      { permission: 'granted', background: false },
      'notificationSettings.testTitle',
      'notificationSettings.testOpenAppDesc',
      'notificationSettings.testRow',
    ],
  ])('shows the permission row for %s', async (_name, options, title, description, action) => {
    mount(variant(options));
    await expect.poll(() => permissionRow()?.textContent).toContain(t(description));
    const row = permissionRow()!;
    if (action) {
      expect(row.tagName).toBe('BUTTON');
      expect(within(row).getByText(t(action))).toBeTruthy();
    } else {
      expect(row.tagName).not.toBe('BUTTON');
      expect(within(row).getByText(t(title))).toBeTruthy();
    }
    const toggle = screen.getByRole('switch', { name: t('itemDetail.reminders') }) as HTMLButtonElement;
    expect(toggle.disabled).toBe(options.notifications === false);
  });

  it('sends the test notification through the host, 5 s ahead, and says it was sent', async () => {
    mount(variant({ permission: 'granted', background: true }));
    const row = await screen.findByRole('button', { name: new RegExp(t('notificationSettings.testRow')) });
    await userEvent.click(row);
    await expect.poll(() => screen.getByRole('status').textContent).toBe(t('usability.testSent'));
    expect(host.toasts.get('quoma-notification-test')).toMatchObject({
      title: t('usability.testNotification'),
      atMs: NOW + 5_000,
    });
  });

  it('lists past reminders ten at a time, latest first, and opens one', async () => {
    reminderFeedItems.value = past(25);
    reminderClock.value = NOW;
    mount();
    const section = await screen.findByRole('region', { name: t('reliability.pastReminders') });
    const titles = () =>
      within(section)
        .queryAllByRole('button')
        .map((button) => button.textContent ?? '');
    expect(titles()).toHaveLength(11);
    expect(titles()[0]).toContain('Past task 00');
    const more = within(section).getByRole('button', { name: t('recovery.more') });
    await userEvent.click(more);
    await userEvent.click(within(section).getByRole('button', { name: t('recovery.more') }));
    await expect.poll(() => titles().length).toBe(25);
    expect(within(section).queryByRole('button', { name: t('recovery.more') })).toBeNull();
    await userEvent.click(within(section).getByRole('button', { name: /Past task 24/ }));
    await expect.poll(() => router.currentRoute.value.fullPath).toBe('/item/p24');
  });

  it('shows the e-mail digest and the bell only when signed in; the switch waits for the preferences', async () => {
    let answer: (response: Response) => void = () => undefined;
    preferences = () => new Promise((resolve) => (answer = resolve));
    mount();
    const digest = (await screen.findByRole('switch', {
      name: t('notificationSettings.emailDigest'),
    })) as HTMLButtonElement;
    expect(screen.getByRole('heading', { name: t('usability.email') })).toBeTruthy();
    expect(
      await screen.findByRole('button', { name: t('notifications.unreadBadge', { count: 3 }) }),
    ).toBeTruthy();
    expect(digest.disabled).toBe(true);
    answer(Response.json({ settings: { email_digest: true } }));
    await expect.poll(() => digest.disabled).toBe(false);
    expect(digest.getAttribute('aria-checked')).toBe('true');

    cleanup();
    account.session.status = 'anonymous';
    mount();
    await screen.findByRole('switch', { name: t('itemDetail.reminders') });
    expect(screen.queryByRole('heading', { name: t('usability.email') })).toBeNull();
    expect(screen.queryByRole('switch', { name: t('notificationSettings.emailDigest') })).toBeNull();
    expect(screen.queryByText(t('notifications.title'))).toBeNull();
  });

  it('restores the digest switch and says so when the save fails', async () => {
    mount();
    const digest = await screen.findByRole('switch', { name: t('notificationSettings.emailDigest') });
    await expect.poll(() => (digest as HTMLButtonElement).disabled).toBe(false);
    account.fetch = async () => new Response('{}', { status: 500 });
    await userEvent.click(digest);
    await expect.poll(() => screen.getByRole('status').textContent).toBe(t('usability.preferenceFailed'));
    expect(digest.getAttribute('aria-checked')).toBe('true');
  });

  it('offers the retry row while the reminder sources failed and names a failed schedule', async () => {
    reminderFeedError.value = true;
    reminderScheduleFailed.value = true;
    mount();
    expect(await screen.findByRole('button', { name: new RegExp(t('usability.syncRetry')) })).toBeTruthy();
    expect(screen.getByText(t('reliability.reminderSourceFailed'))).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe(t('usability.notificationFailed'));
    reminderFeedError.value = false;
    await expect
      .poll(() => screen.queryByRole('button', { name: new RegExp(t('usability.syncRetry')) }))
      .toBeNull();
  });

  it('turns reminders while the app is closed off and on through the host; on by default', async () => {
    const { linuxHost, platform } = await linuxDesktop();
    mount(platform);
    const toggle = await whenClosedSwitch();
    await expect.poll(() => toggle.getAttribute('aria-checked')).toBe('true');
    expect(screen.getByText(t('notificationSettings.whenClosedDesc'))).toBeTruthy();
    await userEvent.click(toggle);
    await expect.poll(() => linuxHost.state.remindersWhenClosed).toBe(false);
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    await userEvent.click(toggle);
    await expect.poll(() => linuxHost.state.remindersWhenClosed).toBe(true);
    expect(linuxHost.callsOf('set_reminders_when_closed')).toEqual([{ enabled: false }, { enabled: true }]);
  });

  it('shows a setting turned off earlier and puts the switch back when the host refuses the change', async () => {
    const { linuxHost, platform } = await linuxDesktop({ state: { remindersWhenClosed: false } });
    mount(platform);
    const toggle = await whenClosedSwitch();
    await expect.poll(() => toggle.getAttribute('aria-checked')).toBe('false');
    linuxHost.failNext('set_reminders_when_closed', 'autostart-write-failed');
    await userEvent.click(toggle);
    await expect.poll(() => screen.getByRole('status').textContent).toBe(t('usability.preferenceFailed'));
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    expect(linuxHost.state.remindersWhenClosed).toBe(false);
  });

  it('offers the closed-app setting only where the host has it', async () => {
    mount();
    await screen.findByRole('switch', { name: t('usability.notificationPreview') });
    expect(screen.queryByRole('switch', { name: t('notificationSettings.whenClosed') })).toBeNull();
  });

  it('hides the device rows while reminders are off on this device', async () => {
    mount();
    const toggle = await screen.findByRole('switch', { name: t('itemDetail.reminders') });
    expect(screen.getByRole('group', { name: t('reliability.newReminders') })).toBeTruthy();
    await userEvent.click(toggle);
    await expect.poll(() => toggle.getAttribute('aria-checked')).toBe('false');
    expect(screen.queryByRole('group', { name: t('reliability.newReminders') })).toBeNull();
    expect(permissionRow()).toBeNull();
    expect(localStorage.getItem('corvane.device-notifications.v1')).toBe('off');
  });
});

describe('NotificationSettings on the page', () => {
  type Box = { left: number; right: number; top: number; bottom: number };
  const overlaps = (a: Box, b: Box) =>
    a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

  it.each(
    [
      [1280, 800],
      [390, 844],
    ].flatMap(([width, height]) =>
      (['light', 'dark'] as const).map((theme) => [width!, height!, theme] as const),
    ),
  )('at %i x %i px in the %s theme fits the window without overlaps', async (width, height, theme) => {
    await page.viewport(width, height);
    appearance().setTheme(theme);
    setLocale('ru');
    document.body.style.cssText = 'margin:0;background:var(--color-bg-sub)';
    reminderFeedItems.value = past(3);
    reminderClock.value = NOW;
    const { platform: linux } = await linuxDesktop();
    render(
      () =>
        h(
          'main',
          { style: `box-sizing:border-box;max-width:720px;margin:0 auto;padding:${width < 768 ? 16 : 32}px` },
          [h(NotificationSettings)],
        ),
      {
        global: {
          plugins: [router],
          provide: { [NOTIFICATION_SETTINGS_OPTIONS as symbol]: { platform: () => linux, now: () => NOW } },
        },
      },
    );
    await screen.findByRole('switch', { name: t('notificationSettings.emailDigest') });
    await expect.poll(() => permissionRow()).not.toBeNull();
    await whenClosedSwitch();
    const rows = [...document.querySelectorAll('[data-settings-row]')].map((row) =>
      row.getBoundingClientRect(),
    );
    expect(rows.length).toBeGreaterThan(6);
    for (const box of rows) {
      expect(box.left).toBeGreaterThanOrEqual(0);
      expect(box.right).toBeLessThanOrEqual(width);
    }
    for (let i = 0; i < rows.length; i += 1) {
      for (let j = i + 1; j < rows.length; j += 1) expect(overlaps(rows[i]!, rows[j]!)).toBe(false);
    }
    for (const control of screen.getAllByRole('switch')) {
      const box = control.getBoundingClientRect();
      expect(box.right).toBeLessThanOrEqual(width - 16);
    }
    expect(document.documentElement.scrollWidth).toBeLessThanOrEqual(width);
    await page.screenshot({ path: `../../../build/screens/notifications/settings-${theme}-${width}.png` });
    appearance().setTheme('light');
    document.body.style.cssText = '';
  });
});
