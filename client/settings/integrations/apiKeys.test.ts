import { describe, expect, it } from 'vitest';
import { reactive } from 'vue';
import {
  createApiKeys,
  desktopSnippet,
  isExpired,
  mcpEndpoint,
  WRITE_SCOPES,
  type ApiKeysSession,
} from './apiKeys';
import { keyRecord as record } from './testing/keyRecord';

const BASE = 'https://api.test';

interface Seen {
  url: string;
  method: string;
  headers: Headers;
  body: unknown;
  credentials: RequestCredentials | undefined;
}

type Reply = Response | Error;

function reply(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

function fixture(status: 'authenticated' | 'anonymous' = 'authenticated', apiBase = BASE) {
  const seen: Seen[] = [];
  const replies: Reply[] = [];
  const session: ApiKeysSession = {
    state: reactive({ status }) as ApiKeysSession['state'],
    getCsrfToken: () => 'csrf-1',
    getCsrfHeader: () => 'x-csrf-token',
    sessionFetch: async (input, init) => {
      seen.push({
        url: String(input),
        method: init?.method ?? 'GET',
        headers: new Headers(init?.headers),
        body: typeof init?.body === 'string' ? JSON.parse(init.body) : undefined,
        credentials: init?.credentials,
      });
      const next = replies.shift() ?? reply({});
      if (next instanceof Error) throw next;
      return next;
    },
  };
  const keys = createApiKeys(session, apiBase);
  return { keys, seen, answer: (...next: Reply[]) => replies.push(...next) };
}

describe('useApiKeys', () => {
  it('loads the list with credentials and keeps the previous list when a load fails', async () => {
    const { keys, seen, answer } = fixture();
    answer(reply({ keys: [record('a'), record('b')] }), reply({ error: 'boom' }, 500), new Error('offline'));
    await keys.load();
    expect(seen[0]).toMatchObject({ url: `${BASE}/auth/api-keys`, method: 'GET', credentials: 'include' });
    expect(seen[0]?.headers.has('x-csrf-token')).toBe(false);
    expect(keys.state.keys.map((key) => key.id)).toEqual(['a', 'b']);
    await keys.load();
    await keys.load();
    expect(keys.state.keys.map((key) => key.id)).toEqual(['a', 'b']);
    expect(keys.state).toMatchObject({ loaded: true, loading: false, error: null });
  });

  it('creates with the CSRF header, puts the record first and hands out the key without keeping it', async () => {
    const { keys, seen, answer } = fixture();
    answer(reply({ keys: [record('old')] }));
    await keys.load();
    const full = 'cvq_' + 'f'.repeat(64);
    answer(reply({ record: record('new'), key: full }));
    const key = await keys.create({
      name: 'Desk',
      workspaceId: 'ws2',
      scopes: WRITE_SCOPES,
      expiresInDays: 90,
    });
    expect(key).toBe(full);
    expect(seen[1]).toMatchObject({
      url: `${BASE}/auth/api-keys`,
      method: 'POST',
      body: { name: 'Desk', workspaceId: 'ws2', scopes: [...WRITE_SCOPES], expiresInDays: 90 },
    });
    expect(seen[1]?.headers.get('x-csrf-token')).toBe('csrf-1');
    expect(keys.state.keys.map((k) => k.id)).toEqual(['new', 'old']);
    expect(JSON.stringify(keys.state)).not.toContain(full);

    answer(reply({ record: record('never'), key: full }));
    await keys.create({
      name: 'No expiry',
      workspaceId: null,
      scopes: ['quoma.tasks.read'],
      expiresInDays: null,
    });
    expect(seen[2]?.body).toEqual({ name: 'No expiry', scopes: ['quoma.tasks.read'], expiresInDays: null });
  });

  it.each([
    ['the service error', reply({ error: 'key_limit' }, 409), 'key_limit'],
    ['the status', new Response('nope', { status: 502 }), 'HTTP 502'],
    ['the failure', new Error('network down'), 'network down'],
    ['a plain failure', new Error(''), 'request failed'],
  ])('a failed creation reports %s', async (_what, failure, error) => {
    const { keys, answer } = fixture();
    answer(failure);
    expect(
      await keys.create({ name: 'x', workspaceId: null, scopes: [], expiresInDays: null }),
    ).toBeUndefined();
    expect(keys.state.error).toBe(error);
    expect(keys.state.keys).toEqual([]);
  });

  it('probes a trimmed key and reads every failure as not recognised', async () => {
    const { keys, seen, answer } = fixture();
    answer(
      reply({ ok: true, workspaceName: 'Home' }),
      reply({ ok: true }),
      reply({ ok: false }, 401),
      new Error('x'),
    );
    expect(await keys.probe('  cvq_abc \n')).toEqual({ ok: true, workspaceName: 'Home' });
    expect(seen[0]).toMatchObject({
      url: `${BASE}/auth/api-keys/test`,
      method: 'POST',
      body: { key: 'cvq_abc' },
    });
    expect(await keys.probe('cvq_abc')).toEqual({ ok: true });
    expect(await keys.probe('cvq_abc')).toEqual({ ok: false });
    expect(await keys.probe('cvq_abc')).toEqual({ ok: false });
    expect(await keys.probe('   ')).toEqual({ ok: false });
    expect(seen).toHaveLength(4);
  });

  it('revokes optimistically and puts a row that could not be revoked back in its place', async () => {
    const { keys, seen, answer } = fixture();
    answer(reply({ keys: [record('a'), record('b/1'), record('c')] }));
    await keys.load();
    seen.length = 0;
    answer(reply({ error: 'internal' }, 500));
    const failing = keys.revoke('b/1');
    expect(keys.state.keys.map((k) => k.id)).toEqual(['a', 'c']);
    expect(await failing).toBe(false);
    expect(keys.state.keys.map((k) => k.id)).toEqual(['a', 'b/1', 'c']);
    expect(seen[0]).toMatchObject({ url: `${BASE}/auth/api-keys/b%2F1`, method: 'DELETE' });
    expect(seen[0]?.headers.get('x-csrf-token')).toBe('csrf-1');
    answer(reply({ ok: true }));
    expect(await keys.revoke('a')).toBe(true);
    expect(keys.state.keys.map((k) => k.id)).toEqual(['b/1', 'c']);
  });

  it('makes no request when signed out or without an API base', async () => {
    for (const { keys, seen } of [fixture('anonymous'), fixture('authenticated', '')]) {
      await keys.load();
      expect(keys.state).toMatchObject({ keys: [], loaded: true });
      expect(
        await keys.create({ name: 'x', workspaceId: null, scopes: [], expiresInDays: null }),
      ).toBeUndefined();
      expect(keys.state.error).toBe('not-authenticated');
      expect(await keys.probe('cvq_x')).toEqual({ ok: false });
      expect(await keys.revoke('a')).toBe(false);
      expect(seen).toEqual([]);
    }
  });
});

describe('the connection texts', () => {
  it('names the endpoint under the API base, and none without one', () => {
    expect(mcpEndpoint(BASE)).toBe(`${BASE}/mcp`);
    expect(mcpEndpoint('')).toBeNull();
  });

  it('gives the address in the snippet only when it is not the production service', () => {
    expect(JSON.parse(desktopSnippet(BASE, BASE))).toEqual({
      mcpServers: {
        corvane: { command: 'npx', args: ['-y', '@corvane/mcp'], env: { CORVANE_API_KEY: 'cvq_…' } },
      },
    });
    expect(JSON.parse(desktopSnippet('https://127.0.0.1:47810', BASE)).mcpServers.corvane.env).toEqual({
      CORVANE_API_KEY: 'cvq_…',
      CORVANE_URL: 'https://127.0.0.1:47810',
    });
    expect(desktopSnippet(BASE, BASE)).toContain('\n  "mcpServers": {\n    "corvane": {\n      "command"');
  });

  it('calls a key expired only once its expiry has passed', () => {
    const now = new Date('2026-05-01T12:00:00.000Z');
    expect(isExpired(record('a', { expiresAt: '2026-05-01T11:00:00.000Z' }), now)).toBe(true);
    expect(isExpired(record('a', { expiresAt: '2026-05-02T12:00:00.000Z' }), now)).toBe(false);
    expect(isExpired(record('a', { expiresAt: null }), now)).toBe(false);
    expect(isExpired(record('a', { expiresAt: 'soon' }), now)).toBe(false);
  });
});
