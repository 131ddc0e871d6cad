import {
  createItem,
  setCurrentAccountKey,
  type AccountKey,
  type ChangeNotice,
  type SyncRunResult,
} from '@core';
import { createMemoryStorage, useTestEngines } from '@core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { shallowRef } from 'vue';
import type { Session } from '../session/session';
import { SyncHttpError } from '../transport/syncHttpError';
import { readScopeRecord, writeScopeRecord } from './scopes';
import type { ScopeSync } from './scopeSync';
import { createSyncStatus } from './syncStatus';
import {
  defaultMountedScopeIds,
  syncEnabled,
  SYNC_RETRY_EVENT,
  useSyncDriver,
  type SyncDriverOptions,
} from './syncDriver';
import {
  channelPair,
  countingTransport,
  fakeEvents,
  fakeStreams,
  immediateLeadership,
  manualLeadership,
  signedInSession,
  type CountingTransport,
} from '../testing/driverHarness';

const makeEngine = useTestEngines();
const noAttachments = {
  service: () => ({ upload: async () => false }),
  forget: () => undefined,
  transfers: { set: () => undefined, clear: () => undefined },
};
const remoteNotice: ChangeNotice = {
  tables: new Set(['items']),
  ids: new Map([['items', new Set(['i1'])]]),
  source: 'remote',
  reset: false,
};

const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  vi.useRealTimers();
});

async function harness(options: Partial<SyncDriverOptions> & { session?: Session } = {}) {
  const engine = makeEngine();
  const { session, refresh } = options.session
    ? { session: options.session, refresh: vi.fn() }
    : await signedInSession();
  const transport = countingTransport();
  const makeTransport = vi.fn((): CountingTransport => transport);
  const status = createSyncStatus();
  const events = fakeEvents();
  const streams = fakeStreams();
  const log = vi.fn();
  const stop = useSyncDriver({
    session,
    engine,
    makeTransport,
    requestLeadership: immediateLeadership,
    channel: null,
    status,
    events,
    log,
    makeEventSource: streams.make,
    mountedScopeIds: () => [],
    purgeRevokedScopes: async () => [],
    storage: createMemoryStorage(),
    reminderScopeIds: shallowRef([]),
    attachments: noAttachments,
    now: () => 1_000,
    ...options,
  });
  stops.push(stop);
  return { engine, session, refresh, transport, makeTransport, status, events, streams, log, stop };
}

describe('status of a run', () => {
  it('reaches idle with the time of the sync', async () => {
    const { status, transport, log } = await harness();
    await vi.waitFor(() => expect(status.phase).toBe('idle'));
    expect(status).toMatchObject({ lastSyncedAt: 1_000, error: null });
    expect(transport.pushes).toHaveLength(1);
    expect(log).toHaveBeenCalledWith('sync', 'info', 'sync complete', { pushed: 0, pulled: 0, conflicts: 0 });
  });

  it.each([
    ['401', new SyncHttpError(401, 'sync push failed: 401'), 'error', 'unauthorized', 1],
    ['426', new SyncHttpError(426, 'sync push failed: 426'), 'error', 'update_required', 0],
    ['403', new SyncHttpError(403, 'sync push failed: 403'), 'offline', 'sync push failed: 403', 1],
    ['400', new SyncHttpError(400, 'sync push failed: 400'), 'error', 'sync push failed: 400', 0],
    [
      '413',
      new SyncHttpError(413, 'One record exceeds the sync size limit'),
      'error',
      'One record exceeds the sync size limit',
      0,
    ],
    ['503', new SyncHttpError(503, 'sync push failed: 503'), 'offline', 'sync push failed: 503', 0],
    ['a network failure', new TypeError('fetch failed'), 'offline', 'fetch failed', 0],
    ['a thrown text', 'broken', 'offline', 'broken', 0],
  ])('%s', async (_name, failure, phase, error, refreshes) => {
    const leadership = manualLeadership();
    const { status, transport, refresh, log } = await harness({ requestLeadership: leadership.request });
    transport.failNext(failure);
    leadership.grant();
    await vi.waitFor(() => expect(status.phase).toBe(phase));
    expect(status.error).toBe(error);
    expect(status.lastSyncedAt).toBeNull();
    expect(refresh).toHaveBeenCalledTimes(refreshes);
    expect(log).toHaveBeenCalledWith(
      'sync',
      'error',
      'sync failed',
      expect.objectContaining({ message: String(failure instanceof Error ? failure.message : failure) }),
    );
  });

  it.each([
    ['success', undefined, 'disabled', null, 1_000],
    ['426', new SyncHttpError(426, 'sync pull failed: 426'), 'error', 'update_required', null],
    ['401', new SyncHttpError(401, 'sync pull failed: 401'), 'error', 'unauthorized', null],
    ['503', new SyncHttpError(503, 'sync pull failed: 503'), 'disabled', null, null],
  ])('a stop during the run: %s', async (_name, failure, phase, error, lastSyncedAt) => {
    const makeScopeSync = vi.fn();
    let release = () => undefined as void;
    const transport = countingTransport();
    const { status, stop, log } = await harness({
      makeTransport: () => transport,
      mountedScopeIds: () => ['w-team'],
      makeScopeSync,
      requestLeadership: (callback) => {
        release = transport.hold();
        callback();
        return () => undefined;
      },
    });
    if (failure !== undefined) transport.failNext(failure);
    await vi.waitFor(() => expect(transport.pushes).toHaveLength(1));
    stop();
    release();
    await vi.waitFor(() =>
      expect(log).toHaveBeenCalledWith(
        'sync',
        expect.any(String),
        expect.stringMatching(/^sync (complete|failed)$/),
        expect.anything(),
      ),
    );
    expect(status).toMatchObject({ phase, error, lastSyncedAt });
    expect(makeScopeSync).not.toHaveBeenCalled();
  });
});

