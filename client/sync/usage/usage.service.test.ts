import { describe, expect, it } from 'vitest';
import { useLocalService } from '../testing/localService';
import { createUsageTracker } from './tracker';

const service = useLocalService();

interface Posted {
  headers: Headers;
  credentials: RequestCredentials | undefined;
  accepted: number[];
}

/** Sends every request twice, as a retry after a lost answer would, and records both answers. */
function twiceFetch(posted: Posted[], token?: string): typeof fetch {
  return async (input, init) => {
    const headers = new Headers(init?.headers);
    if (token) headers.set('Authorization', 'QuomaSession ' + token);
    const record: Posted = { headers, credentials: init?.credentials, accepted: [] };
    posted.push(record);
    let last: Response | null = null;
    for (let attempt = 0; attempt < 2; attempt += 1) {
      last = await fetch(input, { ...init, headers, credentials: 'omit' });
      record.accepted.push(((await last.clone().json()) as { accepted: number }).accepted);
    }
    return last as Response;
  };
}

describe('usage events against the service', () => {
  it('the signed-in endpoint stores each event once, with the CSRF header', async () => {
    const email = `usage.${Date.now()}@example.test`;
    await service.createUser(email);
    const session = await service.mintSession(email);
    const posted: Posted[] = [];
    const tracker = createUsageTracker({
      endpoint: service.url + '/v1/usage',
      fetchImpl: twiceFetch(posted, session.token),
      csrf: () => ({ header: 'x-csrf-token', token: session.csrfToken }),
      context: () => ({ runtime: 'desktop', language: 'ru' }),
    });
    expect(tracker.track('app.opened', { launch: 'start' })).toBe(true);
    expect(tracker.track('feature.used', { feature: 'search' })).toBe(true);
    await tracker.flush();
    tracker.stop();
    expect(posted[0]?.headers.get('x-csrf-token')).toBe(session.csrfToken);
    expect(posted[0]?.accepted).toEqual([2, 0]);
    const stored = await service.usage(email);
    expect(stored.map((event) => event.event)).toEqual(['app.opened', 'feature.used']);
    expect(stored[0]).toMatchObject({
      properties: { launch: 'start' },
      context: { runtime: 'desktop', language: 'ru' },
    });
  });

  it('the events API takes anonymous events without credentials, each once', async () => {
    const posted: Posted[] = [];
    const tracker = createUsageTracker({
      endpoint: new URL(service.url).origin + '/api/v1/events/batch',
      fetchImpl: twiceFetch(posted),
      anonymous: { appId: 'quoma' },
    });
    tracker.track('item.created', { type: 'task', place: 'inbox', via: 'quick_add' });
    await tracker.flush();
    tracker.stop();
    expect(posted[0]?.credentials).toBe('omit');
    expect(posted[0]?.headers.has('authorization')).toBe(false);
    expect(posted[0]?.accepted).toEqual([1, 0]);
    const stored = await service.events();
    expect(stored.filter((event) => event.event === 'item.created')).toEqual([
      expect.objectContaining({
        app_id: 'quoma',
        event_type: 'track',
        properties: { type: 'task', place: 'inbox', via: 'quick_add' },
      }),
    ]);
  });

  it.each([
    ['no events list', { events: 'x' }],
    [
      '51 events',
      { events: Array.from({ length: 51 }, (_, n) => ({ event: 'a', idempotency_key: `k${n}` })) },
    ],
    ['an event without a key', { events: [{ event: 'a' }] }],
  ])('refuses a batch with %s', async (_case, body) => {
    const answer = await fetch(new URL(service.url).origin + '/api/v1/events/batch', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    expect(answer.status).toBe(400);
  });

  it.each([
    ['a foreign origin', { 'Content-Type': 'application/json', Origin: 'https://evil.example' }, 403],
    ['a text body', { 'Content-Type': 'text/plain' }, 415],
  ])('the events API refuses %s', async (_case, headers, status) => {
    const answer = await fetch(new URL(service.url).origin + '/api/v1/events/batch', {
      method: 'POST',
      headers,
      body: JSON.stringify({ events: [{ event: 'app_launched', idempotency_key: `refused-${status}` }] }),
    });
    expect(answer.status).toBe(status);
    const stored = await service.events();
    expect(stored.some((event) => event.idempotency_key === `refused-${status}`)).toBe(false);
  });

  it('the signed-in endpoint refuses a stale CSRF token and stores nothing', async () => {
    const email = `usage.csrf.${Date.now()}@example.test`;
    await service.createUser(email);
    const session = await service.mintSession(email);
    const answer = await fetch(service.url + '/v1/usage', {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        Authorization: 'QuomaSession ' + session.token,
        'x-csrf-token': 'not-the-token',
      },
      body: JSON.stringify({ events: [{ event: 'app.opened', idempotency_key: 'stale-csrf' }] }),
    });
    expect(answer.status).toBe(403);
    expect(await service.usage(email)).toEqual([]);
  });

  it('the signed-in endpoint needs a session', async () => {
    const answer = await fetch(service.url + '/v1/usage', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ events: [] }),
    });
    expect(answer.status).toBe(401);
  });
});
