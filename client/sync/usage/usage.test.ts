import { createMemoryStorage } from '@core/testing';
import { describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { startState, type SessionState } from '../session/sessionState';
import type { Session } from '../session/session';
import { createFakeFetch, json } from '../testing/fakeFetch';
import { createTestDesktop } from '../testing/desktopPlatform';
import { isDeployedBuild } from './deployedBuild';
import { USAGE_OFF_KEY, USAGE_SESSION_KEY, createLegacyTracker } from './legacyTracker';
import { sanitizeEventContext, validateUsageEvent } from './schema';
import { createUsageTracker } from './tracker';
import { createUsage } from './usage';

const BUILD = '2026.10.01-b2d4577';

/** Timers and a clock the test moves by hand. */
function manualTime(start = Date.parse('2026-05-01T10:00:00.000Z')) {
  let clock = start;
  let timers: Array<{ at: number; run: () => void; id: number }> = [];
  let nextId = 1;
  return {
    now: () => clock,
    setTimer: (run: () => void, ms: number) => {
      const id = nextId++;
      timers.push({ at: clock + ms, run, id });
      return id;
    },
    clearTimer: (id: unknown) => {
      timers = timers.filter((timer) => timer.id !== id);
    },
    /** Moves to the next timer, runs it, and answers the time it waited. */
    async next(): Promise<number> {
      timers.sort((a, b) => a.at - b.at);
      const timer = timers.shift();
      if (!timer) throw new Error('no timer pending');
      const waited = timer.at - clock;
      clock = timer.at;
      timer.run();
      await vi.waitFor(() => undefined);
      await new Promise((resolve) => setTimeout(resolve, 0));
      return waited;
    },
    advance: (ms: number) => (clock += ms),
    pending: () => timers.length,
  };
}

describe('the current schema', () => {
  it.each([
    [
      'item.created',
      { type: 'project', place: 'today', via: 'list' },
      { type: 'project', place: 'today', via: 'list' },
    ],
    ['item.completed', { type: 'area' }, null],
    ['item.completed', { type: 'task', extra: 'x' }, { type: 'task' }],
    ['item.created', { type: 'task', place: null }, { type: 'task' }],
    ['import.completed', { source: 'backup', items: 100_001 }, null],
    ['import.completed', { source: 'backup', items: 2.5 }, null],
    ['import.completed', { source: 'backup', items: 100_000 }, { source: 'backup', items: 100_000 }],
    ['import.completed', { source: 'backup', items: '5' }, null],
    ['feature.used', { feature: 'other' }, { feature: 'other' }],
    ['feature_used', { feature: 'search' }, null],
    ['toString', {}, null],
  ])('%s %j gives %j', (event, properties, kept) => {
    expect(validateUsageEvent(event, properties)).toEqual(kept === null ? null : { event, properties: kept });
  });

  it.each([
    [
      { runtime: 'desktop', platform: 'linux', device_class: 'desktop' },
      { runtime: 'desktop', platform: 'linux', device_class: 'desktop' },
    ],
    [{ runtime: 'tv', platform: 'beos', device_class: 'watch' }, {}],
    [{ language: 'ru' }, { language: 'ru' }],
    [{ language: 'ru-RU' }, { language: 'ru-RU' }],
    [{ language: 'RU' }, {}],
    [{ language: 'ru_RU' }, {}],
    [{ app_version: '1.0.4' }, { app_version: '1.0.4' }],
    [{ app_version: '1.0.4-beta.2' }, { app_version: '1.0.4-beta.2' }],
    [{ app_version: BUILD }, { app_version: BUILD }],
    [{ app_version: '1.0' }, {}],
    [{ app_version: '1.0.4-' + 'x'.repeat(33) }, {}],
    [{ build_id: BUILD }, { build_id: BUILD }],
    [{ build_id: '2026.10.01-B2D4577' }, {}],
    [{ build_id: '2026.10.01-b2d45' }, {}],
    [{ email: 'a@b.test', runtime: 'web' }, { runtime: 'web' }],
  ])('sanitises the context %j to %j', (context, kept) => {
    expect(sanitizeEventContext(context)).toEqual(kept);
  });
});

describe('the current tracker', () => {
  function tracker(options: { anonymous?: boolean } = {}) {
    const time = manualTime();
    const wire = createFakeFetch(() => json({ accepted: 1 }));
    const made = createUsageTracker({
      endpoint: 'https://api.test/v1/usage',
      fetchImpl: wire.fetch as typeof fetch,
      csrf: () => ({ header: 'x-csrf-token', token: 't1' }),
      context: () => ({ runtime: 'desktop', secret: 'x' }),
      anonymous: options.anonymous ? { appId: 'quoma' } : undefined,
      ...time,
    });
    const sent = () => wire.requests.flatMap((request) => JSON.parse(String(request.body)).events);
    return { made, time, wire, sent };
  }

  it.each([
    [1_000, 1],
    [3_000, 2],
  ])('an identical event %i ms later queues %i in all', async (gap, count) => {
    const { made, time, sent } = tracker();
    expect(made.track('feature.used', { feature: 'search' })).toBe(true);
    time.advance(gap);
    expect(made.track('feature.used', { feature: 'search' })).toBe(count === 2);
    await made.flush();
    expect(sent()).toHaveLength(count);
  });

  it('keeps the newest 500 events and sends 50 per request', async () => {
    const { made, time, wire, sent } = tracker();
    for (let n = 0; n <= 500; n += 1) {
      made.track('import.completed', { source: 'backup', items: n });
      time.advance(1);
    }
    for (let batch = 0; batch < 10; batch += 1) await made.flush();
    expect(wire.requests).toHaveLength(10);
    expect(sent().map((event: { properties: { items: number } }) => event.properties.items)).toEqual(
      Array.from({ length: 500 }, (_, n) => n + 1),
    );
  });

  it('builds events with session, key, time and a sanitised context; CSRF on the signed-in endpoint', async () => {
    const { made, wire, sent } = tracker();
    made.track('app.opened', { launch: 'start' });
    await made.flush();
    const [event] = sent();
    expect(event).toMatchObject({
      event: 'app.opened',
      properties: { launch: 'start' },
      context: { runtime: 'desktop' },
    });
    expect(event.idempotency_key).toMatch(new RegExp(`^${event.session_id}:[0-9a-z]+:[0-9a-z]{1,6}$`));
    expect(event.timestamp).toBe('2026-05-01T10:00:00.000Z');
    expect(wire.requests[0]?.headers.get('x-csrf-token')).toBe('t1');
    expect(wire.requests[0]?.init?.credentials).toBe('include');
    expect(wire.requests[0]?.init?.keepalive).toBe(true);
  });

  it('anonymous sending carries no credentials and marks the event', async () => {
    const { made, wire, sent } = tracker({ anonymous: true });
    made.track('app.opened', { launch: 'start' });
    await made.flush();
    expect(wire.requests[0]?.init?.credentials).toBe('omit');
    expect(wire.requests[0]?.headers.has('x-csrf-token')).toBe(false);
    const [event] = sent();
    expect(event).toMatchObject({ event_type: 'track', app_id: 'quoma', anonymous_id: event.session_id });
  });

  it('retries a 503 after 10, 20 ... 300 s and drops a batch refused with 400', async () => {
    const { made, time, wire } = tracker();
    wire.fallback = () => new Response('', { status: 503 });
    made.track('feature.used', { feature: 'board' });
    const waits: number[] = [];
    for (let attempt = 0; attempt < 8; attempt += 1) waits.push(await time.next());
    expect(waits).toEqual([5_000, 10_000, 20_000, 40_000, 80_000, 160_000, 300_000, 300_000]);
    wire.fallback = () => new Response('', { status: 400 });
    await time.next();
    expect(time.pending()).toBe(0);
    const attempts = wire.requests.length;
    await made.flush();
    expect(wire.requests.length).toBe(attempts);
  });

  it('starts a new session after 30 idle minutes', () => {
    const { made, time } = tracker();
    expect(made.idle()).toBe(true);
    made.track('app.opened', { launch: 'start' });
    time.advance(1_800_000);
    expect(made.idle()).toBe(false);
    time.advance(1);
    expect(made.idle()).toBe(true);
  });
});

interface Page {
  usage: ReturnType<typeof createUsage>;
  state: SessionState;
  storage: Storage;
  wire: ReturnType<typeof createFakeFetch>;
  stop: () => void;
  visible: (on: boolean) => void;
  time: ReturnType<typeof manualTime>;
}

const API = 'https://api.prod.test';
const EVENTS = 'https://events.test/api/v1/events/batch';

async function page(options: { accountKey?: string; optedOut?: boolean } = {}): Promise<Page> {
  const storage = createMemoryStorage();
  if (options.optedOut) storage.setItem(USAGE_OFF_KEY, '1');
  const time = manualTime();
  const wire = createFakeFetch(() => json({ accepted: 1 }));
  const state = reactive<SessionState>(startState());
  const session = {
    state,
    apiBase: API,
    sessionFetch: wire.fetch,
    getCsrfHeader: () => state.csrfHeader,
    getCsrfToken: () => state.csrfToken,
  } as unknown as Session;
  const usage = createUsage({
    storage,
    sessionStorage: createMemoryStorage(),
    eventsUrl: EVENTS,
    now: time.now,
  });
  const listeners = new Map<string, () => void>();
  const doc = {
    visibilityState: 'visible' as DocumentVisibilityState,
    addEventListener: (name: string, run: () => void) => listeners.set(name, run),
    removeEventListener: (name: string) => listeners.delete(name),
  };
  const { platform } = await createTestDesktop();
  const stop = usage.useUsageTracking({
    session,
    language: () => 'ru',
    platform,
    accountKey: () => options.accountKey ?? 'anon',
    buildMode: 'desktop',
    prod: true,
    buildId: BUILD,
    location: null,
    edition: { productionApiBase: API, productionWebHost: '' },
    document: doc as unknown as Document,
    window: null,
    device: null,
    fetchImpl: wire.fetch as typeof fetch,
    subscribeStores: () => () => undefined,
  });
  return {
    usage,
    state,
    storage,
    wire,
    stop,
    time,
    visible(on) {
      doc.visibilityState = on ? 'visible' : 'hidden';
      listeners.get('visibilitychange')?.();
    },
  };
}

function sentTo(wire: ReturnType<typeof createFakeFetch>, url: string) {
  return wire.requests
    .filter((request) => request.url === url)
    .flatMap(
      (request) => JSON.parse(String(request.body)).events as Array<{ event: string; properties: unknown }>,
    );
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('usage wiring', () => {
  it('sends nothing while the session key and the page key differ', async () => {
    const p = await page({ accountKey: 'u:someone' });
    Object.assign(p.state, { status: 'anonymous', confirmed: true });
    await settle();
    await p.usage.flushUsage();
    expect(p.wire.requests).toHaveLength(0);
    p.stop();
  });

  it('sends "app_launched" once per page when the keys agree', async () => {
    const p = await page();
    Object.assign(p.state, { status: 'anonymous', confirmed: false });
    await settle();
    Object.assign(p.state, { confirmed: true });
    await settle();
    await p.usage.flushUsage();
    expect(sentTo(p.wire, EVENTS)).toEqual([
      expect.objectContaining({ event: 'app_launched', properties: { runtime: 'desktop', signed_in: 'no' } }),
    ]);
    p.stop();
  });

  it('the account switch drops the legacy queue and removes the opt-out key', async () => {
    const p = await page();
    Object.assign(p.state, { status: 'anonymous', confirmed: true });
    await settle();
    p.usage.setUsageEnabled(false);
    p.usage.setUsageEnabled(true);
    expect(p.usage.trackUsage('feature_used', { feature: 'search' })).toBe(true);
    p.storage.setItem(USAGE_OFF_KEY, '1');
    Object.assign(p.state, {
      status: 'authenticated',
      userId: 'u1',
      workspaceId: 'w1',
      confirmed: true,
      usageRecords: 'account',
      csrfToken: 'c1',
    });
    await settle();
    expect(p.usage.usageState).toMatchObject({ mode: 'account', enabled: true });
    expect(p.storage.getItem(USAGE_OFF_KEY)).toBeNull();
    expect(p.usage.trackUsage('app_launched', { runtime: 'desktop' })).toBe(false);
    expect(p.usage.trackUsage('feature_used', { feature: 'board' })).toBe(true);
    await p.usage.flushUsage();
    expect(sentTo(p.wire, EVENTS)).toEqual([]);
    expect(sentTo(p.wire, API + '/v1/usage').map((event) => [event.event, event.properties])).toEqual([
      ['app.opened', { launch: 'start' }],
      ['feature.used', { feature: 'board' }],
    ]);
    expect(p.wire.requests[0]?.headers.get('x-csrf-token')).toBe('c1');
    p.stop();
  });

  it.each([
    [1_800_001, true],
    [1_799_000, false],
  ])('becoming visible %i ms after the last event sends "return": %s', async (gap, sends) => {
    const p = await page();
    Object.assign(p.state, {
      status: 'authenticated',
      userId: 'u1',
      workspaceId: 'w1',
      confirmed: true,
      usageRecords: 'account',
    });
    await settle();
    p.visible(false);
    await settle();
    p.time.advance(gap);
    p.visible(true);
    await p.usage.flushUsage();
    const launches = sentTo(p.wire, API + '/v1/usage').map((event) => event.properties);
    expect(launches).toEqual(sends ? [{ launch: 'start' }, { launch: 'return' }] : [{ launch: 'start' }]);
    p.stop();
  });
});

describe('isDeployedBuild', () => {
  const edition = {
    productionApiBase: 'https://api.corvane.example',
    productionWebHost: 'app.corvane.example',
  };
  it.each([
    [
      'a development server',
      {
        mode: 'development',
        prod: false,
        platformKind: 'browser',
        location: { protocol: 'http:', hostname: 'localhost' },
        apiBase: '',
      },
    ],
    [
      'a production web build served locally',
      {
        mode: 'production',
        prod: true,
        platformKind: 'browser',
        location: { protocol: 'http:', hostname: '127.0.0.1' },
        apiBase: '',
      },
    ],
    [
      'a production web build on another https host',
      {
        mode: 'production',
        prod: true,
        platformKind: 'browser',
        location: { protocol: 'https:', hostname: 'preview.example' },
        apiBase: '',
      },
    ],
    [
      'a desktop build against the loopback service',
      {
        mode: 'desktop',
        prod: true,
        platformKind: 'desktop',
        location: null,
        apiBase: 'https://127.0.0.1:47810',
      },
    ],
    [
      'a desktop development build',
      {
        mode: 'development',
        prod: false,
        platformKind: 'desktop',
        location: null,
        apiBase: edition.productionApiBase,
      },
    ],
    [
      'a build without a build id',
      {
        mode: 'desktop',
        prod: true,
        platformKind: 'desktop',
        location: null,
        apiBase: edition.productionApiBase,
        buildId: 'dev',
      },
    ],
  ] as const)('is false for %s', (_case, facts) => {
    expect(isDeployedBuild({ buildId: BUILD, ...facts }, edition)).toBe(false);
  });

  it('is false for every build while the edition names no production host', () => {
    const empty = { productionApiBase: '', productionWebHost: '' };
    expect(
      isDeployedBuild(
        { mode: 'desktop', prod: true, buildId: BUILD, platformKind: 'desktop', location: null, apiBase: '' },
        empty,
      ),
    ).toBe(false);
    expect(
      isDeployedBuild(
        {
          mode: 'production',
          prod: true,
          buildId: BUILD,
          platformKind: 'browser',
          location: { protocol: 'https:', hostname: '' },
          apiBase: '',
        },
        empty,
      ),
    ).toBe(false);
  });

  it.each([
    [
      'the deployed desktop build',
      { mode: 'desktop', platformKind: 'desktop', location: null, apiBase: edition.productionApiBase },
    ],
    [
      'the deployed web build',
      {
        mode: 'production',
        platformKind: 'browser',
        location: { protocol: 'https:', hostname: 'app.corvane.example' },
        apiBase: '',
      },
    ],
  ] as const)('is true for %s', (_case, facts) => {
    expect(isDeployedBuild({ prod: true, buildId: BUILD, ...facts }, edition)).toBe(true);
  });
});

describe('the legacy tracker', () => {
  function legacy(options: { deployed?: boolean; optedOut?: boolean } = {}) {
    const storage = createMemoryStorage();
    const session = createMemoryStorage();
    if (options.optedOut) storage.setItem(USAGE_OFF_KEY, '1');
    const wire = createFakeFetch(() => json({ accepted: 1 }));
    const time = manualTime();
    const tracker = createLegacyTracker({
      runtime: 'desktop',
      deployed: options.deployed ?? true,
      context: { app_version: '1.0.0', build_id: BUILD, platform: 'linux', locale: () => 'ru' },
      endpoint: 'https://e.test/api/v1/events/batch',
      fetchImpl: wire.fetch as typeof fetch,
      storage,
      sessionStorage: session,
      ...time,
    });
    return { tracker, storage, session, wire };
  }

  it('turning off drops the queue and the window-session id; turning on starts again', async () => {
    const { tracker, storage, session, wire } = legacy();
    expect(session.getItem(USAGE_SESSION_KEY)).not.toBeNull();
    expect(tracker.track('feature_used', { feature: 'nonsense' })).toBe(true);
    expect(tracker.setEnabled(false)).toBe(false);
    expect(storage.getItem(USAGE_OFF_KEY)).toBe('1');
    expect(session.getItem(USAGE_SESSION_KEY)).toBeNull();
    expect(tracker.track('app_launched', { runtime: 'desktop' })).toBe(false);
    await tracker.flush();
    expect(wire.requests).toHaveLength(0);
    expect(tracker.setEnabled(true)).toBe(true);
    expect(storage.getItem(USAGE_OFF_KEY)).toBeNull();
    tracker.track('app_launched', { runtime: 'tv', signed_in: 'yes', extra: 1 });
    await tracker.flush();
    const [event] = JSON.parse(String(wire.requests[0]?.body)).events;
    expect(event).toMatchObject({
      event: 'app_launched',
      event_type: 'track',
      app_id: 'quoma',
      properties: { runtime: 'other', signed_in: 'yes' },
      context: { app_version: '1.0.0', build_id: BUILD, runtime: 'desktop', platform: 'linux', locale: 'ru' },
    });
    expect(event.session_id).toBe(session.getItem(USAGE_SESSION_KEY));
    expect(wire.requests[0]?.init?.credentials).toBe('omit');
  });

  it.each([
    ['a build that is not deployed', { deployed: false }],
    ['an opted-out device', { optedOut: true }],
  ])('takes nothing on %s', (_case, options) => {
    const { tracker, session } = legacy(options);
    expect(tracker.track('app_launched', { runtime: 'desktop' })).toBe(false);
    expect(session.getItem(USAGE_SESSION_KEY)).toBeNull();
  });
});
