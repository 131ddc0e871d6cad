// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createApp, h, type App, type Component } from 'vue';
import { createPinia } from 'pinia';
import { dbNameFor, type AppEngine, type PlatformAdapter } from '@core';
import { createAppRouter } from '../router/createAppRouter';
import { createStartup, type StartupDeps } from './bootstrapClient';
import { createUnhandledErrorLogger } from './unhandledErrors';

const tick = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const never = () => new Promise<never>(() => undefined);

function fakePlatform(id: PlatformAdapter['info']['id'], scale: () => Promise<number>, log: string[]) {
  return {
    info: { id, kind: 'browser', appVersion: '', osVersion: '' },
    appearance: {
      systemTextScale: scale,
      finishLaunch: async () => {
        log.push('finishLaunch');
        throw new Error('no launch screen');
      },
      syncSystemBars: async () => undefined,
    },
  } as unknown as PlatformAdapter;
}

/** Fakes of every collaborator; each logs when it starts and, when awaited work ends, when it ends. */
function fakeDeps(
  overrides: Partial<StartupDeps> = {},
  options: { key?: string; scale?: () => Promise<number> } = {},
) {
  const log: string[] = [];
  const step =
    <T>(name: string, result: () => T) =>
    async (): Promise<Awaited<T>> => {
      log.push(`start ${name}`);
      await tick();
      const value = await result();
      log.push(`end ${name}`);
      return value;
    };
  const platform = fakePlatform('web', options.scale ?? (async () => 1), log);
  const prune = vi.fn((limit: number) => {
    log.push(`prune ${limit}`);
    return never();
  });
  const engine = { ctx: { actionLog: { prune } } } as unknown as AppEngine;
  const heldUpkeep: Array<() => void> = [];
  const drawFirstFrame = () => heldUpkeep.splice(0).forEach((run) => run());
  const createEngine = vi.fn((engineOptions: { dbName: string }) => {
    log.push(`createEngine ${engineOptions.dbName}`);
    return engine;
  });
  const deps: StartupDeps = {
    readAccountKey: () => {
      log.push('readAccountKey');
      return options.key ?? 'anon';
    },
    initPlatform: step('initPlatform', () => platform),
    usePlatform: () => platform,
    initNativeSession: step('initNativeSession', () => undefined),
    adoptAnonymousData: async (key) => {
      log.push(`start adopt ${key}`);
      await tick();
      log.push('end adopt');
    },
    setCurrentAccountKey: (key) => void log.push(`setCurrentAccountKey ${key}`),
    requestPersistentStorage: () => {
      log.push('requestPersistentStorage');
      return never();
    },
    dbNameFor,
    createEngine,
    setEngine: (installed) => {
      log.push('setEngine');
      return installed;
    },
    migrateLegacyWorkflows: (target) => {
      log.push(`migrate ${target === engine}`);
      return never();
    },
    warmLoosePlacement: async (target) => void log.push(`warm placement ${target === engine}`),
    afterFirstFrame: (run) => {
      log.push('held until the first frame');
      heldUpkeep.push(run);
    },
    createApp: (root) => {
      log.push('createApp');
      return createApp(root);
    },
    rootComponent: { render: () => h('main', 'mounted') } satisfies Component,
    createRouter: () => {
      const router = createAppRouter({ memoryHistory: true });
      const install = router.install.bind(router);
      router.install = (app: App) => {
        log.push('router');
        install(app);
      };
      return router;
    },
    createStore: () => {
      const pinia = createPinia();
      return {
        install: (app: App) => {
          log.push('store');
          pinia.install(app);
        },
      };
    },
    logUnhandledError: (source, error, context) =>
      void log.push(`log ${source} ${String(error)} ${JSON.stringify(context)}`),
    showStartupFailure: () => void log.push('showStartupFailure'),
    document,
    production: false,
    ...overrides,
  };
  return { deps, log, prune, createEngine, engine, drawFirstFrame };
}