describe('triggers', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  });

  async function leader() {
    const scopeEngine = makeEngine();
    const reminders = shallowRef<readonly string[]>([]);
    const [channel, peer] = channelPair();
    const fakeScope: ScopeSync = {
      sync: async (): Promise<SyncRunResult> => ({ pushed: 0, pulled: 0, conflicts: 0, cursor: 0 }),
      dispose: () => undefined,
    };
    const h = await harness({
      channel,
      reminderScopeIds: reminders,
      mountedScopeIds: () => ['w-team'],
      makeScopeSync: () => fakeScope,
      scopeEngines: {
        engineFor: () => scopeEngine,
        open: () => [['w-team', scopeEngine]],
        close: () => undefined,
      },
      periodMs: 60_000,
      debounceMs: 1_500,
    });
    await vi.waitFor(() => expect(h.status.phase).toBe('idle'));
    expect(h.transport.pushes).toHaveLength(1);
    channel.sent.length = 0;
    return { ...h, scopeEngine, reminders, channel, peer };
  }
  type Leader = Awaited<ReturnType<typeof leader>>;

  const pushesAfter = async (h: Leader, ms: number) => {
    await vi.advanceTimersByTimeAsync(ms);
    return h.transport.pushes.length;
  };

  it.each<[string, (h: Leader) => unknown]>([
    ['the periodic timer', () => vi.advanceTimersByTimeAsync(60_000)],
    ['a "changed" event', (h) => h.streams.opened[0]!.emit('changed')],
    ['the stream opening again', (h) => h.streams.opened[0]!.emit('open')],
    ['going online', (h) => h.events.window.dispatchEvent(new Event('online'))],
    ['a retry request', (h) => h.events.window.dispatchEvent(new Event(SYNC_RETRY_EVENT))],
    ['the window showing', (h) => h.events.document.dispatchEvent(new Event('visibilitychange'))],
  ])('%s runs now', async (_name, trigger) => {
    const h = await leader();
    await trigger(h);
    await vi.waitFor(() => expect(h.transport.pushes).toHaveLength(2));
  });

  it.each<[string, (h: Leader) => Promise<unknown> | unknown, unknown]>([
    ['an own edit', (h) => createItem(h.engine, { title: 'own' }), { t: 'mutated' }],
    [
      'an edit in a mirrored workspace',
      (h) => createItem(h.scopeEngine, { title: 'team' }),
      { t: 'mutated', scope: 'w-team' },
    ],
    ['another window\'s "mutated"', (h) => h.peer.postMessage({ t: 'mutated' }), undefined],
    ['new reminder workspaces', (h) => (h.reminders.value = ['w-other']), undefined],
  ])('%s runs after the quiet time, restarted by each request', async (_name, trigger, posted) => {
    const h = await leader();
    await trigger(h);
    expect(await pushesAfter(h, 1_000)).toBe(1);
    await trigger(h);
    expect(await pushesAfter(h, 1_000)).toBe(1);
    await vi.advanceTimersByTimeAsync(600);
    await vi.waitFor(() => expect(h.transport.pushes).toHaveLength(2));
    const mutated = h.channel.sent.filter((message) => (message as { t: string }).t === 'mutated');
    expect(mutated).toEqual(posted === undefined ? [] : [posted, posted]);
  });

  it('a "pulled" message reloads the own stores, marked so that no run or "mutated" follows', async () => {
    const h = await leader();
    const heard = vi.fn();
    h.engine.bus.onChange(heard);
    h.peer.postMessage({ t: 'pulled' });
    await vi.waitFor(() => expect(heard).toHaveBeenCalledTimes(1));
    expect(await pushesAfter(h, 5_000)).toBe(1);
    expect(h.channel.sent).toEqual([]);
  });

  it('a scoped "pulled" reloads that workspace only when its engine is open here', async () => {
    const h = await leader();
    const own = vi.fn();
    const team = vi.fn();
    h.engine.bus.onChange(own);
    h.scopeEngine.bus.onChange(team);
    h.peer.postMessage({ t: 'pulled', scope: 'w-team' });
    h.peer.postMessage({ t: 'pulled', scope: 'w-closed' });
    await vi.waitFor(() => expect(team).toHaveBeenCalledTimes(1));
    expect(own).not.toHaveBeenCalled();
    expect(await pushesAfter(h, 5_000)).toBe(1);
    expect(h.channel.sent).toEqual([]);
  });

  it("the sync's own chunk notices start nothing", async () => {
    const h = await leader();
    h.engine.bus.notifyChange(remoteNotice);
    h.scopeEngine.bus.notifyChange(remoteNotice);
    expect(await pushesAfter(h, 5_000)).toBe(1);
    expect(h.channel.sent).toEqual([]);
  });

  it('a trigger during a run starts no second run', async () => {
    const h = await leader();
    const release = h.transport.hold();
    h.events.window.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    await vi.waitFor(() => expect(h.transport.pushes).toHaveLength(2));
    h.events.window.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    h.events.window.dispatchEvent(new Event('online'));
    release();
    await vi.waitFor(() => expect(h.status.phase).toBe('idle'));
    expect(await pushesAfter(h, 5_000)).toBe(2);
  });

  it('change notices during a run bring one more run right after it', async () => {
    const h = await leader();
    const release = h.transport.hold();
    h.events.window.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    await vi.waitFor(() => expect(h.transport.pushes).toHaveLength(2));
    for (let notice = 0; notice < 3; notice++) h.streams.opened[0]!.emit('changed');
    release();
    await vi.waitFor(() => expect(h.transport.pushes).toHaveLength(3));
    await vi.waitFor(() => expect(h.status.phase).toBe('idle'));
    expect(await pushesAfter(h, 5_000)).toBe(3);
  });

  it('a window that does not lead never syncs but passes its edits on', async () => {
    const leadership = manualLeadership();
    const [channel] = channelPair();
    const h = await harness({ requestLeadership: leadership.request, channel, debounceMs: 1_500 });
    await createItem(h.engine, { title: 'follower' });
    h.events.window.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    await vi.advanceTimersByTimeAsync(120_000);
    expect(h.transport.pushes).toHaveLength(0);
    expect(h.status.phase).toBe('disabled');
    expect(channel.sent).toEqual([{ t: 'mutated' }]);
    expect(h.streams.opened).toHaveLength(0);
  });

  it('stopping ends leadership, timers, listeners, the stream and the channel', async () => {
    const h = await leader();
    h.stop();
    expect(h.status.phase).toBe('disabled');
    expect(h.streams.opened[0]!.closed).toBe(true);
    expect(h.channel.close).toHaveBeenCalled();
    await createItem(h.engine, { title: 'after' });
    h.events.window.dispatchEvent(new Event('online'));
    expect(await pushesAfter(h, 120_000)).toBe(1);
  });
});

