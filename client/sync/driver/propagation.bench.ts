/**
 * Propagation through the local service: an edit on one device until it is stored on the other
 * (goal: p50 under 2.5 s with the 1.5 s quiet time), and a "changed" event until the run it starts
 * sends its first request (goal: under 50 ms). Needs the service binary of the build.
 */
import { BUILD_ID, createItem } from '@core';
import { createTestEngine } from '@core/testing';
import { bench, describe } from 'vitest';
import { shallowRef } from 'vue';
import type { Session } from '../session/session';
import { startLocalService, type LocalService } from '../testing/localService';
import { signedInDevice } from '../testing/signedInDevice';
import { HttpSyncTransport } from '../transport/httpSyncTransport';
import { FetchEventSource } from './changeStream';
import { createSyncStatus } from './syncStatus';
import { useSyncDriver } from './syncDriver';

let service: LocalService;
const stops: (() => void)[] = [];
const propagation: number[] = [];
const wake: number[] = [];
let sender: ReturnType<typeof createTestEngine>;
let receiver: ReturnType<typeof createTestEngine>;
let lastChanged = 0;
let ready: Promise<void> | undefined;
let firstRequestAfterChanged = 0;

function start(session: Session, engine: ReturnType<typeof createTestEngine>, onChanged?: () => void) {
  const fetch = (input: RequestInfo | URL, init?: RequestInit) => {
    if (onChanged !== undefined && lastChanged > 0 && firstRequestAfterChanged === 0) {
      firstRequestAfterChanged = performance.now();
    }
    return session.sessionFetch(input, init);
  };
  stops.push(
    useSyncDriver({
      session,
      engine,
      status: createSyncStatus(),
      makeTransport: (s) =>
        new HttpSyncTransport({
          baseUrl: service.url,
          fetch,
          getCsrfToken: () => s.getCsrfToken(),
          csrfHeader: s.getCsrfHeader(),
          scopeId: s.state.workspaceId,
          clientBuild: BUILD_ID,
        }),
      makeEventSource: (url) => {
        const stream = new FetchEventSource(url, session.sessionFetch);
        if (onChanged !== undefined) stream.addEventListener('changed', onChanged);
        return stream;
      },
      requestLeadership: (callback) => {
        callback();
        return () => undefined;
      },
      channel: null,
      storage: null,
      periodMs: 3_600_000,
      mountedScopeIds: () => [],
      purgeRevokedScopes: async () => [],
      reminderScopeIds: shallowRef([]),
      log: () => undefined,
    }),
  );
}

async function until(condition: () => Promise<boolean>, deadlineMs: number): Promise<void> {
  const deadline = performance.now() + deadlineMs;
  while (!(await condition())) {
    if (performance.now() > deadline) throw new Error('the edit did not arrive in time');
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

const median = (samples: number[]) =>
  [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)] ?? NaN;

async function setUp(): Promise<void> {
  service = await startLocalService();
  const email = `bench.${Date.now()}@example.test`;
  const a = await signedInDevice(service, email);
  const b = await signedInDevice(service, email);
  sender = createTestEngine();
  receiver = createTestEngine();
  start(a.session, sender);
  start(b.session, receiver, () => {
    lastChanged = performance.now();
    firstRequestAfterChanged = 0;
  });
}

async function tearDown(): Promise<void> {
  for (const stop of stops.splice(0)) stop();
  await Promise.all([sender.drop(), receiver.drop()]);
  await service.stop();
}

function summary(): void {
  process.stdout.write(
    `edit to other device p50 ${median(propagation).toFixed(0)} ms (goal < 2500); ` +
      `"changed" to first request p50 ${median(wake).toFixed(1)} ms (goal < 50)\n`,
  );
}

describe('propagation through the local service', () => {
  bench(
    'an edit on one device until the other stored it',
    async () => {
      const startedAt = performance.now();
      const item = await createItem(sender, { title: 'Across devices' });
      await until(async () => (await receiver.ctx.items.get(item.id)) !== undefined, 10_000);
      propagation.push(performance.now() - startedAt);
      if (firstRequestAfterChanged > 0) wake.push(firstRequestAfterChanged - lastChanged);
      // One warm-up and ten measured runs.
      if (propagation.length === 11) summary();
    },
    {
      iterations: 10,
      time: 0,
      warmupIterations: 1,
      setup: () => (ready ??= setUp()),
      teardown: (_task, mode) => (mode === 'run' ? tearDown() : undefined),
    },
  );
});
