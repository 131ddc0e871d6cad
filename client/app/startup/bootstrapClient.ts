/**
 * The client's start-up, in its fixed order: account key, platform adapter, native session,
 * root attributes, adoption of anonymous data, the account's engine, then the application (the
 * action log's trimming waits until the first screen is drawn). The
 * collaborators come in as one record, so every step can be watched with fakes; the entry module
 * passes the page's own.
 */

import type { App, Component } from 'vue';
import type { AccountKey, AppEngine, PlatformAdapter } from '@core';
import type { LogUnhandledError } from './unhandledErrors';

export const ACTION_LOG_LIMIT = 2000;
export const MIN_TEXT_SCALE = 0.85;
export const MAX_TEXT_SCALE = 1.35;

/** The parts of a router start-up needs: installable, and its current route's name. */
export interface StartupRouter {
  install(app: App): void;
  currentRoute: { value: { name?: unknown } };
}

export interface StartupDeps {
  readAccountKey(): AccountKey;
  initPlatform(): Promise<PlatformAdapter>;
  usePlatform(): PlatformAdapter;
  initNativeSession(platform: PlatformAdapter): Promise<void>;
  adoptAnonymousData(key: AccountKey): Promise<void>;
  setCurrentAccountKey(key: AccountKey): void;
  requestPersistentStorage(): Promise<void>;
  dbNameFor(key: AccountKey): string;
  createEngine(options: { dbName: string }): AppEngine;
  setEngine(engine: AppEngine): AppEngine;
  migrateLegacyWorkflows(engine: AppEngine): Promise<unknown>;
  /** Reads ahead what placing the first item added after the start needs. */
  warmLoosePlacement(engine: AppEngine): Promise<void>;
  /** Holds upkeep that nothing on the first screen needs until the start has drawn that screen. */
  afterFirstFrame(run: () => void): void;
  createApp(root: Component): App;
  rootComponent: Component;
  createRouter(): StartupRouter;
  createStore(): { install(app: App): void };
  logUnhandledError: LogUnhandledError;
  showStartupFailure(): void;
  document: Document;
  matchMedia?: (query: string) => { matches: boolean };
  /** Production builds hand component errors back to the framework, which writes them to the console. */
  production: boolean;
}

/** The scale as the stylesheet reads it: clamped, written as plain decimal text. */
export function textScaleValue(scale: number): string {
  const usable = Number.isFinite(scale) ? scale : 1;
  return String(Math.min(MAX_TEXT_SCALE, Math.max(MIN_TEXT_SCALE, usable)));
}

function ignoreFailure(start: () => Promise<unknown>): void {
  try {
    start().catch(() => undefined);
  } catch {
    // A task that cannot even start is as good as one that failed.
  }
}

export function createStartup(deps: StartupDeps) {
  function componentContext(router: StartupRouter, info: string): Record<string, unknown> {
    const name = router.currentRoute.value.name;
    const doc = deps.document;
    let standalone = false;
    try {
      standalone = deps.matchMedia?.('(display-mode: standalone)').matches ?? false;
    } catch {
      standalone = false;
    }
    return {
      componentInfo: info,
      routeName: typeof name === 'string' || typeof name === 'symbol' ? String(name) : 'unknown',
      mobileTopBarTargetPresent: doc.getElementById('mobile-topbar-actions') !== null,
      visibilityState: doc.visibilityState,
      standalone,
    };
  }

  async function bootstrapClient(): Promise<void> {
    const key = deps.readAccountKey();
    const platform = await deps.initPlatform();
    await deps.initNativeSession(platform);
    const root = deps.document.documentElement;
    root.setAttribute('data-platform', platform.info.id);
    let scale = 1;
    try {
      scale = await platform.appearance.systemTextScale();
    } catch {
      scale = 1;
    }
    root.style.setProperty('--system-text-scale', textScaleValue(scale));
    await deps.adoptAnonymousData(key);
    deps.setCurrentAccountKey(key);
    ignoreFailure(() => deps.requestPersistentStorage());
    const engine = deps.setEngine(deps.createEngine({ dbName: deps.dbNameFor(key) }));
    // Trimming the action log is upkeep: it leaves the database to the first screen's reads.
    deps.afterFirstFrame(() => ignoreFailure(() => engine.ctx.actionLog.prune(ACTION_LOG_LIMIT)));
    deps.afterFirstFrame(() => ignoreFailure(() => deps.warmLoosePlacement(engine)));
    ignoreFailure(() => deps.migrateLegacyWorkflows(engine));

    const app = deps.createApp(deps.rootComponent);
    const router = deps.createRouter();
    app.config.errorHandler = (error, _instance, info) => {
      deps.logUnhandledError('component', error, componentContext(router, info));
      // The production framework writes a handler's error to the console and goes on; the
      // development one would rethrow it and fail the mount, so there the console gets it here.
      if (deps.production) throw error;
      console.error(error);
    };
    app.use(deps.createStore());
    app.use(router);
    app.mount('#app');
  }

  /** Starts the client once; a failed start is logged and leaves the plain failure message. */
  function start(): Promise<void> {
    return bootstrapClient().catch((error: unknown) => {
      deps.logUnhandledError('promise', error, { phase: 'bootstrap' });
      deps.showStartupFailure();
      ignoreFailure(() => deps.usePlatform().appearance.finishLaunch());
    });
  }

  return { bootstrapClient, start };
}
