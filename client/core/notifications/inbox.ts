/**
 * The inbox of server notifications: the latest page of them, the unread count
 * polled every minute, marking read (shown at once, undone when the server
 * refuses) and the daily e-mail digest preference.
 */

import { computed, type ComputedRef, reactive } from 'vue';
import { accountPort } from '../ports/account';
import { type Clock, systemClock } from '../util/clock';
import { isPlainObject } from '../util/json';

export const UNREAD_POLL_MS = 60_000;
export const INBOX_PAGE_SIZE = 20;

export interface NotificationInboxItem {
  id: string;
  title: string;
  body?: string;
  created_at: string;
  read_at: string | null;
  payload?: { url?: string; [member: string]: unknown };
}

export interface NotificationInboxState {
  items: NotificationInboxItem[];
  unreadCount: number;
  loading: boolean;
  loaded: boolean;
  preferences: { emailDigest: boolean; loaded: boolean };
}

export interface NotificationInbox {
  state: NotificationInboxState;
  hasUnread: ComputedRef<boolean>;
  refresh(): Promise<void>;
  refreshCount(): Promise<void>;
  markRead(id: string): Promise<void>;
  markAllRead(): Promise<void>;
  targetPath(item: NotificationInboxItem): string | null;
  loadPreferences(): Promise<void>;
  setEmailDigest(on: boolean): Promise<boolean>;
  start(): void;
  stop(): void;
}

export interface InboxDependencies {
  clock?: Clock;
  /** The page's origin, for telling own links from foreign ones. */
  origin?: () => string;
  setInterval?: (run: () => void, ms: number) => unknown;
  clearInterval?: (handle: unknown) => void;
  /** Calls `run` whenever the window gains focus; answers the function that stops it. */
  onFocus?: (run: () => void) => () => void;
}

function windowFocus(run: () => void): () => void {
  const target = globalThis.window;
  if (target === undefined) return () => undefined;
  target.addEventListener('focus', run);
  return () => target.removeEventListener('focus', run);
}

function isInboxItem(value: unknown): value is NotificationInboxItem {
  return isPlainObject(value) && typeof value.id === 'string' && typeof value.title === 'string';
}

async function jsonOf(response: Response): Promise<Record<string, unknown>> {
  const body: unknown = await response.json();
  return isPlainObject(body) ? body : {};
}

