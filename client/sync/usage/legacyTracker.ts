/** The older anonymous tracker: two coarse events and a device opt-out. */
import {
  createDeduper,
  createEventQueue,
  idempotencyKey,
  newSessionId,
  postEvents,
  type TimerOptions,
} from './eventQueue';
import { normalizeLegacyEvent, type UsageProperties } from './schema';
import { USAGE_APP_ID } from './tracker';

export const USAGE_OFF_KEY = 'corvane.quoma.usage-off.v1';
export const USAGE_SESSION_KEY = 'corvane.quoma.usage-session.v1';

export type UsageRuntime = 'web' | 'desktop' | 'ios' | 'android';

export interface LegacyContext {
  app_version: string;
  build_id: string;
  platform: string;
  locale: () => string;
}

export interface LegacyUsageEvent {
  event: string;
  event_type: 'track';
  properties: UsageProperties;
  context: { app_version: string; build_id: string; runtime: UsageRuntime; platform: string; locale: string };
  app_id: string;
  session_id: string;
  anonymous_id: string;
  idempotency_key: string;
  timestamp: string;
}

export interface LegacyTrackerOptions extends TimerOptions {
  runtime: UsageRuntime;
  deployed: boolean;
  context: LegacyContext;
  endpoint: string;
  fetchImpl?: typeof fetch;
  storage?: Storage | null;
  sessionStorage?: Storage | null;
}

export interface LegacyTracker {
  readonly active: boolean;
  readonly enabled: boolean;
  track(event: string, properties?: UsageProperties): boolean;
  setEnabled(on: boolean): boolean;
  flush(): Promise<void>;
  /** Switched off for good: the account's tracker takes over. */
  shutDown(): void;
}

function read(storage: Storage | null | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(storage: Storage | null | undefined, key: string, value: string | null): void {
  try {
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, value);
  } catch {
    // Unwritable storage: the choice holds for this page only.
  }
}

export function isUsageOptedOut(storage: Storage | null | undefined): boolean {
  return read(storage, USAGE_OFF_KEY) === '1';
}

export function storeUsageChoice(storage: Storage | null | undefined, on: boolean): void {
  write(storage, USAGE_OFF_KEY, on ? null : '1');
}

export function createLegacyTracker(options: LegacyTrackerOptions): LegacyTracker {
  const now = options.now ?? Date.now;
  const fetchImpl = options.fetchImpl ?? ((input, init) => globalThis.fetch(input, init));
  const dedupe = createDeduper(now);
  let enabled = !isUsageOptedOut(options.storage);
  let shut = false;
  let sessionId: string | null = null;
  const active = (): boolean => !shut && options.deployed && enabled;

  const queue = createEventQueue<LegacyUsageEvent>({
    ...options,
    running: active,
    post: (batch) => postEvents(fetchImpl, options.endpoint, batch, { credentials: 'omit' }),
  });

  function ensureSession(): void {
    if (!active() || sessionId !== null) return;
    sessionId = read(options.sessionStorage, USAGE_SESSION_KEY);
    if (sessionId === null || sessionId === '') {
      sessionId = newSessionId(now());
      write(options.sessionStorage, USAGE_SESSION_KEY, sessionId);
    }
  }

  function forget(): void {
    queue.drop();
    dedupe.clear();
    sessionId = null;
  }

  ensureSession();

  return {
    get active() {
      return active();
    },
    get enabled() {
      return enabled;
    },
    track(event, properties = {}) {
      if (!active()) return false;
      const normal = normalizeLegacyEvent(event, properties);
      if (normal === null) return false;
      if (!dedupe.accept(`${normal.event}:${JSON.stringify(normal.properties)}`)) return false;
      ensureSession();
      const at = now();
      const id = sessionId as string;
      queue.add({
        event: normal.event,
        event_type: 'track',
        properties: normal.properties,
        context: {
          app_version: options.context.app_version,
          build_id: options.context.build_id,
          runtime: options.runtime,
          platform: options.context.platform,
          locale: options.context.locale(),
        },
        app_id: USAGE_APP_ID,
        session_id: id,
        anonymous_id: id,
        idempotency_key: idempotencyKey(id, at),
        timestamp: new Date(at).toISOString(),
      });
      return true;
    },
    setEnabled(on) {
      storeUsageChoice(options.storage, on);
      enabled = on;
      if (on) ensureSession();
      else {
        forget();
        write(options.sessionStorage, USAGE_SESSION_KEY, null);
      }
      return active();
    },
    flush: () => (active() ? queue.flush() : Promise.resolve()),
    shutDown() {
      shut = true;
      forget();
    },
  };
}