describe('the own transport', () => {
  it('is made again when the CSRF header name changes', async () => {
    const { session } = await signedInSession();
    const h = await harness({ session });
    await vi.waitFor(() => expect(h.status.phase).toBe('idle'));
    h.events.window.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    await vi.waitFor(() => expect(h.transport.pushes).toHaveLength(2));
    expect(h.makeTransport).toHaveBeenCalledTimes(1);
    session.state.csrfHeader = 'x-rotated-header';
    await vi.waitFor(() => expect(h.status.phase).toBe('idle'));
    h.events.window.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    await vi.waitFor(() => expect(h.transport.pushes).toHaveLength(3));
    expect(h.makeTransport).toHaveBeenCalledTimes(2);
  });
});

describe('the scope pass', () => {
  function scopeFakes(failing: string[] = []) {
    const calls: string[] = [];
    const makeScopeSync = vi.fn((id: string): ScopeSync => ({
      async sync() {
        calls.push(`sync ${id}`);
        if (failing.includes(id)) throw new SyncHttpError(403, `scope ${id} refused`);
        return { pushed: 0, pulled: id === 'w-b' ? 2 : 0, conflicts: 0, cursor: 0 };
      },
      dispose: () => calls.push(`dispose ${id}`),
    }));
    return { calls, makeScopeSync };
  }

  it('syncs the workspaces in order after the own sync, disposes dropped ones and records each once', async () => {
    const ids = shallowRef(['w-a', 'w-b', 'w-c']);
    const { calls, makeScopeSync } = scopeFakes(['w-b']);
    const storage = createMemoryStorage();
    writeScopeRecord(storage, 'u1', ['w-old', 'w-a']);
    const h = await harness({ mountedScopeIds: () => ids.value, makeScopeSync, storage });
    await vi.waitFor(() => expect(calls).toHaveLength(3));
    expect(calls).toEqual(['sync w-a', 'sync w-b', 'sync w-c']);
    expect(h.status).toMatchObject({ phase: 'idle', error: null });
    expect(h.log).toHaveBeenCalledWith('sync', 'error', 'scope sync failed', {
      scope: 'w-b',
      message: 'scope w-b refused',
      status: 403,
    });
    expect(h.log).toHaveBeenCalledWith('sync', 'info', 'scope sync complete', { scope: 'w-c', pulled: 0 });

    ids.value = ['w-c', 'w-a'];
    calls.length = 0;
    h.events.window.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    await vi.waitFor(() => expect(calls).toHaveLength(3));
    expect(calls).toEqual(['dispose w-b', 'sync w-c', 'sync w-a']);
    expect(makeScopeSync).toHaveBeenCalledTimes(3);
    expect(readScopeRecord(storage, 'u1')).toEqual(['w-old', 'w-a', 'w-b', 'w-c']);
  });

  it('is skipped when the own sync fails', async () => {
    const { calls, makeScopeSync } = scopeFakes();
    const leadership = manualLeadership();
    const h = await harness({
      mountedScopeIds: () => ['w-a'],
      makeScopeSync,
      requestLeadership: leadership.request,
    });
    h.transport.failNext(new SyncHttpError(503, 'down'));
    leadership.grant();
    await vi.waitFor(() => expect(h.status.phase).toBe('offline'));
    expect(calls).toEqual([]);
  });

  it.each([
    ['a confirmed answer with a list', {}, true],
    ['an answer without a workspace list', { workspaces: undefined }, false],
  ])('purges after %s', async (_name, extra, purges) => {
    const { session } = await signedInSession(extra);
    const purge = vi.fn(async () => ['w-gone']);
    const h = await harness({ session, purgeRevokedScopes: purge });
    await vi.waitFor(() => expect(h.status.phase).toBe('idle'));
    if (purges) {
      expect(purge).toHaveBeenCalledWith('u1', ['w-own']);
      expect(h.log).toHaveBeenCalledWith('sync', 'info', 'revoked scopes purged', { scopes: 'w-gone' });
    } else expect(purge).not.toHaveBeenCalled();
  });

  it.each([
    ['not confirmed by the service', { confirmed: false }],
    ['without a user id', { userId: null }],
  ])('does not purge while the session is %s', async (_name, change) => {
    const { session } = await signedInSession();
    Object.assign(session.state, change);
    const purge = vi.fn(async () => []);
    const h = await harness({ session, purgeRevokedScopes: purge });
    await vi.waitFor(() => expect(h.status.phase).toBe('idle'));
    expect(purge).not.toHaveBeenCalled();
  });

  it('logs a failed purge and goes on with the workspaces', async () => {
    const { calls, makeScopeSync } = scopeFakes();
    const h = await harness({
      mountedScopeIds: () => ['w-a'],
      makeScopeSync,
      purgeRevokedScopes: async () => {
        throw new Error('disk gone');
      },
    });
    await vi.waitFor(() => expect(calls).toEqual(['sync w-a']));
    expect(h.log).toHaveBeenCalledWith('sync', 'error', 'revoked-scope purge failed', {
      message: 'disk gone',
    });
  });

  it('posts a scoped "pulled" for a workspace that pulled rows', async () => {
    const { makeScopeSync } = scopeFakes();
    const [channel] = channelPair();
    await harness({ mountedScopeIds: () => ['w-a', 'w-b'], makeScopeSync, channel });
    await vi.waitFor(() => expect(channel.sent).toEqual([{ t: 'pulled', scope: 'w-b' }]));
  });
});

