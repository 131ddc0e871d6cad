import {
  createEngine,
  createItem,
  createScopeEngineRegistry,
  dbNameFor,
  updateItem,
  workspaceAccountKey,
  type AppEngine,
  type ChangeNotice,
} from '@core';
import { createFakeClock, useTestEngines } from '@core/testing';
import { Dexie } from 'dexie';
import { afterEach, describe, expect, it } from 'vitest';
import { ref, shallowRef } from 'vue';
import type { Session } from '../session/session';
import { signedInDevice } from '../testing/signedInDevice';
import { useLocalService } from '../testing/localService';
import { FetchEventSource } from './changeStream';
import { deleteDatabaseNow, purgeRevokedScopes } from './purge';
import { createSyncStatus } from './syncStatus';
import { ownTransport, syncEnabled, useSyncDriver, type SyncDriverOptions } from './syncDriver';

const service = useLocalService();
const makeEngine = useTestEngines();
let counter = 0;
const freshEmail = () => `driver${++counter}.${Date.now()}@example.test`;
const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
});

interface Device {
  name: string;
  session: Session;
  engine: AppEngine & { clock: ReturnType<typeof createFakeClock> };
  status: ReturnType<typeof createSyncStatus>;
  online: { value: boolean };
  notices: ChangeNotice[];
  logs: { level: string; message: string; data?: Record<string, unknown> }[];
  scopes: ReturnType<typeof createScopeEngineRegistry>;
  storage: Storage;
  stop: ReturnType<typeof useSyncDriver>;
}

/** A device's suffix for its mirrored databases: every device of a test shares one IndexedDB. */
const deviceDb = (name: string, device: string) => `${name}~${device}`;

async function device(
  email: string,
  name: string,
  options: Partial<SyncDriverOptions> = {},
): Promise<Device> {
  const { session, storage, pageKey } = await signedInDevice(service, email);
  const engine = makeEngine({ clock: createFakeClock(Date.now()) });
  const status = createSyncStatus();
  const online = ref(true);
  const notices: ChangeNotice[] = [];
  engine.bus.onChange((notice) => notices.push(notice));
  const logs: Device['logs'] = [];
  const scopes = createScopeEngineRegistry((engineOptions) =>
    createEngine({ ...engineOptions, dbName: deviceDb(engineOptions.dbName ?? '', name), locks: null }),
  );
  const stop = useSyncDriver({
    session,
    engine,
    makeTransport: (s) => ownTransport(s, s.state.workspaceId),
    enabled: () => online.value && syncEnabled(session, pageKey),
    requestLeadership: (callback) => {
      callback();
      return () => undefined;
    },
    channel: null,
    status,
    storage,
    log: (_category, level, message, data) => logs.push({ level, message, data }),
    makeEventSource: (url) => new FetchEventSource(url, session.sessionFetch),
    reminderScopeIds: shallowRef([]),
    scopeEngines: {
      engineFor: scopes.engineForScope,
      open: scopes.listScopeEngines,
      close: scopes.closeScopeEngine,
    },
    attachments: {
      service: () => ({ hasStaged: async () => false, upload: async () => false }),
      forget: () => undefined,
      transfers: { set: () => undefined, clear: () => undefined },
    },
    purgeRevokedScopes: (userId, ids) =>
      purgeRevokedScopes(userId, ids, {
        storage,
        forgetAttachmentService: () => undefined,
        closeScopeEngine: scopes.closeScopeEngine,
        deleteDatabase: (database) => deleteDatabaseNow(deviceDb(database, name)),
      }),
    debounceMs: 200,
    ...options,
  });
  stops.push(stop);
  return { name, session, engine, status, online, notices, logs, scopes, storage, stop };
}

async function syncedOnce(d: Device): Promise<void> {
  const before = d.status.lastSyncedAt ?? 0;
  expect(await d.stop.finishPendingSync(10_000)).toBe(true);
  expect(d.status.lastSyncedAt ?? 0).toBeGreaterThanOrEqual(before);
}

