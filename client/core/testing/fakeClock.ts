import type { Clock } from '../util/clock';

/** A clock that stands still until a test moves it. */
export interface FakeClock extends Clock {
  /** Moves the clock by `ms` milliseconds (negative steps back). */
  advance(ms: number): void;
  /** Sets the clock to an instant. */
  set(instant: string | number | Date): void;
}

export function createFakeClock(start: string | number | Date = '2025-01-01T10:00:00.000Z'): FakeClock {
  let current = new Date(start).getTime();
  if (Number.isNaN(current)) throw new Error(`fakeClock: invalid start ${String(start)}`);
  return {
    now: () => new Date(current),
    nowIso: () => new Date(current).toISOString(),
    advance(ms: number) {
      current += ms;
    },
    set(instant) {
      const next = new Date(instant).getTime();
      if (Number.isNaN(next)) throw new Error(`fakeClock: invalid instant ${String(instant)}`);
      current = next;
    },
  };
}