describe('syncEnabled', () => {
  it("syncs only the database of the session's own account", async () => {
    const { session } = await signedInSession();
    const cases: Array<[AccountKey, boolean]> = [
      ['w:w-own', true],
      // Signed in, before the reload onto the account's database.
      ['anon', false],
      ['u:u1', false],
      // Another account's database, or another workspace of the same user.
      ['w:w-other', false],
    ];
    for (const [pageKey, enabled] of cases) {
      expect(syncEnabled(session, pageKey), pageKey).toBe(enabled);
    }
    setCurrentAccountKey('anon');
    expect(syncEnabled(session), 'the page key by default').toBe(false);
    setCurrentAccountKey('w:w-own');
    expect(syncEnabled(session)).toBe(true);
  });
});

describe('defaultMountedScopeIds', () => {
  it('adds the listed reminder workspaces after the mounted ones, without repeats or the own one', async () => {
    const { session } = await signedInSession({
      workspaces: [
        { id: 'w-own', name: 'Mine', kind: 'personal', role: 'owner' },
        { id: 'w-team', name: 'Team', kind: 'shared', role: 'member' },
        { id: 'w-acme', name: 'Acme', kind: 'company', role: 'member' },
      ],
    });
    const reminders = shallowRef<readonly string[]>(['w-acme', 'w-own', 'w-team', 'w-unlisted']);
    const ids = defaultMountedScopeIds(session, () => ['w-team'], reminders);
    expect(ids()).toEqual(['w-team', 'w-acme']);
    reminders.value = [];
    expect(ids()).toEqual(['w-team']);
  });
});

