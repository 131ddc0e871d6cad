import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import { installFakeAccountPort, resetNotificationInbox, type FakeAccountPort } from '@core/testing';
import { useI18n } from '@i18n';
import { paintPage } from '../testing/paintedPage';
import NotificationBell from './NotificationBell.vue';

const { t, setLocale } = useI18n();

interface Served {
  unread: number;
  items: Array<Record<string, unknown>>;
}

let account: FakeAccountPort;
let served: Served;
let requests: { method: string; path: string }[];
let router: Router;

const minutesAgo = (minutes: number) => new Date(Date.now() - minutes * 60_000).toISOString();

beforeEach(async () => {
  paintPage();
  resetNotificationInbox();
  requests = [];
  served = {
    unread: 2,
    items: [
      {
        id: 'n1',
        title: 'Assigned to you',
        body: 'Quarterly report',
        created_at: minutesAgo(5),
        read_at: null,
        payload: { url: '/item/abc' },
      },
      {
        id: 'n2',
        title: 'Mentioned elsewhere',
        created_at: minutesAgo(60),
        read_at: null,
        payload: { url: 'https://elsewhere.test/x' },
      },
      { id: 'n3', title: 'Old news', created_at: minutesAgo(3000), read_at: minutesAgo(2000) },
    ],
  };
  account = installFakeAccountPort();
  account.apiBase = 'https://api.test';
  account.fetch = async (input, init) => {
    const url = new URL(String(input));
    const method = init?.method ?? 'GET';
    requests.push({ method, path: url.pathname + url.search });
    if (url.pathname.endsWith('/unread-count')) return Response.json({ unread_count: served.unread });
    if (url.pathname.endsWith('/inbox'))
      return Response.json({ items: served.items, unread_count: served.unread });
    return Response.json({ ok: true });
  };
  router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/today');
});
afterEach(() => {
  cleanup();
  resetNotificationInbox();
});

const mount = () => render(NotificationBell, { global: { plugins: [router] } });

describe.each(['ru', 'en'])('NotificationBell in %s', (locale) => {
  beforeEach(() => setLocale(locale));

  it('names the unread count and shows the dot while unread notifications exist', async () => {
    mount();
    const bell = await screen.findByRole('button', { name: t('notifications.unreadBadge', { count: 2 }) });
    expect(bell.querySelector('[data-unread-dot]')).not.toBeNull();
    expect(bell.getAttribute('title')).toBe(t('notifications.title'));
    cleanup();
    resetNotificationInbox();
    served.unread = 0;
    mount();
    const quiet = await screen.findByRole('button', { name: t('notifications.title') });
    await expect
      .poll(() => requests.filter((request) => request.path.endsWith('/unread-count')).length)
      .toBe(2);
    expect(quiet.querySelector('[data-unread-dot]')).toBeNull();
  });

  it('loads the inbox on opening; Escape closes it and gives the focus back to the bell', async () => {
    mount();
    const bell = await screen.findByRole('button', { name: t('notifications.unreadBadge', { count: 2 }) });
    await userEvent.click(bell);
    // The panel is named by the bell that opens it.
    const panel = await screen.findByRole('dialog', { name: t('notifications.unreadBadge', { count: 2 }) });
    expect(requests.map((request) => request.path)).toContain('/auth/notifications/inbox?limit=20');
    await expect.poll(() => panel.querySelectorAll('li button').length).toBe(3);
    expect(screen.getByRole('heading', { name: t('notifications.title') })).toBeTruthy();
    expect(screen.getByRole('button', { name: t('notifications.markAllRead') })).toBeTruthy();
    expect(screen.getByText('Quarterly report')).toBeTruthy();
    const oldRow = screen.getByRole('button', { name: /Old news/ });
    expect(getComputedStyle(oldRow).opacity).toBe('0.6');
    await userEvent.keyboard('{Escape}');
    await expect.poll(() => screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(bell);
  });

  it('shows the empty text when the inbox holds nothing', async () => {
    served = { unread: 0, items: [] };
    mount();
    await userEvent.click(await screen.findByRole('button', { name: t('notifications.title') }));
    expect(await screen.findByText(t('notifications.empty'))).toBeTruthy();
    expect(screen.queryByRole('button', { name: t('notifications.markAllRead') })).toBeNull();
  });

  it('choosing a row marks it read, closes and navigates only to a target of this origin', async () => {
    mount();
    const bell = await screen.findByRole('button', { name: t('notifications.unreadBadge', { count: 2 }) });
    await userEvent.click(bell);
    await userEvent.click(await screen.findByRole('button', { name: /Mentioned elsewhere/ }));
    await expect.poll(() => screen.queryByRole('dialog')).toBeNull();
    expect(requests.at(-1)).toEqual({ method: 'PATCH', path: '/auth/notifications/n2/read' });
    expect(router.currentRoute.value.fullPath).toBe('/today');
    await expect
      .poll(() => bell.getAttribute('aria-label'))
      .toBe(t('notifications.unreadBadge', { count: 1 }));

    await userEvent.click(bell);
    await userEvent.click(await screen.findByRole('button', { name: /Assigned to you/ }));
    await expect.poll(() => router.currentRoute.value.fullPath).toBe('/item/abc');
    expect(requests.filter((request) => request.method === 'PATCH').map((request) => request.path)).toEqual([
      '/auth/notifications/n2/read',
      '/auth/notifications/n1/read',
    ]);
  });
});

describe('NotificationBell on the page', () => {
  it.each(
    [
      [1280, 800],
      [390, 844],
    ].flatMap(([width, height]) =>
      (['light', 'dark'] as const).map((theme) => [width!, height!, theme] as const),
    ),
  )('at %i x %i px in the %s theme keeps its pop-over inside the window', async (width, height, theme) => {
    await page.viewport(width, height);
    paintPage(theme);
    setLocale('ru');
    render(
      {
        components: { NotificationBell },
        template: '<div style="display:flex;justify-content:flex-end;padding:8px"><NotificationBell /></div>',
      },
      { global: { plugins: [router] } },
    );
    await userEvent.click(
      await screen.findByRole('button', { name: t('notifications.unreadBadge', { count: 2 }) }),
    );
    const panel = await screen.findByRole('dialog');
    await expect.poll(() => panel.querySelectorAll('li button').length).toBe(3);
    const box = panel.getBoundingClientRect();
    expect(box.left).toBeGreaterThanOrEqual(0);
    expect(box.right).toBeLessThanOrEqual(width);
    expect(box.bottom).toBeLessThanOrEqual(height);
    await page.screenshot({ path: `../../../build/screens/notifications/bell-${theme}-${width}.png` });
    paintPage('light');
  });
});
