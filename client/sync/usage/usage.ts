/**
 * Usage statistics of one page: which tracker runs (the account's current tracker or the older
 * anonymous one), the calls the rest of the client reports through, and the wiring to the
 * session and the page's visibility.
 */
import {
  accountKeyFor,
  ANON_ACCOUNT,
  BUILD_ID,
  currentAccountKey,
  deviceStorage,
  useAreasStore,
  useHeadingsStore,
  useItemsStore,
  usePlatform,
  useProjectsStore,
  type PlatformAdapter,
} from '@core';
import { reactive, readonly, watch } from 'vue';
import { buildSettings } from '../config';
import { useSession, type Session } from '../session/session';
import { deviceClass, isDeployedBuild, usageRuntime, type DeviceScope, type Edition } from './deployedBuild';
import type { TimerOptions } from './eventQueue';
import {
  createLegacyTracker,
  storeUsageChoice,
  isUsageOptedOut,
  type LegacyContext,
  type LegacyTracker,
  type UsageRuntime,
} from './legacyTracker';
import { normalizeItemType, normalizePlace, type UsageProperties } from './schema';
import { createUsageTracker, USAGE_APP_ID, type UsageTracker, type UsageTrackerOptions } from './tracker';

export const NOTE_THROTTLE_MS = 600_000;

export interface UsageState {
  supported: boolean;
  enabled: boolean;
  runtime: UsageRuntime;
  mode: 'anonymous' | 'account';
}

export interface InitUsageOptions extends TimerOptions {
  runtime: UsageRuntime;
  deployed: boolean;
  context: LegacyContext;
  fetchImpl?: typeof fetch;
}

export interface UsageDependencies {
  storage?: Storage | null;
  sessionStorage?: Storage | null;
  /** The anonymous events API. */
  eventsUrl?: string;
  now?: () => number;
}

/** What the page wiring reads; every part has the page's default. */
export interface UsageWiringOptions {
  /** Default the page's session. */
  session?: Session;
  /** The interface language (the page passes the texts' locale). */
  language: () => string;
  platform?: PlatformAdapter;
  accountKey?: () => string;
  buildMode?: string;
  prod?: boolean;
  buildId?: string;
  location?: { protocol: string; hostname: string } | null;
  document?: Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'> | null;
  window?: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
  device?: DeviceScope | null;
  fetchImpl?: typeof fetch;
  /** The deployed edition's hosts; default the build settings. */
  edition?: Edition;
  /** Subscribes the store action events; default the landed stores. */
  subscribeStores?: () => () => void;
}

