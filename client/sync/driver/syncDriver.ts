/**
 * When the sync engines run: in every window, but only the leader talks to the service. The leader
 * syncs the own database on a timer, on the change stream, after local edits, when the network
 * returns, when the window shows and on request; after each good own sync it syncs the mirrored
 * workspaces one after another and deletes the copies of workspaces the account lost.
 */
import {
  accountKeyFor,
  BUILD_ID,
  closeScopeEngine,
  currentAccountKey,
  currentWorkspaceId,
  deviceStorage,
  engineForScope,
  getEngine,
  listScopeEngines,
  reminderScopeIds,
  SyncEngine,
  type AccountKey,
  type AppEngine,
  type ChangeNotice,
  type SyncTransport,
} from '@core';
import { watch, type Ref } from 'vue';
import { debugLog as pageDebugLog, type DebugLog } from '../diagnostics/debugLog';
import { hasNativeSession } from '../session/nativeSession';
import { useSession, type Session } from '../session/session';
import { HttpSyncTransport } from '../transport/httpSyncTransport';
import { SyncHttpError } from '../transport/syncHttpError';
import { isStreamOpen, openChangeStream, type ChangeStream } from './changeStream';
import {
  createDebouncedRun,
  createLeaderSlot,
  pageChannel,
  postQuietly,
  type DriverChannel,
} from './driverParts';
import { requestLeadership as lockLeadership } from './leadership';
import { deleteDatabaseNow, purgeRevokedScopes } from './purge';
import { recordScope, useMountedScopes } from './scopes';
import { createScopeSync, type ScopeSync } from './scopeSync';
import { pageScopeAttachments, type ScopeAttachments } from '../uploads/attachmentUploads';
import { useSyncStatus, type SyncStatus } from './syncStatus';

export const SYNC_CHANNEL_NAME = 'corvane-sync';
export const SYNC_RETRY_EVENT = 'corvane:sync-retry';
export const SYNC_PERIOD_MS = 60_000;
export const SYNC_DEBOUNCE_MS = 1_500;

/** {t: "pulled"} after the leader merged server rows, {t: "mutated"} after a local edit; `scope` names a mirrored workspace. */
export interface SyncMessage {
  t: 'pulled' | 'mutated';
  scope?: string;
}

/** Where the window's "online", retry and visibility events come from. */
export interface DriverEvents {
  window: Pick<EventTarget, 'addEventListener' | 'removeEventListener'> | null;
  document:
    (Pick<EventTarget, 'addEventListener' | 'removeEventListener'> & { visibilityState?: string }) | null;
}

export interface SyncDriverOptions {
  session?: Session;
  engine?: AppEngine;
  /** The own database's transport; read again when the session's CSRF header name changes. */
  makeTransport?: (session: Session) => SyncTransport;
  enabled?: () => boolean;
  requestLeadership?: (callback: () => void) => () => void;
  makeEventSource?: (url: string) => ChangeStream | null;
  channel?: DriverChannel | null;
  periodMs?: number;
  debounceMs?: number;
  mountedScopeIds?: () => readonly string[];
  makeScopeSync?: (scopeId: string, session: Session) => ScopeSync;
  /** Deletes the copies of workspaces the account lost; answers their ids. */
  purgeRevokedScopes?: (userId: string, ids: readonly string[]) => Promise<string[]>;
  /** Where the scope record lives. */
  storage?: Storage | null;
  status?: SyncStatus;
  log?: DebugLog['debugLog'];
  reminderScopeIds?: Readonly<Ref<readonly string[]>>;
  /** The engine of a mirrored workspace, and the ones this window has open. */
  scopeEngines?: {
    engineFor(scopeId: string): AppEngine;
    open(): [string, AppEngine][];
    close(scopeId: string): void;
  };
  /** The attachment services of mirrored workspaces and the page's transfer status. */
  attachments?: ScopeAttachments;
  events?: DriverEvents;
  now?: () => number;
}

export interface SyncDriver {
  (): void;
  /**
   * Waits for the own write queue to drain, then, when this window leads and sync is on, runs one
   * sync bounded by `timeoutMs`; answers whether it completed.
   */
  finishPendingSync(timeoutMs: number): Promise<boolean>;
}

/** Asks the page's sync driver to run now. */
export function requestSyncRetry(): void {
  globalThis.dispatchEvent?.(new Event(SYNC_RETRY_EVENT));
}

export function ownTransport(session: Session, scopeId: string | null = currentWorkspaceId()): SyncTransport {
  return new HttpSyncTransport({
    baseUrl: session.apiBase,
    fetch: session.sessionFetch,
    getCsrfToken: () => session.getCsrfToken(),
    csrfHeader: session.getCsrfHeader(),
    scopeId,
    clientBuild: BUILD_ID,
  });
}

