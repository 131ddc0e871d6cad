/** The current usage tracker: validated events, sessions of activity, batched sending. */
import {
  createDeduper,
  createEventQueue,
  idempotencyKey,
  newSessionId,
  postEvents,
  type TimerOptions,
} from './eventQueue';
import { sanitizeEventContext, validateUsageEvent, type UsageContext, type UsageProperties } from './schema';

/** A session of activity ends after 30 minutes without events. */
export const SESSION_IDLE_MS = 1_800_000;
export const USAGE_APP_ID = 'quoma';

export interface UsageEvent {
  event: string;
  properties: UsageProperties;
  context: UsageContext;
  session_id: string;
  idempotency_key: string;
  timestamp: string;
  event_type?: 'track';
  app_id?: string;
  anonymous_id?: string;
}

export interface UsageTrackerOptions extends TimerOptions {
  endpoint: string;
  fetchImpl?: typeof fetch;
  /** Present for anonymous sending to the events API (no credentials). */
  anonymous?: { appId: string };
  csrf?: () => { header: string; token: string | null };
  context?: () => Record<string, unknown>;
}

export interface UsageTracker {
  track(event: string, properties?: UsageProperties): boolean;
  flush(): Promise<void>;
  stop(): void;
  idle(): boolean;
}

export function createUsageTracker(options: UsageTrackerOptions): UsageTracker {
  const now = options.now ?? Date.now;
  const fetchImpl = options.fetchImpl ?? ((input, init) => globalThis.fetch(input, init));
  const dedupe = createDeduper(now);
  let stopped = false;
  let sessionId: string | null = null;
  let lastEventAt = 0;

  const queue = createEventQueue<UsageEvent>({
    ...options,
    running: () => !stopped,
    post(batch) {
      if (options.anonymous) return postEvents(fetchImpl, options.endpoint, batch, { credentials: 'omit' });
      const headers: Record<string, string> = {};
      const csrf = options.csrf?.();
      if (csrf && csrf.token !== null && csrf.token !== '') headers[csrf.header] = csrf.token;
      return postEvents(fetchImpl, options.endpoint, batch, { credentials: 'include', headers });
    },
  });

  const idle = (): boolean => sessionId === null || now() - lastEventAt > SESSION_IDLE_MS;

  return {
    track(event, properties = {}) {
      if (stopped) return false;
      const valid = validateUsageEvent(event, properties);
      if (valid === null) return false;
      if (!dedupe.accept(`${valid.event}:${JSON.stringify(valid.properties)}`)) return false;
      const at = now();
      if (idle()) sessionId = newSessionId(at);
      lastEventAt = at;
      const id = sessionId as string;
      const entry: UsageEvent = {
        event: valid.event,
        properties: valid.properties,
        context: sanitizeEventContext(options.context?.() ?? {}),
        session_id: id,
        idempotency_key: idempotencyKey(id, at),
        timestamp: new Date(at).toISOString(),
      };
      if (options.anonymous) {
        entry.event_type = 'track';
        entry.app_id = options.anonymous.appId;
        entry.anonymous_id = id;
      }
      queue.add(entry);
      return true;
    },
    flush: () => (stopped ? Promise.resolve() : queue.flush()),
    stop() {
      stopped = true;
      queue.drop();
      dedupe.clear();
      sessionId = null;
    },
    idle,
  };
}
