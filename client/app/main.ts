/**
 * The entry module of the start page. In this order: the listener for failed lazy-module
 * preloads, the two listeners for errors nobody caught, then start-up (not awaited; a failure
 * leaves the plain failure message). The application's code is loaded behind these listeners, so
 * the window paints without waiting for it to arrive and run.
 */

import '../assets/styles/global.css';
import { installChunkReload } from './startup/chunkReload';
import { loadClient } from './startup/loadClient';
import { showStartupFailure } from './startup/startupFailure';
import { installUnhandledErrorListeners, logUnhandledError } from './startup/unhandledErrors';

installChunkReload();
installUnhandledErrorListeners(window, logUnhandledError);

const started = loadClient(
  () => import('./startup/startClient'),
  logUnhandledError,
  () => showStartupFailure(),
);

// Only the end-to-end build carries the test hooks; every other build drops this branch.
if (import.meta.env.MODE === 'e2e') {
  void import('./testing/e2eHooks').then(({ installTestHooks }) => installTestHooks(started));
}
