import { createMemoryStorage } from '@core/testing';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  browserPlatform,
  createTestDesktop,
  withoutSecureStore,
  type TestDesktop,
} from '../testing/desktopPlatform';
import {
  INSTALLATION_FLAG_PREFIX,
  NativeSession,
  createNativeSessions,
  type FetchFunction,
} from './nativeSession';

const BASE = 'https://api.example.test';
const KEY = 'session-v1:https://api.example.test/';
const FLAG = INSTALLATION_FLAG_PREFIX + BASE;
const NOW = Date.parse('2026-03-01T12:00:00.000Z');
const TOKEN = 'qms1_' + 'a1'.repeat(32);
const valid = { token: TOKEN, expiresAt: '2026-04-01T00:00:00.000Z' };

interface Sent {
  url: string;
  init: RequestInit | undefined;
  headers: Headers;
}

function recordingFetch(): { fetch: FetchFunction; sent: Sent[] } {
  const sent: Sent[] = [];
  const fetch: FetchFunction = async (input, init) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    const own = input instanceof Request ? input.headers : undefined;
    sent.push({ url, init, headers: new Headers(init?.headers ?? own) });
    return new Response('{}', { status: 200 });
  };
  return { fetch, sent };
}

describe('initNativeSession', () => {
  let desktop: TestDesktop;
  beforeEach(async () => {
    desktop = await createTestDesktop();
  });

  function sessions(storage = createMemoryStorage(), apiBase = BASE) {
    const made = createNativeSessions({ apiBase, storage, now: () => NOW });
    return { made, storage };
  }

  it('does nothing in a browser or without an API base', async () => {
    const browser = sessions();
    await browser.made.initNativeSession(browserPlatform());
    expect(browser.made.hasNativeSession()).toBe(false);
    const noServer = sessions(createMemoryStorage(), '');
    await noServer.made.initNativeSession(desktop.platform);
    expect(noServer.made.hasNativeSession()).toBe(false);
    expect(desktop.host.callsOf('credential_get')).toHaveLength(0);
  });

  it.each([
    ['a platform without secure store', BASE, true, 'Protected session storage is unavailable'],
    ['http to a host that is not loopback', 'http://api.example.test', false, 'Native API requires HTTPS'],
    ['another scheme', 'ftp://api.example.test', false, 'Native API requires HTTPS'],
    ['a user name', 'https://me@api.example.test', false, 'Invalid native API endpoint'],
    ['a password', 'https://me:pw@api.example.test', false, 'Invalid native API endpoint'],
    ['a query', 'https://api.example.test/api?x=1', false, 'Invalid native API endpoint'],
    ['an empty query', 'https://api.example.test/api?', false, 'Invalid native API endpoint'],
    ['a fragment', 'https://api.example.test/#top', false, 'Invalid native API endpoint'],
    [
      'http and a user name: the scheme rule first',
      'http://me@api.example.test',
      false,
      'Native API requires HTTPS',
    ],
  ])('fails start-up with %s', async (_case, apiBase, noStore, message) => {
    const { made } = sessions(createMemoryStorage(), apiBase);
    const platform = noStore ? withoutSecureStore(desktop.platform) : desktop.platform;
    await expect(made.initNativeSession(platform)).rejects.toThrow(message);
    expect(made.hasNativeSession()).toBe(false);
  });

  it.each(['http://localhost:8080', 'http://127.0.0.1:47810/api', 'http://[::1]:9000'])(
    'accepts http on the loopback host %s',
    (apiBase) => {
      expect(() => new NativeSession(desktop.platform.secureStore, apiBase)).not.toThrow();
    },
  );

  it('on the first run of an installation removes a valid stored token and sets the flag', async () => {
    desktop.host.credentials.set(KEY, JSON.stringify(valid));
    const { made, storage } = sessions();
    await made.initNativeSession(desktop.platform);
    expect(made.hasNativeSession()).toBe(true);
    expect(made.holder()?.token()).toBeNull();
    expect(desktop.host.credentials.has(KEY)).toBe(false);
    expect(storage.getItem(FLAG)).toBe('1');
  });

  it.each([
    ['text that is not JSON', 'not json'],
    ['an upper-case hex digit', JSON.stringify({ ...valid, token: 'qms1_' + 'A' + 'a'.repeat(63) })],
    ['63 digits', JSON.stringify({ ...valid, token: 'qms1_' + 'a'.repeat(63) })],
    ['another prefix', JSON.stringify({ ...valid, token: 'xxxx_' + 'a'.repeat(64) })],
    ['an expiry equal to now', JSON.stringify({ ...valid, expiresAt: new Date(NOW).toISOString() })],
    ['an expiry that does not parse', JSON.stringify({ ...valid, expiresAt: 'tomorrow' })],
    ['a record that is not an object', '"qms1_"'],
  ])('removes a stored record with %s', async (_case, text) => {
    const storage = createMemoryStorage();
    storage.setItem(FLAG, '1');
    desktop.host.credentials.set(KEY, text);
    const { made } = sessions(storage);
    await made.initNativeSession(desktop.platform);
    expect(made.holder()?.token()).toBeNull();
    expect(desktop.host.credentials.has(KEY)).toBe(false);
  });

  it('restores a valid record when the installation has run before', async () => {
    const storage = createMemoryStorage();
    storage.setItem(FLAG, '1');
    desktop.host.credentials.set(KEY, JSON.stringify(valid));
    const { made } = sessions(storage);
    await made.initNativeSession(desktop.platform);
    expect(made.holder()?.token()).toBe(TOKEN);
    expect(desktop.host.credentials.get(KEY)).toBe(JSON.stringify(valid));
  });

  it('fails start-up with the store error when the credential store fails', async () => {
    const storage = createMemoryStorage();
    storage.setItem(FLAG, '1');
    desktop.host.failNext('credential_get', 'credential store is locked');
    const { made } = sessions(storage);
    await expect(made.initNativeSession(desktop.platform)).rejects.toThrow();
  });

  it('rememberNativeSession without a holder fails; clearNativeSession does nothing', async () => {
    const { made } = sessions();
    await expect(made.rememberNativeSession(valid)).rejects.toThrow('Native session is not initialized');
    await expect(made.clearNativeSession()).resolves.toBeUndefined();
  });
});

