/**
 * The entry module of the start page. In this order: the listener for failed lazy-module
 * preloads, the two listeners for errors nobody caught, then start-up (not awaited; a failure
 * leaves the plain failure message).
 */

import '../assets/styles/global.css';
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
} from '@core';
import { initNativeSession } from '@sync';
import App from './App.vue';
import { createAppRouter } from './router/createAppRouter';
import { createStartup } from './startup/bootstrapClient';
import { installChunkReload } from './startup/chunkReload';
import { requestPersistentStorage } from './startup/persistentStorage';
import { showStartupFailure } from './startup/startupFailure';
import { installUnhandledErrorListeners, logUnhandledError } from './startup/unhandledErrors';

installChunkReload();
installUnhandledErrorListeners(window, logUnhandledError);

const startup = createStartup({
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
  createApp,
  rootComponent: App,
  createRouter: () => createAppRouter(),
  createStore: createPinia,
  logUnhandledError,
  showStartupFailure: () => showStartupFailure(),
  document,
  matchMedia: (query) => window.matchMedia(query),
  production: import.meta.env.PROD,
});

const started = startup.start();

// Only the end-to-end build carries the test hooks; every other build drops this branch.
if (import.meta.env.MODE === 'e2e') {
  void import('./testing/e2eHooks').then(({ installTestHooks }) => installTestHooks(started));
}