function pageEvents(): DriverEvents {
  const scope = globalThis as { window?: EventTarget; document?: EventTarget & { visibilityState?: string } };
  return { window: scope.window ?? null, document: scope.document ?? null };
}

function isMessage(value: unknown): value is SyncMessage {
  if (typeof value !== 'object' || value === null) return false;
  const message = value as Record<string, unknown>;
  return (
    (message.t === 'pulled' || message.t === 'mutated') &&
    (message.scope === undefined || typeof message.scope === 'string')
  );
}

const messageOf = (failure: unknown): string =>
  failure instanceof Error ? failure.message : String(failure);
const statusOf = (failure: unknown): number | undefined =>
  failure instanceof SyncHttpError ? failure.status : undefined;

/**
 * The default of `enabled`: a service to talk to and a signed-in session whose account is the one
 * this page's database belongs to. Between a sign-in (or a session of another account) and the
 * reload onto that account's database the page still holds the rows of nobody signed in or of
 * another account: a sync then would push them into this account and pull its rows into them.
 */
export function syncEnabled(session: Session, pageKey: AccountKey = currentAccountKey()): boolean {
  const { state } = session;
  return (
    session.apiBase !== '' &&
    state.status === 'authenticated' &&
    !state.switchingWorkspace &&
    accountKeyFor(state.userId, state.workspaceId) === pageKey
  );
}

/** The mounted workspaces, then the other listed workspaces that reminders point to. */
export function defaultMountedScopeIds(
  session: Session,
  mounted: () => readonly string[],
  reminders: Readonly<Ref<readonly string[]>>,
): () => string[] {
  return () => {
    const state = session.state;
    const listed = new Set(state.workspaces.map((workspace) => workspace.id));
    const ids = new Set(mounted());
    for (const id of reminders.value) {
      if (listed.has(id) && id !== state.workspaceId) ids.add(id);
    }
    return [...ids];
  };
}

function pageScopeIds(session: Session, reminders: Readonly<Ref<readonly string[]>>): () => string[] {
  const mounted = useMountedScopes({ session });
  return defaultMountedScopeIds(session, () => mounted.ids.value, reminders);
}

export type { DriverChannel };

