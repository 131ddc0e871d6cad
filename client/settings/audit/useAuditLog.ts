/**
 * The workspace's audit history, page by page from the service: each next page asks for the events
 * before the service's cursor (the time and id of the last event shown; the last event's time
 * when the service sends no cursor), so the list only grows and no event is skipped or repeated. A refresh starts over, and a page that arrives
 * for an earlier load is dropped, so the list never mixes two loads.
 */
import { reactive } from 'vue';
import { useSession, type FetchFunction } from '@sync';
import { AUDIT_PAGE_SIZE, isAuditEvent, type AuditError, type AuditEvent } from './auditEvents';

export interface AuditLogState {
  events: AuditEvent[];
  loading: boolean;
  loadingMore: boolean;
  error: AuditError | null;
  exhausted: boolean;
}

export interface AuditLog {
  state: AuditLogState;
  load(): Promise<void>;
  loadMore(): Promise<void>;
  reset(): void;
}

interface AuditCursor {
  before: string;
  beforeId: string | null;
}

interface AuditPage {
  events: AuditEvent[];
  /** The service's cursor of the next page: null when there is none, undefined when it sent none. */
  next: AuditCursor | null | undefined;
}

function cursorOf(answer: Record<string, unknown>): AuditCursor | null | undefined {
  if (!('nextCursor' in answer)) return undefined;
  const next = answer.nextCursor;
  if (typeof next !== 'object' || next === null) return null;
  const { before, beforeId } = next as Record<string, unknown>;
  if (typeof before !== 'string') return null;
  return { before, beforeId: typeof beforeId === 'string' ? beforeId : null };
}

class AuditFailure extends Error {
  constructor(readonly code: AuditError) {
    super(code);
  }
}

export function createAuditLog(session: { apiBase: string; sessionFetch: FetchFunction }): AuditLog {
  const state = reactive<AuditLogState>({
    events: [],
    loading: false,
    loadingMore: false,
    error: null,
    exhausted: false,
  });
  let generation = 0;
  let cursor: AuditCursor | null | undefined;

  async function fetchPage(from?: AuditCursor): Promise<AuditPage> {
    if (session.apiBase === '') throw new AuditFailure('api_unavailable');
    const query = new URLSearchParams({ limit: String(AUDIT_PAGE_SIZE) });
    if (from !== undefined) {
      query.set('before', from.before);
      if (from.beforeId !== null) query.set('beforeId', from.beforeId);
    }
    const response = await session.sessionFetch(`${session.apiBase}/v1/audit/events?${query.toString()}`, {
      method: 'GET',
      credentials: 'include',
    });
    if (response.status === 403) throw new AuditFailure('audit_forbidden');
    if (!response.ok) throw new AuditFailure('audit_load_failed');
    const answer: unknown = await response.json();
    const body = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
    return {
      events: Array.isArray(body.events) ? body.events.filter(isAuditEvent) : [],
      next: cursorOf(body),
    };
  }

  /** Takes a page's cursor; the page ends the log when the service says so, or else when it is short. */
  function took(page: AuditPage): boolean {
    cursor = page.next;
    return page.next === undefined ? page.events.length < AUDIT_PAGE_SIZE : page.next === null;
  }

  const codeOf = (error: unknown): AuditError =>
    error instanceof AuditFailure ? error.code : 'audit_load_failed';

  return {
    state,
    async load() {
      const started = ++generation;
      state.loading = true;
      state.loadingMore = false;
      state.error = null;
      state.exhausted = false;
      try {
        const page = await fetchPage();
        if (started !== generation) return;
        state.events = page.events;
        state.exhausted = took(page);
      } catch (error) {
        if (started !== generation) return;
        state.events = [];
        state.error = codeOf(error);
      } finally {
        if (started === generation) state.loading = false;
      }
    },
    async loadMore() {
      if (state.loading || state.loadingMore || state.exhausted || state.events.length === 0) return;
      const started = generation;
      state.loadingMore = true;
      state.error = null;
      try {
        const from = cursor ?? { before: state.events[state.events.length - 1]!.occurredAt, beforeId: null };
        const page = await fetchPage(from);
        if (started !== generation) return;
        state.events = [...state.events, ...page.events];
        state.exhausted = took(page);
      } catch (error) {
        if (started === generation) state.error = codeOf(error);
      } finally {
        if (started === generation) state.loadingMore = false;
      }
    },
    reset() {
      generation += 1;
      cursor = undefined;
      Object.assign(state, { events: [], loading: false, loadingMore: false, error: null, exhausted: false });
    },
  };
}

export function useAuditLog(): AuditLog {
  return createAuditLog(useSession());
}
