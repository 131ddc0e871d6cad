/** Clocks: `now()` gives the current instant, `nowIso()` its ISO text in UTC with milliseconds. */
export interface Clock {
  now(): Date;
  nowIso(): string;
}

/** Reads the device's current time on every call. */
export class SystemClock implements Clock {
  now(): Date {
    return new Date();
  }

  nowIso(): string {
    return new Date().toISOString();
  }
}

export const systemClock: Clock = new SystemClock();
