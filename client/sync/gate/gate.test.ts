import { createMemoryStorage } from '@core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { nextTick, reactive } from 'vue';
import { createFakeFetch, type RecordedRequest } from '../testing/fakeFetch';
import { createSession, REFRESH_TIMEOUT_MS } from '../session/session';
import { startState, type SessionState } from '../session/sessionState';
import { createSessionGate, isAuthRequired, SESSION_FALLBACK_MS, SIGNED_IN_MARKER_KEY } from './gate';
import type { PageTimers } from './timers';

const OWN_KEY = 'w:personal:u1';

function manualTimers() {
  const pending: Array<{ run: () => void; ms: number }> = [];
  const timers: PageTimers = {
    set: (run, ms) => {
      const entry = { run, ms };
      pending.push(entry);
      return entry;
    },
    clear: (handle) => pending.splice(pending.indexOf(handle as (typeof pending)[number]), 1),
  };
  return { timers, pending, fire: () => pending.splice(0).forEach((entry) => entry.run()) };
}

function gateOn(pageKey: string, session: Partial<SessionState> = {}, required = true) {
  const state = reactive({ ...startState(), ...session });
  const storage = createMemoryStorage();
  const clock = manualTimers();
  const gate = createSessionGate({
    state,
    authRequired: required,
    pageKey: () => pageKey,
    storage,
    timers: clock.timers,
  });
  return { state, storage, clock, gate };
}

const authenticated = (workspaceId: string): Partial<SessionState> => ({
  status: 'authenticated',
  userId: 'u1',
  workspaceId,
  confirmed: true,
});

describe('the sign-in rule', () => {
  it.each([
    [true, true, true, true],
    [true, false, true, false],
    [false, true, true, false],
    [true, true, false, false],
  ])(
    'production %s, API %s, policy %s: required %s',
    (production, apiConfigured, policyEnabled, expected) => {
      expect(isAuthRequired({ production, apiConfigured, policyEnabled })).toBe(expected);
    },
  );
});

describe('what the page shows', () => {
  it.each([
    ['unknown', 'anon', {}, { gate: false, settled: false }],
    ['unknown', OWN_KEY, {}, { gate: false, settled: false }],
    [
      'anonymous confirmed',
      OWN_KEY,
      { status: 'anonymous', confirmed: true },
      { gate: true, settled: false },
    ],
    ['anonymous confirmed', 'anon', { status: 'anonymous', confirmed: true }, { gate: true, settled: false }],
    [
      'anonymous unconfirmed',
      'anon',
      { status: 'anonymous', confirmed: false },
      { gate: true, settled: false },
    ],
    [
      'anonymous unconfirmed',
      OWN_KEY,
      { status: 'anonymous', confirmed: false },
      { gate: false, settled: true },
    ],
    ['authenticated, same key', OWN_KEY, authenticated('personal:u1'), { gate: false, settled: true }],
    ['authenticated, another key', OWN_KEY, authenticated('w-other'), { gate: false, settled: false }],
  ] as const)('%s on %s', (_case, pageKey, session, expected) => {
    const { gate } = gateOn(pageKey, session as Partial<SessionState>);
    expect(gate.showGate.value).toBe(expected.gate);
    expect(gate.sessionSettled.value).toBe(expected.settled);
  });

  it('starts settled without a server on "anon" and starts no timer', () => {
    const { gate, clock } = gateOn('anon', {}, false);
    expect(gate.sessionSettled.value).toBe(true);
    expect(gate.showGate.value).toBe(false);
    expect(clock.pending).toHaveLength(0);
  });

  it('takes the frame away when the server ends a settled session', async () => {
    const { gate, state } = gateOn(OWN_KEY, authenticated('personal:u1'));
    expect(gate.sessionSettled.value).toBe(true);
    Object.assign(state, { ...startState(), status: 'anonymous', confirmed: true });
    await nextTick();
    expect(gate.sessionSettled.value).toBe(false);
    expect(gate.showGate.value).toBe(true);
  });

  it.each([
    ['still unknown', {}],
    ['of another account', authenticated('w-other')],
  ])('settles after 14 s whatever the session says: %s', (_case, session) => {
    const { gate, clock } = gateOn(OWN_KEY, session);
    expect(clock.pending.map((entry) => entry.ms)).toEqual([SESSION_FALLBACK_MS]);
    clock.fire();
    expect(gate.sessionSettled.value).toBe(true);
  });

  it('writes the signed-in marker whenever the state becomes authenticated', async () => {
    const { state, storage } = gateOn('anon', { status: 'anonymous', confirmed: true });
    expect(storage.getItem(SIGNED_IN_MARKER_KEY)).toBeNull();
    Object.assign(state, authenticated('w-b'));
    await nextTick();
    expect(storage.getItem(SIGNED_IN_MARKER_KEY)).toBe('1');
  });

  it('ignores a storage that refuses the marker', () => {
    const state = reactive({ ...startState(), ...authenticated('personal:u1') });
    const gate = createSessionGate({
      state,
      authRequired: true,
      pageKey: () => OWN_KEY,
      storage: createMemoryStorage({ refuseWrites: true }),
      timers: manualTimers().timers,
    });
    expect(gate.sessionSettled.value).toBe(true);
  });
});

describe('a session request that never answers', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('shows the gate on "anon" when the request times out, before the 14 s fallback', async () => {
    vi.useFakeTimers();
    const wire = createFakeFetch(
      (request: RecordedRequest) =>
        new Promise<Response>((_resolve, reject) => {
          const signal = request.init?.signal;
          signal?.addEventListener('abort', () => reject(signal.reason as Error));
        }),
    );
    const session = createSession({
      apiBase: 'https://api.example.test',
      fetch: wire.fetch,
      storage: createMemoryStorage(),
      retry: null,
    });
    const gate = createSessionGate({
      state: session.state,
      authRequired: true,
      pageKey: () => 'anon',
      storage: createMemoryStorage(),
    });
    const refreshed = session.refresh();
    await vi.advanceTimersByTimeAsync(REFRESH_TIMEOUT_MS - 1);
    expect(gate.showGate.value).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await refreshed;
    expect(session.state).toMatchObject({ status: 'anonymous', confirmed: false });
    expect(gate.showGate.value).toBe(true);
    expect(gate.sessionSettled.value).toBe(false);
    gate.stop();
  });
});
