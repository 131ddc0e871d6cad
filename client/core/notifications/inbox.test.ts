import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installAccountPort, noAccountPort } from '../ports/account';
import { type FakeAccountPort, installFakeAccountPort } from '../testing/fakeAccountPort';
import { createFakeClock } from '../testing/fakeClock';
import { createNotificationInbox, type NotificationInboxItem, UNREAD_POLL_MS } from './inbox';

interface Sent {
  method: string;
  url: string;
  csrf: string | null;
  body?: string;
}

let account: FakeAccountPort;
let sent: Sent[];
let answer: (sent: Sent) => Response | Promise<Response>;

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const item = (id: string, read_at: string | null = null, url?: string): NotificationInboxItem => ({
  id,
  title: `Title ${id}`,
  created_at: '2025-06-01T09:00:00.000Z',
  read_at,
  ...(url === undefined ? {} : { payload: { url } }),
});

beforeEach(() => {
  account = installFakeAccountPort();
  account.apiBase = 'https://api.example';
  sent = [];
  answer = () => json({});
  account.fetch = async (input, init) => {
    const request: Sent = {
      method: init?.method ?? 'GET',
      url: String(input),
      csrf: new Headers(init?.headers).get('x-csrf-token'),
      body: typeof init?.body === 'string' ? init.body : undefined,
    };
    sent.push(request);
    return answer(request);
  };
});
afterEach(() => {
  installAccountPort(noAccountPort());
  vi.useRealTimers();
});

function inbox() {
  return createNotificationInbox({
    clock: createFakeClock('2025-06-01T10:00:00.000Z'),
    origin: () => 'https://app.example',
  });
}

async function loaded(items: NotificationInboxItem[], unread: number) {
  const store = inbox();
  answer = () => json({ items, unread_count: unread });
  await store.refresh();
  expect(sent.at(-1)?.url).toBe('https://api.example/auth/notifications/inbox?limit=20');
  return store;
}

describe('notification inbox', () => {
  it('empties and marks loaded when signed out, without asking the server', async () => {
    const store = await loaded([item('n1')], 1);
    account.session.status = 'anonymous';
    sent = [];
    await store.refresh();
    expect(store.state).toMatchObject({ items: [], unreadCount: 0, loaded: true, loading: false });
    expect(sent).toEqual([]);
  });

  it('marks one read with the CSRF header and undoes it when the server refuses', async () => {
    const store = await loaded([item('n/1'), item('n2')], 2);
    answer = () => json({});
    await store.markRead('n/1');
    expect(sent.at(-1)).toMatchObject({
      method: 'PATCH',
      url: 'https://api.example/auth/notifications/n%2F1/read',
      csrf: 'csrf-token',
    });
    expect(store.state.items[0]?.read_at).toBe('2025-06-01T10:00:00.000Z');
    expect(store.state.unreadCount).toBe(1);

    answer = (request) => (request.method === 'PATCH' ? json({}, 500) : json({ unread_count: 7 }));
    await store.markRead('n2');
    expect(store.state.items[1]?.read_at).toBeNull();
    expect(sent.at(-1)?.url).toBe('https://api.example/auth/notifications/unread-count');
    expect(store.state.unreadCount).toBe(7);
  });

  it('puts every read time back when marking all read fails', async () => {
    const store = await loaded([item('n1'), item('n2', '2025-05-01T00:00:00.000Z'), item('n3')], 2);
    answer = (request) =>
      request.method === 'POST' ? Promise.reject(new TypeError('offline')) : json({ unread_count: 2 });
    await store.markAllRead();
    expect(sent.find((request) => request.method === 'POST')).toMatchObject({
      url: 'https://api.example/auth/notifications/read-all',
      csrf: 'csrf-token',
    });
    expect(store.state.items.map((entry) => entry.read_at)).toEqual([null, '2025-05-01T00:00:00.000Z', null]);
    expect(store.state.unreadCount).toBe(2);
  });

  it.each([
    ['same-origin absolute', 'https://app.example/item/i1?x=1#c', '/item/i1?x=1#c'],
    ['relative path', '/item/i1', '/item/i1'],
    ['another origin', 'https://evil.example/item/i1', null],
    ['unparsable absolute', 'http://[bad', null],
    ['no url', undefined, null],
  ])('targetPath: %s', (_name, url, expected) => {
    expect(inbox().targetPath(item('n1', null, url))).toBe(expected);
  });

  it('polls the count every minute and on focus once started, and stops', async () => {
    vi.useFakeTimers();
    let focus: () => void = () => undefined;
    const store = createNotificationInbox({
      onFocus: (run) => {
        focus = run;
        return () => {
          focus = () => undefined;
        };
      },
    });
    const counts = () => sent.filter((request) => request.url.endsWith('/unread-count')).length;
    store.start();
    store.start();
    expect(counts()).toBe(1);
    await vi.advanceTimersByTimeAsync(UNREAD_POLL_MS);
    expect(counts()).toBe(2);
    focus();
    expect(counts()).toBe(3);
    store.stop();
    await vi.advanceTimersByTimeAsync(UNREAD_POLL_MS * 2);
    focus();
    expect(counts()).toBe(3);
  });

  it('loads the digest preference and restores the switch when saving fails', async () => {
    const store = inbox();
    answer = () => json({ settings: { email_digest: 1 } });
    await store.loadPreferences();
    expect(store.state.preferences).toEqual({ emailDigest: true, loaded: true });

    answer = () => json({}, 403);
    await expect(store.setEmailDigest(false)).resolves.toBe(false);
    expect(store.state.preferences.emailDigest).toBe(true);
    expect(sent.at(-1)).toMatchObject({
      method: 'PATCH',
      csrf: 'csrf-token',
      body: '{"settings":{"email_digest":false}}',
    });

    answer = () => json({});
    await expect(store.setEmailDigest(false)).resolves.toBe(true);
    expect(store.state.preferences.emailDigest).toBe(false);
  });
});