describe('finishPendingSync', () => {
  it('waits for queued writes, then answers whether one bounded sync completed', async () => {
    const h = await harness();
    await vi.waitFor(() => expect(h.status.phase).toBe('idle'));
    await createItem(h.engine, { title: 'before the switch' });
    expect(await h.stop.finishPendingSync(5_000)).toBe(true);
    expect(h.transport.pushes.at(-1)?.changes.map((change) => change.table)).toContain('items');

    const release = h.transport.hold();
    expect(await h.stop.finishPendingSync(50)).toBe(false);
    release();
  });

  it('answers false where this window does not lead', async () => {
    const h = await harness({ requestLeadership: manualLeadership().request });
    expect(await h.stop.finishPendingSync(50)).toBe(false);
    expect(h.transport.pushes).toHaveLength(0);
  });
});

describe('the change stream', () => {
  it.each([
    ['a closed stream is replaced', 2, 2],
    ['a connecting stream is left alone', 0, 1],
  ])('%s at the next run', async (_name, readyState, opened) => {
    const h = await harness();
    await vi.waitFor(() => expect(h.status.phase).toBe('idle'));
    expect(h.streams.opened).toHaveLength(1);
    h.streams.opened[0]!.readyState = readyState;
    h.events.window.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    await vi.waitFor(() => expect(h.transport.pushes).toHaveLength(2));
    expect(h.streams.opened).toHaveLength(opened);
  });

  it('is opened at the service address only when there is one', async () => {
    const make = vi.fn(() => null);
    await harness({ makeEventSource: make });
    await vi.waitFor(() => expect(make).toHaveBeenCalledWith('https://api.example.test/v1/sync/stream'));
  });
});
