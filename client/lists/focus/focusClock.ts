/**
 * The focus stopwatch as plain arithmetic: the time of earlier running stretches plus the current
 * one, paused, resumed and started afresh for the next item. Times are milliseconds since the epoch.
 */
export interface FocusClock {
  /** Milliseconds of earlier running stretches of the current item. */
  accumulated: number;
  /** When the current running stretch began. */
  stretchStart: number;
  running: boolean;
}

export function startClock(now: number): FocusClock {
  return { accumulated: 0, stretchStart: now, running: true };
}

export function elapsedMs(clock: FocusClock, now: number): number {
  return clock.accumulated + (clock.running ? Math.max(0, now - clock.stretchStart) : 0);
}

export function wholeSeconds(clock: FocusClock, now: number): number {
  return Math.floor(elapsedMs(clock, now) / 1000);
}

export function pauseClock(clock: FocusClock, now: number): FocusClock {
  if (!clock.running) return clock;
  return { ...clock, accumulated: elapsedMs(clock, now), running: false };
}

export function resumeClock(clock: FocusClock, now: number): FocusClock {
  if (clock.running) return clock;
  return { ...clock, stretchStart: now, running: true };
}

/** The next item starts at 0:00; a paused watch stays paused. */
export function nextItemClock(clock: FocusClock, now: number): FocusClock {
  return { accumulated: 0, stretchStart: now, running: clock.running };
}

/** The position a run starts at: the start item's, or the first when the queue does not hold it. */
export function startPosition(queue: readonly { id: string }[], startId: string | null | undefined): number {
  if (!startId) return 0;
  const index = queue.findIndex((item) => item.id === startId);
  return index < 0 ? 0 : index;
}