describe('two devices through the service', () => {
  it('offline edits on both converge field by field, the later edit of one field winning', async () => {
    const email = freshEmail();
    const a = await device(email, 'a');
    const b = await device(email, 'b');
    await expect.poll(() => a.status.phase, { timeout: 10_000 }).toBe('idle');
    const item = await createItem(a.engine, { title: 'Shared draft' });
    await syncedOnce(a);
    await syncedOnce(b);
    expect((await b.engine.ctx.items.get(item.id))?.title).toBe('Shared draft');

    a.online.value = false;
    b.online.value = false;
    a.engine.clock.advance(1_000);
    b.engine.clock.advance(1_000);
    await updateItem(a.engine, item.id, { title: 'Title from A', priority: 'low' });
    b.engine.clock.advance(1_000);
    await updateItem(b.engine, item.id, { notes: 'Notes from B', priority: 'high' });

    a.online.value = true;
    b.online.value = true;
    await syncedOnce(a);
    await syncedOnce(b);
    await syncedOnce(a);

    const onA = await a.engine.ctx.items.get(item.id);
    const onB = await b.engine.ctx.items.get(item.id);
    expect(onA).toMatchObject({ title: 'Title from A', notes: 'Notes from B', priority: 'high' });
    expect(onB).toEqual(onA);
    const feed = await service.feed(a.session.state.workspaceId!);
    const row = feed.rows.find((entry) => entry.table === 'items' && entry.id === item.id);
    expect(row?.data).toMatchObject({ title: 'Title from A', notes: 'Notes from B', priority: 'high' });
    expect(await a.engine.ctx.db.syncOutbox.count()).toBe(0);
    expect(await b.engine.ctx.db.syncOutbox.count()).toBe(0);
  });

  it('the "changed" event wakes the other device, whose timer is an hour away', async () => {
    const email = freshEmail();
    const a = await device(email, 'a');
    const b = await device(email, 'b', { periodMs: 3_600_000 });
    await expect.poll(() => b.status.phase, { timeout: 10_000 }).toBe('idle');
    await expect
      .poll(
        async () => (await service.control<{ streams: number }>('GET', '/__test/streams', { email })).streams,
      )
      .toBe(2);
    const item = await createItem(a.engine, { title: 'Pushed by A' });
    await expect
      .poll(async () => (await b.engine.ctx.items.get(item.id))?.title, { timeout: 10_000 })
      .toBe('Pushed by A');
    expect(
      b.notices.some((notice) => notice.source === 'remote' && notice.ids.get('items')?.has(item.id)),
    ).toBe(true);
  });

  it.each([
    [
      'a connection the service drops',
      async (email: string) => {
        await service.addFault({ method: 'GET', path: '/v1/sync/stream', drop: true, count: 1 });
        return email;
      },
      'before',
    ],
    [
      'an oversized frame',
      async (email: string) => {
        await service.control('POST', '/__test/stream/raw', {
          email,
          frame: `data: ${'x'.repeat(1_100_000)}\n\n`,
        });
        return email;
      },
      'after',
    ],
  ] as const)('the stream reopens after %s', async (_name, fault, when) => {
    const email = freshEmail();
    const a = await device(email, 'a');
    const streams = async () =>
      (await service.control<{ streams: number }>('GET', '/__test/streams', { email })).streams;
    await expect.poll(streams, { timeout: 10_000 }).toBe(1);
    if (when === 'before') await fault(email);
    let connections = 0;
    const b: Device = await device(email, 'b', {
      periodMs: 3_600_000,
      makeEventSource: (url) =>
        new FetchEventSource(url, (input, init) => {
          connections += 1;
          return b.session.sessionFetch(input, init);
        }),
    });
    await expect.poll(() => b.status.phase, { timeout: 10_000 }).toBe('idle');
    if (when === 'after') {
      await expect.poll(streams, { timeout: 10_000 }).toBe(2);
      await fault(email);
    }
    await expect.poll(() => connections, { timeout: 10_000 }).toBeGreaterThanOrEqual(2);
    // A "changed" sent while the reader waits to reconnect is lost; the next one after the
    // reconnection must arrive, so each attempt makes a new edit on A.
    const made: string[] = [];
    await expect
      .poll(
        async () => {
          made.push((await createItem(a.engine, { title: 'After the fault' })).id);
          const pulled = await Promise.all(made.map((id) => b.engine.ctx.items.get(id)));
          return pulled.some((row) => row !== undefined);
        },
        { timeout: 20_000, interval: 1_500 },
      )
      .toBe(true);
  });
});

