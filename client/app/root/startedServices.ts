/**
 * The root's start-up services as they run: the key, visibility and online listeners and the phone
 * redirect come only after the stores' first reloads, so whoever waits for the app to take input
 * waits for this, not only for the mount.
 */
let running: Promise<void> | null = null;

export function recordStartedServices(done: Promise<void>): void {
  running = done;
}

/** Resolves once the services have run to their end or stopped at a failed reload; none before the root mounts. */
export function startedServices(): Promise<void> | null {
  return running;
}
