/** Timing helpers and the shape of one measurement the page reports. */

export interface Measurement {
  /** Stable key, compared against the baseline. */
  id: string;
  label: string;
  unit: 'ms' | 'count';
  value: number;
  /** The id of the raw-IndexedDB measurement of the same run this one is a ratio to. */
  reference?: string;
  /** The run fails when value / reference is above this. */
  maxRatio?: number;
  /** The run fails when the value is above this (a frame or time budget, or a count). */
  maxValue?: number;
}

/** The measurement with a budget: at most `maxValue`. */
export function within(measurement: Measurement, maxValue: number): Measurement {
  return { ...measurement, maxValue };
}

/** The measurement shown as a ratio to a reference of the same run, and when given at most `maxRatio` times it. */
export function relativeTo(measurement: Measurement, reference: Measurement, maxRatio?: number): Measurement {
  const related: Measurement = { ...measurement, reference: reference.id };
  if (maxRatio !== undefined) related.maxRatio = maxRatio;
  return related;
}

export type Report = (line: string) => void;

export async function timed<T>(run: () => Promise<T>): Promise<{ ms: number; result: T }> {
  const start = performance.now();
  const result = await run();
  return { ms: performance.now() - start, result };
}

/** The value at quantile q (0..1) of the samples, nearest rank. */
export function quantile(samples: readonly number[], q: number): number {
  if (samples.length === 0) throw new Error('quantile of no samples');
  const sorted = [...samples].sort((a, b) => a - b);
  const rank = Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1));
  return sorted[rank] as number;
}

export function ms(id: string, label: string, value: number): Measurement {
  return { id, label, unit: 'ms', value: Math.round(value * 100) / 100 };
}

export function count(id: string, label: string, value: number): Measurement {
  return { id, label, unit: 'count', value };
}

/** p50 and p95 of the samples as two measurements. */
export function percentiles(id: string, label: string, samples: readonly number[]): Measurement[] {
  return [
    ms(`${id}.p50`, `${label} p50`, quantile(samples, 0.5)),
    ms(`${id}.p95`, `${label} p95`, quantile(samples, 0.95)),
  ];
}

/** Fails the run when a benchmark's own check does not hold, so a broken path never reports a time. */
export function check(condition: boolean, message: string): asserts condition {
  if (!condition) throw new Error(`check failed: ${message}`);
}

/** Resolves at the next animation frame, with its time. */
export const nextFrame = (): Promise<number> =>
  new Promise<number>((resolve) => requestAnimationFrame(resolve));

/**
 * Waits frame by frame until the condition holds, for at most ten seconds' worth of frames; the
 * intervals between those frames.
 */
export async function frameWhen(condition: () => boolean, what: string): Promise<number[]> {
  const intervals: number[] = [];
  let last = await nextFrame();
  for (let frames = 0; !condition(); frames++) {
    check(frames < 600, what);
    const next = await nextFrame();
    intervals.push(next - last);
    last = next;
  }
  return intervals;
}