export function createNotificationInbox(deps: InboxDependencies = {}): NotificationInbox {
  const clock = deps.clock ?? systemClock;
  const origin = deps.origin ?? (() => globalThis.location?.origin ?? 'http://localhost');
  const every = deps.setInterval ?? ((run, ms) => globalThis.setInterval(run, ms));
  const clear = deps.clearInterval ?? ((handle) => globalThis.clearInterval(handle as number));
  const onFocus = deps.onFocus ?? windowFocus;

  const state: NotificationInboxState = reactive({
    items: [],
    unreadCount: 0,
    loading: false,
    loaded: false,
    preferences: { emailDigest: false, loaded: false },
  });
  let timer: unknown = null;
  let stopFocus: (() => void) | null = null;

  const port = accountPort;
  const signedIn = () => port().apiBase() !== '' && port().session.status === 'authenticated';

  function request(path: string, init: RequestInit = {}, withCsrf = false): Promise<Response> {
    const headers = new Headers(init.headers);
    const csrf = port().csrf();
    if (withCsrf && csrf.token !== null) headers.set(csrf.header, csrf.token);
    return port().sessionFetch(`${port().apiBase()}/auth/notifications${path}`, {
      ...init,
      headers,
      credentials: 'include',
    });
  }

  async function refreshCount(): Promise<void> {
    if (!signedIn()) return;
    try {
      const response = await request('/unread-count');
      if (!response.ok) return;
      const count = (await jsonOf(response)).unread_count;
      state.unreadCount = typeof count === 'number' ? count : 0;
    } catch {
      // The count is read again at the next poll.
    }
  }

  async function refresh(): Promise<void> {
    if (!signedIn()) {
      state.items = [];
      state.unreadCount = 0;
      state.loaded = true;
      return;
    }
    state.loading = true;
    try {
      const response = await request(`/inbox?limit=${INBOX_PAGE_SIZE}`);
      if (response.ok) {
        const body = await jsonOf(response);
        state.items = Array.isArray(body.items) ? body.items.filter(isInboxItem) : [];
        if (typeof body.unread_count === 'number') state.unreadCount = body.unread_count;
        state.loaded = true;
      }
    } catch {
      // Inbox reads keep the previous state.
    } finally {
      state.loading = false;
    }
  }

  async function succeeded(response: Promise<Response>): Promise<boolean> {
    try {
      return (await response).ok;
    } catch {
      return false;
    }
  }

  async function markRead(id: string): Promise<void> {
    const item = state.items.find((entry) => entry.id === id);
    if (item === undefined || item.read_at !== null || port().apiBase() === '') return;
    item.read_at = clock.nowIso();
    state.unreadCount = Math.max(0, state.unreadCount - 1);
    if (await succeeded(request(`/${encodeURIComponent(id)}/read`, { method: 'PATCH' }, true))) return;
    item.read_at = null;
    await refreshCount();
  }

  async function markAllRead(): Promise<void> {
    if (port().apiBase() === '' || state.unreadCount === 0) return;
    const before = state.items.map((item) => [item, item.read_at] as const);
    const now = clock.nowIso();
    for (const item of state.items) if (item.read_at === null) item.read_at = now;
    state.unreadCount = 0;
    if (await succeeded(request('/read-all', { method: 'POST' }, true))) return;
    for (const [item, readAt] of before) item.read_at = readAt;
    await refreshCount();
  }

  function targetPath(item: NotificationInboxItem): string | null {
    const url = item.payload?.url;
    if (typeof url !== 'string') return null;
    const page = origin();
    try {
      const resolved = new URL(url, page);
      return resolved.origin === new URL(page).origin
        ? resolved.pathname + resolved.search + resolved.hash
        : null;
    } catch {
      return url.startsWith('/') ? url : null;
    }
  }

  async function loadPreferences(): Promise<void> {
    if (!signedIn()) return;
    try {
      const response = await request('/preferences');
      if (!response.ok) return;
      const settings = (await jsonOf(response)).settings;
      state.preferences.emailDigest = isPlainObject(settings) && Boolean(settings.email_digest);
      state.preferences.loaded = true;
    } catch {
      // The switch stays disabled until a read succeeds.
    }
  }

  async function setEmailDigest(on: boolean): Promise<boolean> {
    if (port().apiBase() === '') return false;
    const previous = state.preferences.emailDigest;
    state.preferences.emailDigest = on;
    const saved = await succeeded(
      request(
        '/preferences',
        {
          method: 'PATCH',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ settings: { email_digest: on } }),
        },
        true,
      ),
    );
    if (!saved) state.preferences.emailDigest = previous;
    return saved;
  }

  const poll = (): void => {
    void refreshCount();
  };

  return {
    state,
    hasUnread: computed(() => state.unreadCount > 0),
    refresh,
    refreshCount,
    markRead,
    markAllRead,
    targetPath,
    loadPreferences,
    setEmailDigest,
    start() {
      if (timer !== null) return;
      poll();
      timer = every(poll, UNREAD_POLL_MS);
      stopFocus = onFocus(poll);
    },
    stop() {
      if (timer !== null) clear(timer);
      timer = null;
      stopFocus?.();
      stopFocus = null;
    },
  };
}

let pageInbox: NotificationInbox | null = null;

/** The page's one inbox, shared by every caller. */
export function useNotificationInbox(): NotificationInbox {
  pageInbox ??= createNotificationInbox();
  return pageInbox;
}

/** Test hook: forgets the page's inbox, stopping its polling. */
export function resetNotificationInbox(): void {
  pageInbox?.stop();
  pageInbox = null;
}
