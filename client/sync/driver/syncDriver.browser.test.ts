import { accountKeyFor, BUILD_ID, createItem, setCurrentAccountKey, type AppEngine } from '@core';
import { createMemoryStorage, createTestEngine, uniqueDatabaseName, type TestEngine } from '@core/testing';
import { afterEach, describe, expect, inject, it } from 'vitest';
import { commands } from 'vitest/browser';
import { shallowRef } from 'vue';
import { createSession, type Session } from '../session/session';
import { createTestDesktop } from '../testing/desktopPlatform';
import { HttpSyncTransport } from '../transport/httpSyncTransport';
import { FetchEventSource } from './changeStream';
import { createSyncStatus } from './syncStatus';
import { SYNC_RETRY_EVENT, useSyncDriver, type SyncDriver } from './syncDriver';

const { url } = inject('quomaService');
const cleanups: (() => Promise<void> | void)[] = [];
afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

async function signedInSession(): Promise<Session> {
  const { platform } = await createTestDesktop();
  const session = createSession({ apiBase: url, storage: createMemoryStorage(), retry: null });
  await session.native.initNativeSession(platform);
  const email = `windows.${Date.now()}.${Math.random().toString(36).slice(2)}@example.test`;
  expect(await session.requestCode(email)).toBe(true);
  const mail = (await commands.quomaControl(url, 'GET', '/__test/mail', { email })) as {
    messages: Array<{ code: string }>;
  };
  const code = mail.messages.at(-1)?.code ?? '';
  await session.verifyCode(email, code);
  const consentVersion = session.consentRequired.value?.consentVersion;
  expect(
    await session.verifyCode(email, code, { consentVersion, country: 'DE', birthDate: '1990-01-01' }),
  ).toBe(true);
  // The page runs on the database of the account it signed in to, as after the reload.
  setCurrentAccountKey(accountKeyFor(session.state.userId, session.state.workspaceId));
  return session;
}

interface Window {
  engine: AppEngine;
  status: ReturnType<typeof createSyncStatus>;
  sent: { path: string; at: number }[];
  events: EventTarget;
  stop: SyncDriver;
}

/** One window of the app: its own engine over the shared database, counting what it sends. */
function openWindow(session: Session, dbName: string): Window {
  const engine: TestEngine = createTestEngine({ dbName, locks: undefined });
  cleanups.push(() => engine.ctx.db.close());
  const sent: Window['sent'] = [];
  const counting = (input: RequestInfo | URL, init?: RequestInit) => {
    const address = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    sent.push({ path: new URL(address).pathname, at: performance.now() });
    return session.sessionFetch(input, init);
  };
  const status = createSyncStatus();
  const events = new EventTarget();
  const stop = useSyncDriver({
    session,
    engine,
    status,
    makeTransport: (s) =>
      new HttpSyncTransport({
        baseUrl: url,
        fetch: counting,
        getCsrfToken: () => s.getCsrfToken(),
        csrfHeader: s.getCsrfHeader(),
        scopeId: s.state.workspaceId,
        clientBuild: BUILD_ID,
      }),
    makeEventSource: (streamUrl) => new FetchEventSource(streamUrl, counting),
    events: { window: events, document: null },
    storage: createMemoryStorage(),
    mountedScopeIds: () => [],
    purgeRevokedScopes: async () => [],
    reminderScopeIds: shallowRef([]),
  });
  cleanups.push(stop);
  return { engine, status, sent, events, stop };
}

const pushes = (w: Window) => w.sent.filter((entry) => entry.path.endsWith('/v1/sync/push'));

describe('two windows in one page', () => {
  it('only the lock holder talks to the service; the other hands over its edits and takes over', async () => {
    const session = await signedInSession();
    const dbName = uniqueDatabaseName('windows');
    const first = openWindow(session, dbName);
    await expect.poll(() => first.status.phase, { timeout: 10_000 }).toBe('idle');
    const second = openWindow(session, dbName);

    await createItem(second.engine, { title: 'Edit one' });
    const before = pushes(first).length;
    await createItem(second.engine, { title: 'Edit two' });
    const lastEdit = performance.now();
    await expect.poll(() => pushes(first).length, { timeout: 10_000 }).toBeGreaterThan(before);
    const pushedAt = pushes(first)[before]!.at;
    expect(pushedAt - lastEdit).toBeGreaterThanOrEqual(1_400);
    expect(pushedAt - lastEdit).toBeLessThan(4_000);
    expect(second.sent).toEqual([]);
    expect(second.status.phase).toBe('disabled');

    first.stop();
    await expect.poll(() => second.status.phase, { timeout: 10_000 }).toBe('idle');
    expect(second.sent.length).toBeGreaterThan(0);
    const afterStop = first.sent.length;
    second.events.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    await expect.poll(() => pushes(second).length, { timeout: 10_000 }).toBeGreaterThan(1);
    expect(first.sent.length).toBe(afterStop);
  });

  it('without Web Locks both windows lead, and the service keeps each row once', async () => {
    const session = await signedInSession();
    // A page without Web Locks: the property reads as missing until the test ends.
    Object.defineProperty(navigator, 'locks', { value: undefined, configurable: true });
    cleanups.push(() => {
      delete (navigator as { locks?: unknown }).locks;
    });
    expect(navigator.locks).toBeUndefined();
    const dbName = uniqueDatabaseName('unlocked');
    const first = openWindow(session, dbName);
    const second = openWindow(session, dbName);
    await expect
      .poll(() => [first.status.phase, second.status.phase], { timeout: 10_000 })
      .toEqual(['idle', 'idle']);
    const items = [
      await createItem(first.engine, { title: 'From the first' }),
      await createItem(second.engine, { title: 'From the second' }),
    ];
    await expect
      .poll(() => [pushes(first).length, pushes(second).length].every((n) => n >= 2), { timeout: 10_000 })
      .toBe(true);
    for (const w of [first, second]) w.events.dispatchEvent(new Event(SYNC_RETRY_EVENT));
    const feed = async () =>
      (
        (await commands.quomaControl(url, 'GET', '/__test/feed', {
          workspaceId: session.state.workspaceId!,
        })) as {
          rows: Array<{ table: string; id: string }>;
        }
      ).rows.filter((row) => row.table === 'items');
    await expect.poll(async () => (await feed()).length, { timeout: 10_000 }).toBe(2);
    const ids = (await feed()).map((row) => row.id).sort();
    expect(ids).toEqual(items.map((item) => item.id).sort());
  });
});