export function createUsage(dependencies: UsageDependencies = {}) {
  const storage = dependencies.storage === undefined ? deviceStorage() : dependencies.storage;
  const pageSessionStorage =
    dependencies.sessionStorage === undefined ? safeSessionStorage() : dependencies.sessionStorage;
  const eventsUrl = dependencies.eventsUrl ?? buildSettings.eventsUrl;
  const now = dependencies.now ?? Date.now;
  const state = reactive<UsageState>({
    supported: false,
    enabled: !isUsageOptedOut(storage),
    runtime: 'web',
    mode: 'anonymous',
  });
  let legacy: LegacyTracker | null = null;
  let current: UsageTracker | null = null;
  let place: () => string | null | undefined = () => undefined;
  const notesWritten = new Map<string, number>();

  function initUsage(options: InitUsageOptions): LegacyTracker {
    if (legacy !== null) return legacy;
    state.runtime = options.runtime;
    state.supported = options.deployed;
    state.enabled = !isUsageOptedOut(storage);
    legacy = createLegacyTracker({
      ...options,
      endpoint: eventsUrl,
      storage,
      sessionStorage: pageSessionStorage,
    });
    return legacy;
  }

  function startAccountUsage(options: UsageTrackerOptions): void {
    if (state.mode !== 'account') {
      state.mode = 'account';
      legacy?.shutDown();
      storeUsageChoice(storage, true);
      state.enabled = true;
    }
    current?.stop();
    current = state.supported ? createUsageTracker(options) : null;
  }

  function trackUsage(event: string, properties: UsageProperties = {}): boolean {
    try {
      if (state.mode === 'account') {
        if (event !== 'feature_used' || current === null) return false;
        return current.track('feature.used', { feature: properties.feature });
      }
      return legacy?.track(event, properties) ?? false;
    } catch {
      return false;
    }
  }

  function trackEvent(event: string, properties: UsageProperties = {}): boolean {
    try {
      return state.mode === 'account' && current !== null ? current.track(event, properties) : false;
    } catch {
      return false;
    }
  }

  function setUsageEnabled(on: boolean): void {
    if (legacy !== null) legacy.setEnabled(on);
    else storeUsageChoice(storage, on);
    state.enabled = on;
  }

  const currentPlace = (): string => {
    try {
      return normalizePlace(place());
    } catch {
      return 'other';
    }
  };

  function trackItemCreated(type: unknown, via: string): boolean {
    return trackEvent('item.created', { type: normalizeItemType(type), place: currentPlace(), via });
  }

  /** Usage events of the stores' actions, each sent once the action has succeeded. */
  function trackStoreActions(
    stores = {
      items: useItemsStore(),
      projects: useProjectsStore(),
      areas: useAreasStore(),
      headings: useHeadingsStore(),
    },
  ): () => void {
    const created = (type: string) => () =>
      trackEvent('item.created', { type, place: currentPlace(), via: 'list' });
    const offs = [
      stores.items.$onAction(({ name, args, after, store }) => {
        if (name === 'create') {
          const input = args[0] as { type?: unknown; source?: unknown } | undefined;
          after((item) => {
            const via = input?.source === 'brain_dump' ? 'brain_dump' : 'list';
            const type = (item as { type?: unknown } | undefined)?.type ?? input?.type;
            trackEvent('item.created', { type: normalizeItemType(type), place: currentPlace(), via });
          });
        } else if (name === 'complete') {
          const type = store.byId.get(args[0] as string)?.type;
          after(() => trackEvent('item.completed', { type: normalizeItemType(type) }));
        } else if (name === 'update') {
          const [id, patch] = args as [string, Record<string, unknown> | undefined];
          if (patch === undefined || !Object.hasOwn(patch, 'body')) return;
          after(() => {
            const at = now();
            const last = notesWritten.get(id);
            if (last !== undefined && at - last < NOTE_THROTTLE_MS) return;
            if (trackEvent('note.written', { target: 'item' })) notesWritten.set(id, at);
          });
        }
      }),
      stores.projects.$onAction(({ name, after }) => {
        if (name === 'create') after(created('project'));
        else if (name === 'complete') after(() => trackEvent('item.completed', { type: 'project' }));
      }),
      stores.areas.$onAction(({ name, after }) => {
        if (name === 'create') after(created('area'));
      }),
      stores.headings.$onAction(({ name, after }) => {
        if (name === 'create') after(created('heading'));
      }),
    ];
    return () => offs.forEach((off) => off());
  }

  function useUsageTracking(options: UsageWiringOptions): () => void {
    const session = options.session ?? useSession();
    const platform = options.platform ?? usePlatform();
    const accountKey = options.accountKey ?? currentAccountKey;
    const buildId = options.buildId ?? BUILD_ID;
    const appVersion = platform.info.kind === 'browser' ? buildId : platform.info.appVersion || buildId;
    const scope = globalThis as { location?: Location; document?: Document; window?: Window & DeviceScope };
    const doc = options.document === undefined ? (scope.document ?? null) : options.document;
    const win = options.window === undefined ? (scope.window ?? null) : options.window;
    const device = options.device === undefined ? (scope.window ?? null) : options.device;
    const fetchImpl = options.fetchImpl ?? ((input, init) => globalThis.fetch(input, init));
    const subscribeStores = options.subscribeStores ?? (() => trackStoreActions());

    initUsage({
      runtime: usageRuntime(platform.info),
      deployed: isDeployedBuild(
        {
          mode: options.buildMode ?? import.meta.env.MODE,
          prod: options.prod ?? import.meta.env.PROD,
          buildId,
          platformKind: platform.info.kind,
          location: options.location === undefined ? (scope.location ?? null) : options.location,
          apiBase: session.apiBase,
        },
        options.edition ?? buildSettings,
      ),
      context: {
        app_version: appVersion,
        build_id: buildId,
        platform: platform.info.id,
        locale: options.language,
      },
      fetchImpl,
      now,
    });

    const context = () => ({
      runtime: state.runtime,
      platform: platform.info.id,
      device_class: deviceClass(device),
      language: options.language(),
      app_version: appVersion,
      build_id: buildId,
    });
    let accountUser: string | null | undefined;
    let stopStores: (() => void) | null = null;
    let launched = false;

    function startAccount(userId: string | null): void {
      if (state.mode === 'account' && userId === accountUser) return;
      accountUser = userId;
      stopStores?.();
      startAccountUsage(
        userId === null
          ? { endpoint: eventsUrl, fetchImpl, anonymous: { appId: USAGE_APP_ID }, context, now }
          : {
              endpoint: session.apiBase + '/v1/usage',
              fetchImpl: session.sessionFetch as typeof fetch,
              csrf: () => ({ header: session.getCsrfHeader(), token: session.getCsrfToken() }),
              context,
              now,
            },
      );
      stopStores = subscribeStores();
      trackEvent('app.opened', { launch: 'start' });
    }

    function launchOnce(): void {
      if (launched || !state.enabled) return;
      const { status, userId, workspaceId, confirmed } = session.state;
      const unconfirmedAnonymous = status === 'anonymous' && !confirmed;
      const pageKey = accountKey();
      if (!unconfirmedAnonymous) {
        const sessionKey = status === 'authenticated' ? accountKeyFor(userId, workspaceId) : ANON_ACCOUNT;
        if (sessionKey !== pageKey) return;
      }
      const signedIn = status === 'authenticated' || (unconfirmedAnonymous && pageKey !== ANON_ACCOUNT);
      if (trackUsage('app_launched', { runtime: state.runtime, signed_in: signedIn ? 'yes' : 'no' }))
        launched = true;
    }

    const stopWatch = watch(
      () => [
        session.state.status,
        session.state.userId,
        session.state.workspaceId,
        session.state.confirmed,
        session.state.usageRecords,
        state.enabled,
      ],
      () => {
        if (!state.supported || session.state.status === 'unknown') return;
        if (session.state.usageRecords === 'account') {
          startAccount(session.state.status === 'authenticated' ? session.state.userId : null);
        } else {
          launchOnce();
        }
      },
      { immediate: true },
    );

    const onVisibility = (): void => {
      if (doc?.visibilityState === 'hidden') void flushUsage();
      else if (state.mode === 'account' && isUsageSessionIdle())
        trackEvent('app.opened', { launch: 'return' });
    };
    const onPageHide = (): void => void flushUsage();
    doc?.addEventListener('visibilitychange', onVisibility);
    win?.addEventListener('pagehide', onPageHide);

    return () => {
      stopWatch();
      stopStores?.();
      stopStores = null;
      doc?.removeEventListener('visibilitychange', onVisibility);
      win?.removeEventListener('pagehide', onPageHide);
    };
  }

  const isUsageSessionIdle = (): boolean => current?.idle() ?? false;

  function flushUsage(): Promise<void> {
    return (state.mode === 'account' ? current?.flush() : legacy?.flush()) ?? Promise.resolve();
  }

  return {
    usageState: readonly(state),
    initUsage,
    startAccountUsage,
    trackUsage,
    trackEvent,
    trackItemCreated,
    trackStoreActions,
    setUsagePlaceProvider: (getPlace: () => string | null | undefined) => {
      place = getPlace;
    },
    setUsageEnabled,
    isUsageSessionIdle,
    flushUsage,
    useUsageTracking,
  };
}

function safeSessionStorage(): Storage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

export type Usage = ReturnType<typeof createUsage>;

const page = createUsage();

export const usageState = page.usageState;
export const initUsage = page.initUsage;
export const startAccountUsage = page.startAccountUsage;
export const trackUsage = page.trackUsage;
export const trackEvent = page.trackEvent;
export const trackItemCreated = page.trackItemCreated;
export const trackStoreActions = page.trackStoreActions;
export const setUsagePlaceProvider = page.setUsagePlaceProvider;
export const setUsageEnabled = page.setUsageEnabled;
export const isUsageSessionIdle = page.isUsageSessionIdle;
export const flushUsage = page.flushUsage;
export const useUsageTracking = page.useUsageTracking;
