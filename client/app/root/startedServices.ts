/**
 * The root's start-up services as they run: the key, visibility and online listeners and the phone
 * redirect come only after the stores' first reloads, so whoever waits for the app to take input
 * waits for this, not only for the mount.
 */
let running: Promise<void> | null = null;
const waiting: Array<() => void> = [];

export function recordStartedServices(done: Promise<void>): void {
  running = done;
  for (const run of waiting.splice(0)) void done.then(run, run);
}

/** Resolves once the services have run to their end or stopped at a failed reload; none before the root mounts. */
export function startedServices(): Promise<void> | null {
  return running;
}

/** Runs `run` once the services have run to their end or stopped, even when the root mounts later. */
export function afterStartedServices(run: () => void): void {
  if (running) void running.then(run, run);
  else waiting.push(run);
}
