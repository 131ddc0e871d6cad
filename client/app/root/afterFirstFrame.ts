/**
 * Holds work that nothing on the first screen needs until the start has drawn that screen: the
 * root's start-up services have run (the stores' first reloads, so the screen has its rows), the
 * window has started the frame after them, and then it is idle (or at most a while later).
 */
import { afterStartedServices } from './startedServices';

/** The longest the work waits for an idle moment once the first frame is drawn. */
const IDLE_TIMEOUT_MS = 2_000;

export type Schedule = (run: () => void) => void;

function whenIdle(run: () => void): void {
  const idle = globalThis.requestIdleCallback;
  if (typeof idle === 'function') idle(() => run(), { timeout: IDLE_TIMEOUT_MS });
  else setTimeout(run, 0);
}

export const afterFirstFrame: Schedule = (run) => {
  afterStartedServices(() => requestAnimationFrame(() => whenIdle(run)));
};
