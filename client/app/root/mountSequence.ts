/**
 * The services the root starts once it is in the page, in order, and stops when it is removed.
 * A store that fails to reload is logged and leaves the app not ready (no starter content, no
 * phone redirect), but the key, visibility and online listeners are installed all the same.
 */

export type Stop = () => void;

export interface MountSteps {
  startUpdateChecks(): Stop;
  startViewportTracking(): Stop;
  startAccountSwitch(): void;
  startSyncDriver(): Stop;
  startUploadDriver(): Stop;
  setUsagePlaceProvider(place: () => string | null | undefined): void;
  startUsageTracking(): Stop;
  currentRouteName(): unknown;
  refreshSession(): void;
  /** The reloads of the items, areas, projects, headings and assets stores. */
  storeReloads(): readonly Promise<unknown>[];
  uploadPendingIcons(): void;
  logError(error: unknown): void;
  window: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  document: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;
  /** The global key handler; none until the shortcuts are installed. */
  onKeydown?: (event: KeyboardEvent) => void;
  /** Replaces "/" by the phone home on a fresh load in a narrow window; resolves when done. */
  phoneRedirect(): Promise<void>;
  setReady(): void;
}

export interface MountedServices {
  /** Resolves when the sequence has run to its end or stopped at a failed reload. */
  done: Promise<void>;
  teardown(): void;
}

export function runMountSequence(steps: MountSteps): MountedServices {
  const listeners: Array<() => void> = [];
  const stopUpdates = steps.startUpdateChecks();
  const stopViewport = steps.startViewportTracking();
  steps.startAccountSwitch();
  const stopSync = steps.startSyncDriver();
  const stopUploads = steps.startUploadDriver();
  steps.setUsagePlaceProvider(() => {
    const name = steps.currentRouteName();
    return typeof name === 'string' ? name : undefined;
  });
  const stopUsage = steps.startUsageTracking();
  steps.refreshSession();

  const listen = () => {
    const onVisible = () => {
      if (steps.document.visibilityState === 'visible') steps.refreshSession();
    };
    const onOnline = () => steps.refreshSession();
    const onKeydown = steps.onKeydown;
    if (onKeydown) steps.window.addEventListener('keydown', onKeydown as EventListener);
    steps.document.addEventListener('visibilitychange', onVisible);
    steps.window.addEventListener('online', onOnline);
    listeners.push(() => {
      if (onKeydown) steps.window.removeEventListener('keydown', onKeydown as EventListener);
      steps.document.removeEventListener('visibilitychange', onVisible);
      steps.window.removeEventListener('online', onOnline);
    });
  };

  const done = (async () => {
    const results = await Promise.allSettled(steps.storeReloads());
    const failures = results.filter(
      (result): result is PromiseRejectedResult => result.status === 'rejected',
    );
    for (const failure of failures) steps.logError(failure.reason);
    if (failures.length === 0) steps.uploadPendingIcons();
    listen();
    if (failures.length > 0) return;
    await steps.phoneRedirect();
    steps.setReady();
  })();

  return {
    done,
    teardown() {
      listeners.forEach((remove) => remove());
      for (const stop of [stopSync, stopUploads, stopUsage, stopViewport, stopUpdates]) stop();
    },
  };
}
