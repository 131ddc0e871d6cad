/** Fakes for driver tests: a signed-in session, a counting transport, leadership, channels and events. */
import { createFakeSyncServer, createMemoryStorage, type FakeSyncServer } from '@core/testing';
import { accountKeyFor, setCurrentAccountKey, type SyncPushRequest, type SyncTransport } from '@core';
import { vi } from 'vitest';
import { createSession, type Session } from '../session/session';
import type { Workspace } from '../session/sessionState';
import { createFakeFetch, json } from './fakeFetch';
import type { ChangeStream } from '../driver/changeStream';
import type { DriverChannel, DriverEvents } from '../driver/syncDriver';

export const API = 'https://api.example.test';

export async function signedInSession(
  extra: Record<string, unknown> = {},
): Promise<{ session: Session; refresh: ReturnType<typeof vi.fn> }> {
  const wire = createFakeFetch();
  const session = createSession({
    apiBase: API,
    fetch: wire.fetch,
    storage: createMemoryStorage(),
    retry: null,
  });
  const workspaces: Workspace[] = [{ id: 'w-own', name: 'Mine', kind: 'personal', role: 'owner' }];
  wire.answer(
    json({ loggedIn: true, userId: 'u1', workspaceId: 'w-own', workspaces, csrfToken: 'csrf-1', ...extra }),
  );
  await session.refresh();
  // The page runs on the database of the account it is signed in to, as after start-up.
  setCurrentAccountKey(accountKeyFor(session.state.userId, session.state.workspaceId));
  const refresh = vi.fn(async () => undefined);
  session.refresh = refresh;
  return { session, refresh };
}

/** A transport over the fake server that counts pushes, can fail once and can hold a push open. */
export interface CountingTransport extends SyncTransport {
  pushes: SyncPushRequest[];
  failNext(failure: unknown): void;
  /** Holds every push until the returned release is called. */
  hold(): () => void;
}

export function countingTransport(server: FakeSyncServer = createFakeSyncServer()): CountingTransport {
  const base = server.transport();
  let failure: unknown = undefined;
  let gate: Promise<void> | null = null;
  const transport: CountingTransport = {
    pushes: [],
    failNext: (next) => {
      failure = next;
    },
    hold() {
      let open!: () => void;
      gate = new Promise((resolve) => (open = resolve));
      return () => {
        gate = null;
        open();
      };
    },
    async push(request) {
      transport.pushes.push(request);
      if (gate !== null) await gate;
      if (failure !== undefined) {
        const thrown = failure;
        failure = undefined;
        throw thrown;
      }
      return base.push(request);
    },
    pull: (since, epoch) => base.pull(since, epoch),
  };
  return transport;
}

/** Leadership granted by hand; `grant` calls the pending callback. */
export function manualLeadership() {
  const state = { callback: null as (() => void) | null, released: 0, requests: 0 };
  return {
    state,
    request(callback: () => void) {
      state.requests += 1;
      state.callback = callback;
      return () => {
        state.released += 1;
        state.callback = null;
      };
    },
    grant() {
      state.callback?.();
    },
  };
}

export const immediateLeadership = (callback: () => void) => {
  callback();
  return () => undefined;
};

/** Channels that reach each other, like one name's broadcast channels in two windows. */
export function channelPair(): [DriverChannel & { sent: unknown[] }, DriverChannel & { sent: unknown[] }] {
  const make = () => ({
    sent: [] as unknown[],
    onmessage: null as ((event: { data: unknown }) => void) | null,
    peer: null as { onmessage: ((event: { data: unknown }) => void) | null } | null,
    postMessage(message: unknown) {
      this.sent.push(message);
      const peer = this.peer;
      queueMicrotask(() => peer?.onmessage?.({ data: structuredClone(message) }));
    },
    close: vi.fn(),
  });
  const a = make();
  const b = make();
  a.peer = b;
  b.peer = a;
  return [a, b];
}

export function fakeEvents(): DriverEvents & {
  window: EventTarget;
  document: EventTarget & { visibilityState: string };
} {
  const document = Object.assign(new EventTarget(), { visibilityState: 'visible' });
  return { window: new EventTarget(), document };
}

/** A change stream whose events the test sends. */
export function fakeStreams() {
  const opened: (ChangeStream & { emit(name: string): void; closed: boolean; readyState: number })[] = [];
  const make = (): ChangeStream => {
    const listeners = new Map<string, (() => void)[]>();
    const stream = {
      closed: false,
      readyState: 1,
      addEventListener(name: string, callback: () => void) {
        listeners.set(name, [...(listeners.get(name) ?? []), callback]);
      },
      close() {
        stream.closed = true;
        stream.readyState = 2;
      },
      emit(name: string) {
        for (const callback of listeners.get(name) ?? []) callback();
      },
    };
    opened.push(stream);
    return stream;
  };
  return { opened, make };
}