describe('NativeSession store operations', () => {
  it('stores exactly token and expiry, token first, and uses the key with the base path', async () => {
    const { platform, host } = await createTestDesktop();
    const holder = new NativeSession(platform.secureStore, 'https://api.example.test/quoma');
    await holder.remember({ expiresAt: valid.expiresAt, token: TOKEN, extra: 1 });
    expect(holder.key).toBe('session-v1:https://api.example.test/quoma');
    expect(host.credentials.get(holder.key)).toBe(`{"token":"${TOKEN}","expiresAt":"${valid.expiresAt}"}`);
    expect(holder.token()).toBe(TOKEN);
  });

  it.each([
    ['a short token', { ...valid, token: 'qms1_abc' }],
    ['no expiry', { token: TOKEN }],
    ['a date without time', { ...valid, expiresAt: '2026-04-01' }],
  ])('remember refuses %s and keeps the store untouched', async (_case, record) => {
    const { platform, host } = await createTestDesktop();
    const holder = new NativeSession(platform.secureStore, BASE);
    await expect(holder.remember(record)).rejects.toThrow('Invalid native session');
    expect(host.callsOf('credential_set')).toHaveLength(0);
  });

  it('keeps the earlier credential when the store refuses the write', async () => {
    const { platform, host } = await createTestDesktop();
    const holder = new NativeSession(platform.secureStore, BASE);
    await holder.remember(valid);
    host.failNext('credential_set', 'refused');
    await expect(holder.remember({ ...valid, token: 'qms1_' + 'b'.repeat(64) })).rejects.toThrow();
    expect(holder.token()).toBe(TOKEN);
  });

  it('remember then clear issued together leave the store empty and no credential', async () => {
    const { platform, host } = await createTestDesktop();
    const holder = new NativeSession(platform.secureStore, BASE);
    const release = host.hold('credential_set');
    const remembering = holder.remember(valid);
    const clearing = holder.clear();
    release();
    await Promise.all([remembering, clearing]);
    expect(host.credentials.size).toBe(0);
    expect(holder.token()).toBeNull();
  });

  it('clear then remember end with the new entry', async () => {
    const { platform, host } = await createTestDesktop();
    const holder = new NativeSession(platform.secureStore, BASE);
    await Promise.all([holder.clear(), holder.remember(valid)]);
    expect(host.credentials.get(holder.key)).toContain(TOKEN);
    expect(holder.token()).toBe(TOKEN);
  });
});