beforeEach(() => {
  document.documentElement.removeAttribute('data-platform');
  document.documentElement.style.removeProperty('--system-text-scale');
  document.body.innerHTML = '<div id="app"></div>';
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('bootstrapClient', () => {
  it('runs the steps in order, awaiting each awaited one and only starting the background ones', async () => {
    const { deps, log, drawFirstFrame } = fakeDeps();
    await createStartup(deps).bootstrapClient();
    expect(log).toEqual([
      'readAccountKey',
      'start initPlatform',
      'end initPlatform',
      'start initNativeSession',
      'end initNativeSession',
      'start adopt anon',
      'end adopt',
      'setCurrentAccountKey anon',
      'requestPersistentStorage',
      'createEngine corvane',
      'setEngine',
      'held until the first frame',
      'held until the first frame',
      'migrate true',
      'createApp',
      'store',
      'router',
    ]);
    expect(document.getElementById('app')!.textContent).toBe('mounted');
    drawFirstFrame();
    expect(log.slice(-2)).toEqual(['prune 2000', 'warm placement true']);
  });

  it.each([
    ['anon', 'corvane'],
    ['u:x', 'corvane:u:x'],
  ])('opens the database of the account key %s as %s', async (key, dbName) => {
    const { deps, createEngine, prune, drawFirstFrame } = fakeDeps({}, { key });
    await createStartup(deps).bootstrapClient();
    expect(createEngine).toHaveBeenCalledWith({ dbName });
    drawFirstFrame();
    expect(prune).toHaveBeenCalledWith(2000);
  });

  it.each([
    [2, '1.35'],
    [0.5, '0.85'],
    [1.2, '1.2'],
    [1, '1'],
    [Number.NaN, '1'],
  ])('writes a system text scale of %s as %s', async (scale, written) => {
    const { deps } = fakeDeps({}, { scale: async () => scale });
    await createStartup(deps).bootstrapClient();
    expect(document.documentElement.style.getPropertyValue('--system-text-scale')).toBe(written);
    expect(document.documentElement.getAttribute('data-platform')).toBe('web');
  });

  it('counts a failing text-scale query as 1', async () => {
    const { deps } = fakeDeps({}, { scale: () => Promise.reject(new Error('no scale')) });
    await createStartup(deps).bootstrapClient();
    expect(document.documentElement.style.getPropertyValue('--system-text-scale')).toBe('1');
  });

  it('goes on when the background steps throw at once', async () => {
    const { deps } = fakeDeps({
      requestPersistentStorage: () => {
        throw new Error('sync throw');
      },
      migrateLegacyWorkflows: () => Promise.reject(new Error('migration failed')),
    });
    await expect(createStartup(deps).bootstrapClient()).resolves.toBeUndefined();
  });
});

describe('a failed start', () => {
  const failure = new Error('boom');
  it.each([
    ['the native session', { initNativeSession: () => Promise.reject(failure) }],
    ['the adoption', { adoptAnonymousData: () => Promise.reject(failure) }],
    [
      'the engine build',
      {
        createEngine: () => {
          throw failure;
        },
      },
    ],
  ] as [string, Partial<StartupDeps>][])(
    'in %s logs it, shows the message, then finishes the launch',
    async (_name, override) => {
      const { deps, log } = fakeDeps(override);
      await expect(createStartup(deps).start()).resolves.toBeUndefined();
      const tail = log.slice(log.findIndex((entry) => entry.startsWith('log ')));
      expect(tail).toEqual([
        'log promise Error: boom {"phase":"bootstrap"}',
        'showStartupFailure',
        'finishLaunch',
      ]);
      expect(log).not.toContain('createApp');
    },
  );
});

describe('errors inside components', () => {
  it('logs a root that throws in set-up once, with the full context, and start-up still resolves', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const debugLog = vi.fn();
    const { deps, log } = fakeDeps({
      rootComponent: {
        setup() {
          throw new Error('setup exploded');
        },
      } satisfies Component,
      logUnhandledError: createUnhandledErrorLogger(debugLog),
    });
    document.body.insertAdjacentHTML('beforeend', '<div id="mobile-topbar-actions"></div>');
    await expect(createStartup(deps).start()).resolves.toBeUndefined();

    const unhandled = consoleError.mock.calls.filter(([first]) => first === '[unhandled:component]');
    expect(unhandled).toHaveLength(1);
    expect((unhandled[0]![1] as Error).message).toBe('setup exploded');
    expect(unhandled[0]![2]).toEqual({
      componentInfo: 'setup function',
      routeName: 'unknown',
      mobileTopBarTargetPresent: true,
      visibilityState: 'visible',
      standalone: false,
    });
    expect(debugLog).toHaveBeenCalledWith(
      'general',
      'error',
      'unhandled component error: Error',
      expect.objectContaining({ message: 'setup exploded', routeName: 'unknown' }),
    );
    expect(log).not.toContain('showStartupFailure');
  });
});
