/**
 * The entry module's one step after its listeners: load the application's code, then start it.
 * A load that fails (a missing or broken file) is a failed start-up: logged with the phase
 * "bootstrap", then the plain failure message instead of an empty window.
 */

import type { LogUnhandledError } from './unhandledErrors';

export interface LoadedClient {
  startClient(): Promise<void>;
}

export function loadClient(
  load: () => Promise<LoadedClient>,
  logUnhandledError: LogUnhandledError,
  showStartupFailure: () => void,
): Promise<void> {
  return load().then(
    ({ startClient }) => startClient(),
    (error: unknown) => {
      logUnhandledError('promise', error, { phase: 'bootstrap' });
      showStartupFailure();
    },
  );
}