describe('NativeSession.fetch', () => {
  async function holderAt(apiBase: string, withToken = true) {
    const { platform } = await createTestDesktop();
    const wire = recordingFetch();
    const holder = new NativeSession(platform.secureStore, apiBase, wire.fetch);
    if (withToken) await holder.remember(valid);
    return { holder, sent: wire.sent };
  }

  it.each([
    ['base without a path, any path of its origin', BASE, BASE + '/v1/sync/push', true],
    ['base without a path, the origin itself', BASE, BASE, true],
    ['base with a path, the path itself', BASE + '/api', BASE + '/api', true],
    ['base with a path, below it', BASE + '/api', BASE + '/api/auth/session', true],
    ['base with a path, relative address below it', BASE + '/api', '/api/v1/x', true],
    ['base with a path, a path that only shares its beginning', BASE + '/api', BASE + '/apiary/x', false],
    ['base with a path, another path of the origin', BASE + '/api', BASE + '/other', false],
    ['another origin', BASE, 'https://objects.example.test/b/k?X-Sig=1', false],
    ['another port', BASE, 'https://api.example.test:8443/v1', false],
  ])('%s: API member %s', async (_case, apiBase, address, member) => {
    const { holder, sent } = await holderAt(apiBase);
    const init: RequestInit = { method: 'PUT', headers: { 'x-csrf-token': 'c1' }, credentials: 'include' };
    await holder.fetch(address, init);
    const [request] = sent;
    if (member) {
      expect(request?.headers.get('authorization')).toBe('QuomaSession ' + TOKEN);
      expect(request?.headers.get('x-csrf-token')).toBe('c1');
      expect(request?.init?.credentials).toBe('omit');
      expect(request?.init?.redirect).toBe('error');
      expect(request?.init?.method).toBe('PUT');
    } else {
      expect(request?.init).toBe(init);
      expect(request?.url).toBe(address);
      expect(request?.headers.has('authorization')).toBe(false);
    }
  });

  it("keeps a caller's own Authorization header", async () => {
    const { holder, sent } = await holderAt(BASE);
    await holder.fetch(BASE + '/v1/keys', { headers: { Authorization: 'Bearer mine' } });
    expect(sent[0]?.headers.get('authorization')).toBe('Bearer mine');
  });

  it("merges a prepared request's headers under the options' headers", async () => {
    const { holder, sent } = await holderAt(BASE);
    const prepared = new Request(BASE + '/v1/x', { headers: { 'x-a': 'request', 'x-b': 'request' } });
    await holder.fetch(prepared, { headers: { 'x-b': 'init' } });
    expect(sent[0]?.headers.get('x-a')).toBe('request');
    expect(sent[0]?.headers.get('x-b')).toBe('init');
    expect(sent[0]?.headers.get('authorization')).toBe('QuomaSession ' + TOKEN);
  });

  it('without a credential still omits cookies and refuses redirects on API requests', async () => {
    const { holder, sent } = await holderAt(BASE, false);
    await holder.fetch(BASE + '/auth/session', { credentials: 'include' });
    expect(sent[0]?.headers.has('authorization')).toBe(false);
    expect(sent[0]?.init?.credentials).toBe('omit');
    expect(sent[0]?.init?.redirect).toBe('error');
  });

  it('the page fetch passes through unchanged until a holder exists', async () => {
    const wire = recordingFetch();
    const made = createNativeSessions({ apiBase: BASE, storage: createMemoryStorage(), request: wire.fetch });
    const init = { credentials: 'include' as const };
    await made.nativeFetch(BASE + '/auth/session', init);
    expect(wire.sent[0]?.init).toBe(init);
    const { platform } = await createTestDesktop();
    await made.initNativeSession(platform);
    await made.nativeFetch(BASE + '/auth/session', init);
    expect(wire.sent[1]?.init?.credentials).toBe('omit');
  });
});

describe('the secure store is reached only through the adapter', () => {
  it('never writes the token anywhere but the credential store', async () => {
    const { platform, host } = await createTestDesktop();
    const storage = createMemoryStorage();
    const setItem = vi.spyOn(storage, 'setItem');
    const made = createNativeSessions({ apiBase: BASE, storage });
    await made.initNativeSession(platform);
    await made.rememberNativeSession(valid);
    expect(setItem.mock.calls.flat().join(' ')).not.toContain(TOKEN);
    expect(host.credentials.get(KEY)).toContain(TOKEN);
  });
});
