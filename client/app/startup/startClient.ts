/**
 * The page's own collaborators of start-up, wired to `createStartup`. The entry module loads this
 * module, and with it the whole application, after it has installed its listeners.
 */

import { createApp } from 'vue';
import { createPinia } from 'pinia';
import {
  adoptAnonymousData,
  createEngine,
  dbNameFor,
  initPlatform,
  migrateLegacyWorkflows,
  readAccountKey,
  setCurrentAccountKey,
  setEngine,
  usePlatform,
  warmLoosePlacement,
} from '@core';
import { debugLog, initNativeSession } from '@sync';
import App from '../App.vue';
import { afterFirstFrame } from '../root/afterFirstFrame';
import { createAppRouter } from '../router/createAppRouter';
import { createStartup } from './bootstrapClient';
import { requestPersistentStorage } from './persistentStorage';
import { showStartupFailure } from './startupFailure';
import { connectDebugLog, logUnhandledError } from './unhandledErrors';

/** Starts the client once; resolves when it is mounted or its failure is shown. */
export function startClient(): Promise<void> {
  connectDebugLog(debugLog);
  return createStartup({
    readAccountKey,
    initPlatform: () => initPlatform(),
    usePlatform,
    initNativeSession,
    adoptAnonymousData: (key) => adoptAnonymousData(key),
    setCurrentAccountKey,
    requestPersistentStorage: () => requestPersistentStorage(),
    dbNameFor,
    createEngine,
    setEngine,
    migrateLegacyWorkflows,
    warmLoosePlacement: (engine) => warmLoosePlacement(engine.ctx),
    afterFirstFrame,
    createApp,
    rootComponent: App,
    createRouter: () => createAppRouter(),
    createStore: createPinia,
    logUnhandledError,
    showStartupFailure: () => showStartupFailure(),
    document,
    matchMedia: (query) => window.matchMedia(query),
    production: import.meta.env.PROD,
  }).start();
}
