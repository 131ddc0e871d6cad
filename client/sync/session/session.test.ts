import { createMemoryStorage } from '@core/testing';
import { describe, expect, it, vi } from 'vitest';
import { FAVORITES_KEY_PREFIX } from '../prefs/favorites';
import { WORK_MOUNTS_KEY_PREFIX } from '../prefs/workMounts';
import { createFakeFetch, json, type Answer } from '../testing/fakeFetch';
import { createTestDesktop } from '../testing/desktopPlatform';
import { INSTALLATION_FLAG_PREFIX } from './nativeSession';
import { createSession, type CreateSessionOptions } from './session';

const BASE = 'https://api.example.test';
const TOKEN = 'qms1_' + 'c'.repeat(64);
const ISSUED = 'qms1_' + 'd'.repeat(64);
const credential = (token = ISSUED) => ({ token, expiresAt: '2099-01-01T00:00:00.000Z' });

const signedIn = (extra: Record<string, unknown> = {}) => ({
  loggedIn: true,
  userId: 'u1',
  workspaceId: 'w-own',
  workspaces: [{ id: 'w-own', name: 'Mine', kind: 'personal', role: 'owner' }],
  displayName: 'Ada',
  csrfToken: 'csrf-1',
  ...extra,
});

function harness(options: Partial<CreateSessionOptions> = {}) {
  const wire = createFakeFetch();
  const storage = createMemoryStorage();
  const log = vi.fn();
  const session = createSession({
    apiBase: BASE,
    fetch: wire.fetch,
    storage,
    retry: null,
    log,
    siteUrl: 'https://site.example.test',
    environment: {
      timeZone: () => 'Europe/Berlin',
      language: () => 'ru-RU',
      userAgent: () => 'TestAgent/1',
      screen: () => ({ width: 1280, height: 800, ratio: 2 }),
    },
    ...options,
  });
  return { session, wire, storage, log };
}

/** A session over the fake desktop with a stored token restored at start-up. */
async function desktopHarness() {
  const parts = harness();
  const desktop = await createTestDesktop();
  parts.storage.setItem(INSTALLATION_FLAG_PREFIX + BASE, '1');
  desktop.host.credentials.set('session-v1:' + BASE + '/', JSON.stringify(credential(TOKEN)));
  await parts.session.native.initNativeSession(desktop.platform);
  return { ...parts, ...desktop, credentials: desktop.host.credentials };
}