describe('refusals from the service', () => {
  it('401 once the session has expired on the service clock', async () => {
    const d = await device(freshEmail(), 'a', { periodMs: 3_600_000 });
    await expect.poll(() => d.status.phase, { timeout: 10_000 }).toBe('idle');
    await service.setClockOffset(400 * 24 * 3_600_000);
    try {
      d.session.refresh = async () => undefined;
      await d.stop.finishPendingSync(10_000);
      expect(d.status).toMatchObject({ phase: 'error', error: 'unauthorized' });
    } finally {
      await service.setClockOffset(0);
    }
  });

  it('426 below the minimum build, and a good run once it is lowered', async () => {
    const d = await device(freshEmail(), 'a', { periodMs: 3_600_000 });
    await expect.poll(() => d.status.phase, { timeout: 10_000 }).toBe('idle');
    await service.setMinimumBuild('2099.01.01-0000000');
    try {
      expect(await d.stop.finishPendingSync(10_000)).toBe(false);
      expect(d.status).toMatchObject({ phase: 'error', error: 'update_required' });
    } finally {
      await service.setMinimumBuild('');
    }
    expect(await d.stop.finishPendingSync(10_000)).toBe(true);
    expect(d.status).toMatchObject({ phase: 'idle', error: null });
  });

  it('a rotated CSRF token recovers through the session refresh', async () => {
    const email = freshEmail();
    const d = await device(email, 'a', { periodMs: 3_600_000 });
    await expect.poll(() => d.status.phase, { timeout: 10_000 }).toBe('idle');
    const before = d.session.state.csrfToken;
    await service.rotateCsrf(email);
    const item = await createItem(d.engine, { title: 'Needs the new token' });
    expect(await d.stop.finishPendingSync(10_000)).toBe(false);
    expect(d.status.phase).toBe('offline');
    await expect.poll(() => d.session.state.csrfToken, { timeout: 10_000 }).not.toBe(before);
    expect(await d.stop.finishPendingSync(10_000)).toBe(true);
    const feed = await service.feed(d.session.state.workspaceId!);
    expect(feed.rows.some((row) => row.id === item.id)).toBe(true);
  });
});

describe('a shared workspace', () => {
  it("carries one member's edit to the other, and is purged from a device whose user was removed", async () => {
    const emailA = freshEmail();
    const emailB = freshEmail();
    await service.createUser(emailA);
    await service.createUser(emailB);
    const { workspaceId } = await service.control<{ workspaceId: string }>('POST', '/__test/workspaces', {
      kind: 'shared',
      name: 'Team',
      members: [
        { email: emailA, role: 'owner' },
        { email: emailB, role: 'member' },
      ],
    });
    const a = await device(emailA, 'a');
    const b = await device(emailB, 'b');
    expect(a.session.state.workspaces.map((w) => w.id)).toContain(workspaceId);
    await expect
      .poll(() => b.scopes.listScopeEngines().map(([id]) => id), { timeout: 10_000 })
      .toEqual([workspaceId]);
    await expect.poll(() => a.scopes.listScopeEngines().length, { timeout: 10_000 }).toBe(1);

    const teamOnA = a.scopes.engineForScope(workspaceId);
    const item = await createItem(teamOnA, { title: 'For the team' });
    await expect
      .poll(async () => (await b.scopes.engineForScope(workspaceId).ctx.items.get(item.id))?.title, {
        timeout: 15_000,
      })
      .toBe('For the team');

    const ownDb = deviceDb(dbNameFor(workspaceAccountKey(workspaceId)), 'b');
    expect(await Dexie.exists(ownDb)).toBe(true);
    await service.control('POST', `/__test/workspaces/${encodeURIComponent(workspaceId)}/members/remove`, {
      email: emailB,
    });
    await b.session.refresh();
    expect(b.session.state.workspaces.map((w) => w.id)).not.toContain(workspaceId);
    expect(await b.stop.finishPendingSync(10_000)).toBe(true);
    expect(b.logs).toContainEqual({
      level: 'info',
      message: 'revoked scopes purged',
      data: { scopes: workspaceId },
    });
    expect(await Dexie.exists(ownDb)).toBe(false);
    expect(b.scopes.listScopeEngines()).toEqual([]);
  });
});
