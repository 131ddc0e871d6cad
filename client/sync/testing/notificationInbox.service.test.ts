import { describe, expect, it } from 'vitest';
import { createNotificationInbox } from '@core';
import { installFakeAccountPort } from '@core/testing';
import { type TestSession, useLocalService } from './localService';

const service = useLocalService();

interface Sent {
  method: string;
  path: string;
  headers: Headers;
  credentials: RequestCredentials | undefined;
}

let counter = 0;

async function signedInInbox(token: string | null = 'session') {
  const email = `inbox.${Date.now()}.${(counter += 1)}@example.test`;
  await service.createUser(email);
  const session: TestSession = await service.mintSession(email);
  const sent: Sent[] = [];
  const account = installFakeAccountPort();
  account.apiBase = service.url;
  account.csrfToken = session.csrfToken;
  // The session-aware fetch of a signed-in desktop: the session token rides on every request.
  account.fetch = (input, init) => {
    const headers = new Headers(init?.headers);
    if (token !== null) headers.set('Authorization', 'QuomaSession ' + session.token);
    const url = new URL(String(input));
    sent.push({
      method: init?.method ?? 'GET',
      path: url.pathname + url.search,
      headers,
      credentials: init?.credentials,
    });
    return fetch(input, { ...init, headers, credentials: 'omit' });
  };
  const seed = async (notification: { title: string; body?: string; url?: string }) => {
    const answer = await fetch(new URL(service.url).origin + '/__test/notifications', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email, ...notification }),
    });
    expect(answer.status).toBe(200);
    return ((await answer.json()) as { id: string }).id;
  };
  const inbox = createNotificationInbox({ origin: () => 'quoma-app://localhost' });
  return { inbox, seed, sent, session, account };
}

describe('the notification inbox against the service', () => {
  it('reads the unread count and the inbox newest first with their targets', async () => {
    const { inbox, seed, sent } = await signedInInbox();
    await seed({ title: 'Assigned to you', body: 'Quarterly report', url: '/item/abc' });
    await seed({ title: 'Mentioned', url: 'quoma-app://localhost/shared/w1/item/x?c=1#n' });
    await seed({ title: 'Elsewhere', url: 'https://elsewhere.test/page' });

    await inbox.refreshCount();
    expect(inbox.state.unreadCount).toBe(3);
    await inbox.refresh();
    expect(inbox.state.loaded).toBe(true);
    expect(inbox.state.items.map((item) => item.title)).toEqual([
      'Elsewhere',
      'Mentioned',
      'Assigned to you',
    ]);
    expect(inbox.state.items[2]).toMatchObject({
      body: 'Quarterly report',
      read_at: null,
      payload: { url: '/item/abc' },
    });
    expect(inbox.state.items.map((item) => inbox.targetPath(item))).toEqual([
      null,
      '/shared/w1/item/x?c=1#n',
      '/item/abc',
    ]);
    expect(sent.map((request) => request.path)).toEqual([
      '/auth/notifications/unread-count',
      '/auth/notifications/inbox?limit=20',
    ]);
    expect(sent.every((request) => request.credentials === 'include')).toBe(true);
  });

  it('marks one read and then all read with the CSRF header, and the service keeps it', async () => {
    const { inbox, seed, sent, session } = await signedInInbox();
    await seed({ title: 'One' });
    await seed({ title: 'Two' });
    await seed({ title: 'Three' });
    await inbox.refresh();
    const first = inbox.state.items[0]!;

    await inbox.markRead(first.id);
    expect(first.read_at).not.toBeNull();
    expect(inbox.state.unreadCount).toBe(2);
    const patch = sent.at(-1)!;
    expect(patch).toMatchObject({ method: 'PATCH', path: `/auth/notifications/${first.id}/read` });
    expect(patch.headers.get('x-csrf-token')).toBe(session.csrfToken);
    await inbox.refresh();
    expect(inbox.state.unreadCount).toBe(2);
    expect(inbox.state.items[0]!.read_at).not.toBeNull();

    await inbox.markAllRead();
    expect(sent.at(-1)).toMatchObject({ method: 'POST', path: '/auth/notifications/read-all' });
    expect(sent.at(-1)!.headers.get('x-csrf-token')).toBe(session.csrfToken);
    await inbox.refresh();
    expect(inbox.state.unreadCount).toBe(0);
    expect(inbox.state.items.every((item) => item.read_at !== null)).toBe(true);
  });

  it('undoes a mark-read the service refuses for a missing CSRF token', async () => {
    const { inbox, seed, account } = await signedInInbox();
    await seed({ title: 'Guarded' });
    await inbox.refresh();
    account.csrfToken = null;
    await inbox.markRead(inbox.state.items[0]!.id);
    expect(inbox.state.items[0]!.read_at).toBeNull();
    expect(inbox.state.unreadCount).toBe(1);
  });

  it('round-trips the e-mail digest preference', async () => {
    const { inbox } = await signedInInbox();
    await inbox.loadPreferences();
    expect(inbox.state.preferences).toEqual({ emailDigest: false, loaded: true });
    expect(await inbox.setEmailDigest(true)).toBe(true);

    const again = createNotificationInbox();
    await again.loadPreferences();
    expect(again.state.preferences.emailDigest).toBe(true);
    expect(await again.setEmailDigest(false)).toBe(true);
    await inbox.loadPreferences();
    expect(inbox.state.preferences.emailDigest).toBe(false);
  });

  it('is answered 401 without a session, and the store keeps its state', async () => {
    const { inbox, seed, sent } = await signedInInbox(null);
    await seed({ title: 'Unseen' });
    await inbox.refreshCount();
    await inbox.refresh();
    await inbox.loadPreferences();
    expect(await inbox.setEmailDigest(true)).toBe(false);
    expect(inbox.state).toMatchObject({
      items: [],
      unreadCount: 0,
      loaded: false,
      preferences: { emailDigest: false, loaded: false },
    });
    const statuses = await Promise.all(
      ['/unread-count', '/inbox', '/preferences'].map(
        async (path) => (await fetch(service.url + '/auth/notifications' + path)).status,
      ),
    );
    expect(statuses).toEqual([401, 401, 401]);
    expect(sent).toHaveLength(4);
  });
});