async function signIn(parts: ReturnType<typeof harness>, answer = signedIn()) {
  parts.wire.answer(json(answer));
  await parts.session.refresh();
  expect(parts.session.state.status).toBe('authenticated');
  parts.wire.requests.length = 0;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

describe('refresh', () => {
  const neverAnswers: Answer = (request) =>
    new Promise<Response>((_, reject) => {
      request.init?.signal?.addEventListener('abort', () => reject(request.init?.signal?.reason));
    });

  it.each([
    ['401', () => new Response('', { status: 401 }), false, 'anonymous', true, true],
    ['2xx without a session', () => json({ loggedIn: false }), false, 'anonymous', true, true],
    ['2xx with an empty user', () => json({ loggedIn: true, userId: '' }), false, 'anonymous', true, true],
    ['500 as the first answer', () => new Response('', { status: 500 }), false, 'anonymous', false, false],
    ['500 while signed in', () => new Response('', { status: 500 }), true, 'authenticated', true, false],
    ['a network failure', () => new TypeError('fetch failed'), false, 'anonymous', false, false],
    [
      'a network failure while signed in',
      () => new TypeError('fetch failed'),
      true,
      'authenticated',
      true,
      false,
    ],
    ['an unreadable body', () => new Response('<html>', { status: 200 }), false, 'anonymous', false, false],
  ])(
    'after %s: status, confirmed and the token',
    async (_case, answer, first, status, confirmed, cleared) => {
      const parts = await desktopHarness();
      if (first) await signIn(parts);
      parts.wire.answer(answer());
      await parts.session.refresh();
      expect(parts.session.state.status).toBe(status);
      expect(parts.session.state.confirmed).toBe(confirmed);
      expect(parts.credentials.size).toBe(cleared ? 0 : 1);
    },
  );

  it('ends a session request that never answers at 10 s as a network failure', async () => {
    vi.useFakeTimers();
    try {
      const parts = harness();
      parts.wire.answer(neverAnswers);
      const refreshing = parts.session.refresh();
      await vi.advanceTimersByTimeAsync(9_999);
      expect(parts.session.state.status).toBe('unknown');
      await vi.advanceTimersByTimeAsync(1);
      await refreshing;
      expect(parts.session.state).toMatchObject({ status: 'anonymous', confirmed: false });
    } finally {
      vi.useRealTimers();
    }
  });

  it('a failing secure store on a 401 counts as unanswered', async () => {
    const parts = await desktopHarness();
    parts.host.failNext('credential_remove', 'keyring locked');
    parts.wire.answer(new Response('', { status: 401 }));
    await parts.session.refresh();
    expect(parts.session.state).toMatchObject({ status: 'anonymous', confirmed: false });
  });

  it('carries the restored token on the session request', async () => {
    const parts = await desktopHarness();
    await parts.session.refresh();
    expect(parts.wire.requests[0]?.url).toBe(BASE + '/auth/session');
    expect(parts.wire.requests[0]?.headers.get('authorization')).toBe('QuomaSession ' + TOKEN);
  });

  it('without an API base gives anonymous, confirmed, and sends nothing', async () => {
    const parts = harness({ apiBase: '' });
    await parts.session.refresh();
    expect(await parts.session.requestCode('a@b.test')).toBe(false);
    expect(await parts.session.verifyCode('a@b.test', '123456')).toBe(false);
    expect(parts.session.state).toMatchObject({ status: 'anonymous', confirmed: true });
    expect(parts.wire.requests).toHaveLength(0);
  });

  it('applies an answer: personal workspace, kept header name, lists replaced', async () => {
    const parts = harness();
    parts.storage.setItem(FAVORITES_KEY_PREFIX + 'u 1', JSON.stringify([{ kind: 'project', id: 'p1' }]));
    parts.wire.answer(
      json({
        loggedIn: true,
        userId: 'u 1',
        csrfToken: 't',
        favorites: [],
        workMountIds: ['c1', 3],
        usageRecords: 'x',
      }),
    );
    await parts.session.refresh();
    expect(parts.session.state).toMatchObject({
      status: 'authenticated',
      workspaceId: 'personal:u%201',
      csrfHeader: 'x-csrf-token',
      usageRecords: 'anonymous',
      confirmed: true,
    });
    expect(parts.session.lastAnswerListedWorkspaces()).toBe(false);
    expect(parts.storage.getItem(FAVORITES_KEY_PREFIX + 'u 1')).toBe('[]');
    expect(parts.storage.getItem(WORK_MOUNTS_KEY_PREFIX + 'u 1')).toBe('["c1"]');
  });

  it.each([
    ['https', 'https://cdn.example.test/a.png', 'https://cdn.example.test/a.png'],
    ['http on loopback', 'http://127.0.0.1:9000/a.png', 'http://127.0.0.1:9000/a.png'],
    ['http elsewhere', 'http://cdn.example.test/a.png', null],
    ['javascript', 'javascript:alert(1)', null],
    ['not an address', 'a.png', null],
    ['not a text', 42, null],
  ])('keeps a link over %s only when safe', async (_case, url, kept) => {
    const parts = harness();
    parts.wire.answer(json(signedIn({ avatarUrl: url, accountsProfileUrl: url, accountClosureUrl: url })));
    await parts.session.refresh();
    expect(parts.session.state.avatarUrl).toBe(kept);
    expect(parts.session.state.accountsProfileUrl).toBe(kept);
    expect(parts.session.state.accountClosureUrl).toBe(kept);
  });

  it('drops workspace records with unusable ids and logs them', async () => {
    const bad = ['', 'a/b', 'a\\b', 'a?b', 'a#b', 'a b', 'x'.repeat(201), 'é', 7];
    const parts = harness();
    const good = { id: 'w-good', name: 'ok', kind: 'shared', role: 'member' };
    parts.wire.answer(
      json(
        signedIn({
          workspaces: [good, ...bad.map((id) => ({ id, name: 'x', kind: 'shared', role: 'guest' }))],
        }),
      ),
    );
    await parts.session.refresh();
    expect(parts.session.state.workspaces.map((workspace) => workspace.id)).toEqual(['w-good']);
    expect(parts.session.lastAnswerListedWorkspaces()).toBe(true);
    expect(parts.log).toHaveBeenCalledWith('sync', 'warn', expect.any(String), { dropped: bad.length });
  });

  it('retries while unanswered: 5 s doubling to 5 minutes, stopped by a confirmed answer', async () => {
    vi.useFakeTimers();
    try {
      const parts = harness({ retry: undefined });
      parts.wire.fallback = () => new TypeError('offline');
      await parts.session.refresh();
      const times: number[] = [];
      const start = Date.now();
      for (let step = 0; step < 40 && times.length < 9; step += 1) {
        const before = parts.wire.requests.length;
        await vi.advanceTimersToNextTimerAsync();
        if (parts.wire.requests.length > before) times.push(Date.now() - start);
      }
      const gaps = times.map((time, index) => time - (times[index - 1] ?? 0));
      expect(gaps).toEqual([5_000, 10_000, 20_000, 40_000, 80_000, 160_000, 300_000, 300_000, 300_000]);
      parts.wire.fallback = () => json({ loggedIn: false });
      await vi.advanceTimersByTimeAsync(300_000);
      expect(parts.session.state.confirmed).toBe(true);
      const settled = parts.wire.requests.length;
      await vi.advanceTimersByTimeAsync(3_600_000);
      expect(parts.wire.requests.length).toBe(settled);
      parts.session.dispose();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('verifyCode', () => {
  it.each([
    [
      409,
      { error: 'consent_required', details: { consent: { url: 'https://c.test/p', version: 'v3' } } },
      null,
      null,
      { consentUrl: 'https://c.test/p', consentVersion: 'v3' },
    ],
    [
      409,
      { error: 'consent_required', details: { consent: {} } },
      null,
      null,
      { consentUrl: 'https://site.example.test/legal/data-processing-consent', consentVersion: '' },
    ],
    [409, { error: 'consent_required', details: {} }, 'code', null, null],
    [422, { error: 'age_below_minimum', details: { minimum_age: 16 } }, 'age', 16, null],
    [500, { error: 'age_below_minimum' }, 'age', null, null],
    [400, { error: 'birth_date_invalid' }, 'birthDate', null, null],
    [404, {}, 'service', null, null],
    [503, 'not json', 'service', null, null],
    [401, { error: 'invalid_code' }, 'code', null, null],
  ])('a %i answer %j gives %s', async (status, body, error, age, consent) => {
    const parts = harness();
    parts.wire.answer(typeof body === 'string' ? new Response(body, { status }) : json(body, status));
    expect(await parts.session.verifyCode('a@b.test', '123456', { country: 'DE' })).toBe(false);
    expect(parts.session.verifyError.value).toBe(error);
    expect(parts.session.minimumAge.value).toBe(age);
    expect(parts.session.consentRequired.value).toEqual(consent);
    expect(parts.session.state.status).toBe('unknown');
  });

  it('uses the browser path without a holder and sends the extra fields without CSRF', async () => {
    const parts = harness();
    parts.wire.answer(json(signedIn()));
    expect(
      await parts.session.verifyCode('a@b.test', '123456', { consentVersion: 'v3', birthDate: '2000-01-02' }),
    ).toBe(true);
    const [request] = parts.wire.requests;
    expect(request?.url).toBe(BASE + '/auth/otp/verify');
    expect(request?.init?.credentials).toBe('include');
    expect(JSON.parse(String(request?.body))).toEqual({
      email: 'a@b.test',
      code: '123456',
      consentVersion: 'v3',
      birthDate: '2000-01-02',
    });
    expect(request?.headers.has('x-csrf-token')).toBe(false);
  });

  it('a network failure gives false and leaves the error empty', async () => {
    const parts = harness();
    parts.wire.answer(new TypeError('offline'));
    expect(await parts.session.verifyCode('a@b.test', '1')).toBe(false);
    expect(parts.session.verifyError.value).toBeNull();
  });

  it('on the desktop stores the issued token and uses it from then on', async () => {
    const parts = await desktopHarness();
    parts.wire.answer(json(signedIn({ nativeSession: credential() })));
    expect(await parts.session.verifyCode('a@b.test', '123456')).toBe(true);
    expect(parts.wire.requests[0]?.url).toBe(BASE + '/auth/native/otp/verify');
    expect(JSON.parse(parts.credentials.get('session-v1:' + BASE + '/') ?? '')).toEqual(credential());
    await parts.session.refresh();
    expect(parts.wire.requests[1]?.headers.get('authorization')).toBe('QuomaSession ' + ISSUED);
  });

  it('on the desktop an answer without a token gives false and leaves the state', async () => {
    const parts = await desktopHarness();
    parts.wire.answer(json(signedIn()));
    expect(await parts.session.verifyCode('a@b.test', '123456')).toBe(false);
    expect(parts.session.state.status).toBe('unknown');
  });

  it('a failing store gives "storage" and revokes the issued session once over the plain fetch', async () => {
    const parts = await desktopHarness();
    parts.host.failNext('credential_set', 'keyring locked');
    parts.wire.answer(
      json(signedIn({ nativeSession: credential(), csrfHeader: 'x-token', csrfToken: 'c9' })),
    );
    expect(await parts.session.verifyCode('a@b.test', '123456')).toBe(false);
    expect(parts.session.verifyError.value).toBe('storage');
    const logouts = parts.wire.requests.filter((request) => request.url === BASE + '/auth/logout');
    expect(logouts).toHaveLength(1);
    expect(logouts[0]?.headers.get('authorization')).toBe('QuomaSession ' + ISSUED);
    expect(logouts[0]?.headers.get('x-token')).toBe('c9');
    expect(logouts[0]?.init?.credentials).toBe('omit');
    expect(parts.session.state.status).toBe('unknown');
  });
});

describe('generation races', () => {
  it.each(['headers', 'body'])(
    'drops a refresh answer whose %s arrive after a verification began',
    async (point) => {
      const parts = harness();
      const gate = deferred<void>();
      const bodyRead = deferred<void>();
      parts.wire.answer(async () => {
        if (point === 'headers') await gate.promise;
        const stream = new ReadableStream<Uint8Array>({
          async start(controller) {
            if (point === 'body') await gate.promise;
            controller.enqueue(new TextEncoder().encode(JSON.stringify(signedIn({ userId: 'old' }))));
            controller.close();
            bodyRead.resolve();
          },
        });
        return new Response(stream, { status: 200 });
      });
      const refreshing = parts.session.refresh();
      await vi.waitFor(() => expect(parts.wire.requests).toHaveLength(1));
      parts.wire.answer(json(signedIn({ userId: 'new' })));
      expect(await parts.session.verifyCode('a@b.test', '1')).toBe(true);
      gate.resolve();
      await refreshing;
      await bodyRead.promise;
      expect(parts.session.state.userId).toBe('new');
    },
  );

  it('drops a refresh answer that arrives after a sign-out began', async () => {
    const parts = harness();
    await signIn(parts);
    const gate = deferred<void>();
    parts.wire.answer(async () => {
      await gate.promise;
      return json(signedIn());
    });
    const refreshing = parts.session.refresh();
    await parts.session.signOut();
    gate.resolve();
    await refreshing;
    expect(parts.session.state).toMatchObject({ status: 'anonymous', confirmed: true });
  });

  it('a verification overtaken by another revokes its issued session', async () => {
    const parts = await desktopHarness();
    const gate = deferred<void>();
    parts.wire.answer(async () => {
      await gate.promise;
      return json(signedIn({ nativeSession: credential(), csrfToken: 'c1' }));
    });
    const first = parts.session.verifyCode('a@b.test', '1');
    await vi.waitFor(() => expect(parts.wire.requests).toHaveLength(1));
    const second = credential('qms1_' + 'e'.repeat(64));
    parts.wire.answer(json(signedIn({ nativeSession: second })));
    expect(await parts.session.verifyCode('a@b.test', '2')).toBe(true);
    gate.resolve();
    expect(await first).toBe(false);
    const logout = parts.wire.requests.find((request) => request.url === BASE + '/auth/logout');
    expect(logout?.headers.get('authorization')).toBe('QuomaSession ' + ISSUED);
    expect(parts.session.native.holder()?.token()).toBe(second.token);
  });
});

describe('signOut', () => {
  it('a failing hook sends nothing and keeps the state', async () => {
    const parts = harness();
    await signIn(parts);
    parts.session.onBeforeSignOut(async () => {
      throw new Error('unsaved');
    });
    await expect(parts.session.signOut()).rejects.toThrow('unsaved');
    expect(parts.wire.requests).toHaveLength(0);
    expect(parts.session.state.status).toBe('authenticated');
  });

  it('runs hooks in order, once each, then logs out with the CSRF header', async () => {
    const parts = harness();
    await signIn(parts, signedIn({ csrfHeader: 'x-custom' }));
    const order: string[] = [];
    const first = async () => void order.push('first');
    parts.session.onBeforeSignOut(first);
    parts.session.onBeforeSignOut(first);
    const remove = parts.session.onBeforeSignOut(() => void order.push('removed'));
    parts.session.onBeforeSignOut(() => void order.push('second'));
    remove();
    await parts.session.signOut();
    expect(order).toEqual(['first', 'second']);
    expect(parts.wire.requests[0]?.url).toBe(BASE + '/auth/logout');
    expect(parts.wire.requests[0]?.headers.get('x-custom')).toBe('csrf-1');
    expect(parts.session.state).toMatchObject({
      status: 'anonymous',
      confirmed: true,
      csrfHeader: 'x-custom',
      csrfToken: null,
    });
  });

  it('a network failure is raised after the local sign-out and the token is gone', async () => {
    const parts = await desktopHarness();
    await signIn(parts);
    parts.wire.answer(new TypeError('offline'));
    await expect(parts.session.signOut()).rejects.toThrow('offline');
    expect(parts.session.state.status).toBe('anonymous');
    expect(parts.credentials.size).toBe(0);
  });
});

describe('account calls', () => {
  it('without a CSRF token writes send nothing while reads go', async () => {
    const parts = harness();
    await signIn(parts, signedIn({ csrfToken: null }));
    expect(await parts.session.updateProfile({ fullName: 'B' })).toBe(false);
    expect(await parts.session.saveWorkMounts(['c1'])).toBe(false);
    expect(await parts.session.submitFeedback({ type: 'bug', message: 'x' })).toBe(false);
    await parts.session.reportTimeZone();
    expect(parts.wire.requests).toHaveLength(0);
    await parts.session.refresh();
    expect(parts.wire.requests).toHaveLength(1);
  });

  it.each([
    ['a signed-in answer', () => json(signedIn({ displayName: 'Bea' })), true, 'Bea'],
    ['2xx without a session', () => json({ loggedIn: false }), false, 'Ada'],
    ['a refusal', () => new Response('', { status: 403 }), false, 'Ada'],
  ])('updateProfile with %s', async (_case, answer, result, name) => {
    const parts = harness();
    await signIn(parts);
    parts.wire.answer(answer());
    expect(await parts.session.updateProfile({ fullName: 'Bea' })).toBe(result);
    expect(parts.session.state.displayName).toBe(name);
    expect(parts.wire.requests[0]).toMatchObject({ method: 'PATCH', url: BASE + '/auth/profile' });
    expect(parts.wire.requests[0]?.headers.get('x-csrf-token')).toBe('csrf-1');
  });

  it('uploads the avatar bytes with their type', async () => {
    const parts = harness();
    await signIn(parts);
    parts.wire.answer(json(signedIn({ avatarUrl: 'https://cdn.test/a.jpg' })));
    const image = new Blob([new Uint8Array([1, 2, 3])], { type: 'image/jpeg' });
    expect(await parts.session.uploadAvatar(image)).toBe(true);
    expect(parts.wire.requests[0]?.headers.get('content-type')).toBe('image/jpeg');
    expect(parts.wire.requests[0]?.body).toBe(image);
    expect(parts.session.state.avatarUrl).toBe('https://cdn.test/a.jpg');
  });

  it('sends the time zone once per value and again after a failure', async () => {
    const parts = harness();
    let zone = 'Europe/Berlin';
    const session = createSession({
      apiBase: BASE,
      fetch: parts.wire.fetch,
      storage: parts.storage,
      retry: null,
      environment: { timeZone: () => zone },
    });
    parts.wire.answer(json(signedIn()));
    await session.refresh();
    parts.wire.answer(new Response('', { status: 500 }));
    await session.reportTimeZone();
    await session.reportTimeZone();
    await session.reportTimeZone();
    zone = 'Asia/Tokyo';
    await session.reportTimeZone();
    await session.reportTimeZone();
    const sent = parts.wire.requests.filter((request) => request.method === 'PUT');
    expect(sent.map((request) => JSON.parse(String(request.body)).timeZone)).toEqual([
      'Europe/Berlin',
      'Europe/Berlin',
      'Asia/Tokyo',
    ]);
  });

  it('sends feedback with files as a multipart form without an explicit content type', async () => {
    const parts = harness();
    await signIn(parts);
    const files = [
      new File(['a'], 'one.png', { type: 'image/png' }),
      new File(['b'], 'two.png', { type: 'image/png' }),
    ];
    expect(await parts.session.submitFeedback({ type: 'bug', message: 'Broken', attachments: files })).toBe(
      true,
    );
    const request = parts.wire.requests[0];
    expect(request?.headers.has('content-type')).toBe(false);
    const form = request?.body as FormData;
    expect(form.get('type')).toBe('bug');
    expect(form.has('email')).toBe(false);
    expect(form.get('locale')).toBe('ru-RU');
    expect(form.get('systemInfo')).toBe('Screen: 1280×800 @2x\nLanguage: ru-RU\nUA: TestAgent/1');
    expect(form.getAll('attachments').map((file) => (file as File).name)).toEqual(['one.png', 'two.png']);
  });

  it('sends feedback without files as JSON, fields without a value left out', async () => {
    const parts = harness({ environment: { screen: () => undefined, language: () => 'en' } });
    await signIn(parts);
    expect(await parts.session.submitFeedback({ type: 'idea', message: 'More', email: '' })).toBe(true);
    const request = parts.wire.requests[0];
    expect(request?.headers.get('content-type')).toBe('application/json');
    expect(JSON.parse(String(request?.body))).toEqual({ type: 'idea', message: 'More', locale: 'en' });
  });

  it('saves work mounts and favourites with PUT', async () => {
    const parts = harness();
    await signIn(parts);
    expect(await parts.session.saveWorkMounts(['c1'])).toBe(true);
    expect(await parts.session.saveFavorites([{ kind: 'area', id: 'a1' }])).toBe(true);
    expect(
      parts.wire.requests.map((request) => [request.method, request.url, JSON.parse(String(request.body))]),
    ).toEqual([
      ['PUT', BASE + '/auth/prefs/work-mounts', { workMountIds: ['c1'] }],
      ['PUT', BASE + '/auth/prefs/favorites', { favorites: [{ kind: 'area', id: 'a1' }] }],
    ]);
  });
});

describe('the page session', () => {
  it('shares its hooks, outcome values and fetch with the module-level names', async () => {
    const page = await import('./session');
    const wire = createFakeFetch(() =>
      json({ error: 'age_below_minimum', details: { minimum_age: 14 } }, 403),
    );
    vi.stubGlobal('fetch', wire.fetch);
    try {
      const order: string[] = [];
      const remove = page.onBeforeSignOut(() => void order.push('hook'));
      expect(await page.useSession().verifyCode('a@b.test', '1')).toBe(false);
      expect(page.verifyError.value).toBe('age');
      expect(page.minimumAge.value).toBe(14);
      wire.fallback = () => json({ ok: true });
      await page.useSession().signOut();
      remove();
      expect(order).toEqual(['hook']);
      expect(wire.requests.map((request) => request.url)).toEqual([
        page.apiBase + '/auth/otp/verify',
        page.apiBase + '/auth/logout',
      ]);
      await page.sessionFetch(page.apiBase + '/auth/session');
      expect(wire.requests).toHaveLength(3);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('listWorkspaceMembers', () => {
  const ada = { userId: 'u2', displayName: 'Ada', email: 'ada@example.test', avatarUrl: null, role: 'admin' };

  it('asks for the escaped workspace id with credentials and answers the members', async () => {
    const parts = harness();
    await signIn(parts);
    parts.wire.answer(json({ members: [ada, { displayName: 'no id' }] }));
    expect(await parts.session.listWorkspaceMembers('w/1 2')).toEqual([ada]);
    expect(parts.wire.requests[0]).toMatchObject({
      method: 'GET',
      url: BASE + '/auth/workspaces/w%2F1%202/members',
    });
    expect(parts.wire.requests[0]?.init?.credentials).toBe('include');
  });

  it.each([
    ['an answer without a list', () => json({}), []],
    ['a refusal', () => new Response('', { status: 403 }), null],
    ['a server error', () => new Response('', { status: 500 }), null],
    ['a network failure', () => new TypeError('offline'), null],
  ])('with %s answers %j', async (_case, answer, expected) => {
    const parts = harness();
    await signIn(parts);
    parts.wire.answer(answer());
    expect(await parts.session.listWorkspaceMembers('w1')).toEqual(expected);
  });

  it('without an API base answers null and sends nothing', async () => {
    const parts = harness({ apiBase: '' });
    expect(await parts.session.listWorkspaceMembers('w1')).toBeNull();
    expect(parts.wire.requests).toHaveLength(0);
  });
});
