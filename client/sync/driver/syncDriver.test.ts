import { createItem, type AppEngine, type ChangeNotice, type SyncRunResult } from '@core';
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
} from './testing/driverHarness';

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

let stops: (() => void)[] = [];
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

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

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