export function useSyncDriver(options: SyncDriverOptions = {}): SyncDriver {
  const session = options.session ?? useSession();
  const engine = options.engine ?? getEngine();
  const makeTransport = options.makeTransport ?? ((s: Session) => ownTransport(s));
  const enabled = options.enabled ?? (() => syncEnabled(session));
  const lead = options.requestLeadership ?? ((callback: () => void) => lockLeadership(callback));
  const makeEventSource =
    options.makeEventSource ??
    ((url: string) =>
      openChangeStream(url, {
        hasNativeSession,
        sessionFetch: session.sessionFetch,
        EventSource: (
          globalThis as {
            EventSource?: new (url: string, init: { withCredentials: boolean }) => ChangeStream;
          }
        ).EventSource,
      }));
  const channel = options.channel === undefined ? pageChannel(SYNC_CHANNEL_NAME) : options.channel;
  const periodMs = options.periodMs ?? SYNC_PERIOD_MS;
  const debounceMs = options.debounceMs ?? SYNC_DEBOUNCE_MS;
  const storage = options.storage === undefined ? deviceStorage() : options.storage;
  const status = options.status ?? useSyncStatus();
  const log = options.log ?? pageDebugLog;
  const reminders = options.reminderScopeIds ?? reminderScopeIds;
  const scopeEngines = options.scopeEngines ?? {
    engineFor: engineForScope,
    open: listScopeEngines,
    close: closeScopeEngine,
  };
  const scopeIds = options.mountedScopeIds ?? pageScopeIds(session, reminders);
  const attachments = options.attachments ?? pageScopeAttachments;
  const makeScopeSync =
    options.makeScopeSync ??
    ((scopeId: string, forSession: Session) =>
      createScopeSync(scopeId, forSession, {
        engineForScope: scopeEngines.engineFor,
        closeScopeEngine: scopeEngines.close,
        attachmentService: attachments.service,
        forgetAttachmentService: attachments.forget,
        transfers: attachments.transfers,
        makeTransport: (s, id) => ownTransport(s, id),
        log,
      }));
  const purge =
    options.purgeRevokedScopes ??
    ((userId: string, ids: readonly string[]) =>
      purgeRevokedScopes(userId, ids, {
        storage,
        forgetAttachmentService: attachments.forget,
        closeScopeEngine: scopeEngines.close,
        deleteDatabase: deleteDatabaseNow,
      }));
  const events = options.events ?? pageEvents();
  const now = options.now ?? Date.now;

  let own: { sync: SyncEngine; header: string } | null = null;
  let leading = false;
  const leader = createLeaderSlot(lead);
  let running: Promise<boolean> | null = null;
  let changedDuringRun = false;
  let periodic: ReturnType<typeof setInterval> | null = null;
  const debounce = createDebouncedRun(debounceMs, () => void run());
  let stream: ChangeStream | null = null;
  let ownNotice = false;
  let stopped = false;
  const scopeSyncs = new Map<string, ScopeSync>();
  const scopeListeners = new Map<string, { engine: AppEngine; off: () => void }>();

  /** The driver's own notices: its change listeners ignore them. */
  function notifyMarked(target: AppEngine): void {
    ownNotice = true;
    try {
      target.bus.notifyChange();
    } finally {
      ownNotice = false;
    }
  }

  const post = (message: SyncMessage) => postQuietly(channel, message);

  function ownEngine(): SyncEngine {
    const header = session.getCsrfHeader();
    if (own === null || own.header !== header) {
      own = {
        sync: new SyncEngine(engine.ctx, makeTransport(session), {
          notify: (notice) => engine.bus.notifyChange(notice),
        }),
        header,
      };
    }
    return own.sync;
  }

  function ensureStream(): void {
    if (session.apiBase === '' || isStreamOpen(stream)) return;
    stream?.close();
    stream = makeEventSource(`${session.apiBase.replace(/\/+$/, '')}/v1/sync/stream`);
    stream?.addEventListener('changed', onStreamChanged);
    // The service tells only the streams open at the time of a change: each (re)connection pulls
    // what came while this one was away, or not yet there.
    stream?.addEventListener('open', onStreamChanged);
  }

  const scheduleRun = debounce.schedule;

  function failed(failure: unknown): void {
    const code = statusOf(failure);
    const message = messageOf(failure);
    log('sync', 'error', 'sync failed', {
      name: failure instanceof Error ? failure.name : typeof failure,
      message,
      status: code,
    });
    if (code === 426) {
      status.phase = 'error';
      status.error = 'update_required';
    } else if (code === 401) {
      status.phase = 'error';
      status.error = 'unauthorized';
      void session.refresh().catch(() => undefined);
    } else if (leading) {
      // No retry cures a refused shape or size; the rest may pass at the next trigger.
      status.phase = code === 400 || code === 413 ? 'error' : 'offline';
      status.error = message;
      if (code === 403) void session.refresh().catch(() => undefined);
    }
  }

  async function scopePass(): Promise<void> {
    const ids = [...new Set(scopeIds())];
    for (const [id, scope] of scopeSyncs) {
      if (!ids.includes(id)) {
        scope.dispose();
        scopeSyncs.delete(id);
      }
    }
    const state = session.state;
    const userId = state.userId;
    if (
      state.status === 'authenticated' &&
      state.confirmed &&
      userId !== null &&
      session.lastAnswerListedWorkspaces()
    ) {
      try {
        const purged = await purge(
          userId,
          state.workspaces.map((workspace) => workspace.id),
        );
        if (purged.length > 0) log('sync', 'info', 'revoked scopes purged', { scopes: purged.join(',') });
      } catch (failure) {
        log('sync', 'error', 'revoked-scope purge failed', { message: messageOf(failure) });
      }
    }
    for (const id of ids) {
      if (!leading) return;
      let scope = scopeSyncs.get(id);
      if (scope === undefined) {
        scope = makeScopeSync(id, session);
        scopeSyncs.set(id, scope);
        if (userId !== null) recordScope(storage, userId, id);
      }
      try {
        const result = await scope.sync();
        log('sync', 'info', 'scope sync complete', { scope: id, pulled: result.pulled });
        if (result.pulled > 0 || result.conflicts > 0) post({ t: 'pulled', scope: id });
      } catch (failure) {
        log('sync', 'error', 'scope sync failed', {
          scope: id,
          message: messageOf(failure),
          status: statusOf(failure),
        });
      }
    }
    listenToScopes();
  }

  async function runOnce(): Promise<boolean> {
    status.phase = 'syncing';
    status.error = null;
    let result;
    try {
      result = await ownEngine().sync();
    } catch (failure) {
      failed(failure);
      return false;
    }
    log('sync', 'info', 'sync complete', {
      pushed: result.pushed,
      pulled: result.pulled,
      conflicts: result.conflicts,
    });
    if (result.pulled > 0 || result.conflicts > 0) post({ t: 'pulled' });
    status.lastSyncedAt = now();
    if (leading) status.phase = 'idle';
    if (leading && enabled()) await scopePass();
    return true;
  }

  function run(): Promise<boolean> {
    if (!enabled() || !leading || running !== null) return Promise.resolve(false);
    ensureStream();
    running = runOnce().finally(() => {
      running = null;
      if (changedDuringRun && !stopped) {
        changedDuringRun = false;
        void run();
      }
    });
    return running;
  }

  /**
   * A change notice from the stream. One that comes while a sync runs is not
   * dropped, since that sync may already have pulled past the change: however
   * many come, one more sync runs right after it.
   */
  function onStreamChanged(): void {
    if (running !== null) changedDuringRun = true;
    else void run();
  }

  function startLeading(): void {
    if (stopped) return;
    leader.request(() => {
      leading = true;
      periodic = setInterval(() => void run(), periodMs);
      ensureStream();
      void run();
    });
  }

  function stopLeading(): void {
    leading = false;
    if (periodic !== null) clearInterval(periodic);
    periodic = null;
    stream?.close();
    stream = null;
    for (const scope of scopeSyncs.values()) scope.dispose();
    scopeSyncs.clear();
    leader.release();
    status.phase = 'disabled';
  }

  /** Local edits, unless the driver or the sync wrote them. */
  function localChange(scope: string | undefined) {
    return (notice: ChangeNotice) => {
      if (ownNotice || notice.source === 'remote') return;
      scheduleRun();
      post(scope === undefined ? { t: 'mutated' } : { t: 'mutated', scope });
    };
  }

  function listenToScopes(): void {
    const ids = new Set(scopeIds());
    for (const [id, listener] of scopeListeners) {
      if (
        !ids.has(id) ||
        scopeEngines.open().every(([openId, open]) => openId !== id || open !== listener.engine)
      ) {
        listener.off();
        scopeListeners.delete(id);
      }
    }
    for (const id of ids) {
      if (scopeListeners.has(id)) continue;
      const scopeEngine = scopeEngines.engineFor(id);
      scopeListeners.set(id, { engine: scopeEngine, off: scopeEngine.bus.onChange(localChange(id)) });
    }
  }

  function onMessage(event: { data: unknown }): void {
    const message = event.data;
    if (!isMessage(message)) return;
    if (message.t === 'mutated') {
      scheduleRun();
      return;
    }
    if (message.scope === undefined) {
      notifyMarked(engine);
      return;
    }
    const opened = scopeEngines.open().find(([id]) => id === message.scope);
    if (opened !== undefined) notifyMarked(opened[1]);
  }

  const runNow = () => void run();
  const onVisibility = () => {
    if (events.document?.visibilityState === 'visible') void run();
  };

  const offOwn = engine.bus.onChange(localChange(undefined));
  if (channel !== null) channel.onmessage = onMessage;
  events.window?.addEventListener('online', runNow);
  events.window?.addEventListener(SYNC_RETRY_EVENT, runNow);
  events.document?.addEventListener('visibilitychange', onVisibility);
  const stopEnabled = watch(enabled, (on) => (on ? startLeading() : stopLeading()), {
    immediate: true,
    flush: 'sync',
  });
  const stopReminders = watch(reminders, scheduleRun, { flush: 'sync' });
  const stopScopes = watch(scopeIds, listenToScopes, { immediate: true, flush: 'sync', deep: true });

  const stop = (() => {
    if (stopped) return;
    stopped = true;
    stopEnabled();
    stopReminders();
    stopScopes();
    stopLeading();
    offOwn();
    for (const listener of scopeListeners.values()) listener.off();
    scopeListeners.clear();
    debounce.cancel();
    if (channel !== null) {
      channel.onmessage = null;
      channel.close();
    }
    events.window?.removeEventListener('online', runNow);
    events.window?.removeEventListener(SYNC_RETRY_EVENT, runNow);
    events.document?.removeEventListener('visibilitychange', onVisibility);
    if (activeDriver === stop) activeDriver = null;
  }) as SyncDriver;

  stop.finishPendingSync = async (timeoutMs) => {
    await engine.ctx.runMutation(() => undefined);
    if (!leading || !enabled()) return false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const limit = new Promise<boolean>((resolve) => {
      timer = setTimeout(() => resolve(false), timeoutMs);
    });
    // A run may start the next one as it ends (a change notice came while it ran): wait for
    // every one of them, then run once more, all within the limit.
    const settled = (async () => {
      while (running !== null) await running;
      return run();
    })();
    try {
      return await Promise.race([settled, limit]);
    } finally {
      clearTimeout(timer);
    }
  };

  activeDriver = stop;
  return stop;
}

let activeDriver: SyncDriver | null = null;

/**
 * Before an account switch: lets the last started driver push what is queued. Answers whether a
 * sync completed; false when no driver runs here.
 */
export function finishPendingSync(timeoutMs: number): Promise<boolean> {
  return activeDriver === null ? Promise.resolve(false) : activeDriver.finishPendingSync(timeoutMs);
}
