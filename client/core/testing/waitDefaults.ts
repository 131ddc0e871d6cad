import { vi } from 'vitest';

/** How long a test's wait for a condition lasts before it fails: long enough for a busy machine with two cores. */
export const WAIT_TIMEOUT_MS = 10_000;

/**
 * Gives `vi.waitFor` the same default as the queries' waits: its own one second is short on a busy
 * machine with two cores, and a wait that is met still ends as soon as it is met. A wait given its
 * own timeout keeps it.
 */
export function lengthenConditionWaits(): void {
  const waitFor = vi.waitFor.bind(vi);
  vi.waitFor = ((callback, options) =>
    waitFor(
      callback,
      typeof options === 'number' ? options : { timeout: WAIT_TIMEOUT_MS, ...options },
    )) as typeof vi.waitFor;
}
