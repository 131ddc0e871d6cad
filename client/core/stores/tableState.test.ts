import { describe, expect, it } from 'vitest';
import { coalesceRuns } from './tableState';

/** A run whose calls each wait until the test releases them. */
function gatedRun(): { run: () => Promise<void>; started: number[]; release: (fail?: boolean) => void } {
  const started: number[] = [];
  const gates: ((fail: boolean) => void)[] = [];
  return {
    started,
    run: () =>
      new Promise<void>((resolve, reject) => {
        started.push(started.length + 1);
        gates.push((fail) => (fail ? reject(new Error('read failed')) : resolve()));
      }),
    release: (fail = false) => gates.shift()?.(fail),
  };
}

async function settle(): Promise<void> {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
}

describe('coalesceRuns', () => {
  it('keeps one run in flight and one pending, shared by every call made meanwhile', async () => {
    const gate = gatedRun();
    const reload = coalesceRuns(gate.run);
    const first = reload();
    const second = reload();
    const third = reload();
    expect(second).toBe(third);
    expect(gate.started).toEqual([1]);
    gate.release();
    await first;
    await settle();
    expect(gate.started).toEqual([1, 2]);
    expect(reload()).not.toBe(second);
    gate.release();
    await second;
    await settle();
    // The call made while the pending run was in flight gets a run of its own.
    expect(gate.started).toEqual([1, 2, 3]);
    gate.release();
  });

  it('starts the pending run after a failed one, and the failure reaches only its own callers', async () => {
    const gate = gatedRun();
    const reload = coalesceRuns(gate.run);
    const first = reload();
    const pending = reload();
    gate.release(true);
    await expect(first).rejects.toThrow('read failed');
    await settle();
    gate.release();
    await expect(pending).resolves.toBeUndefined();
    expect(gate.started).toEqual([1, 2]);
  });

  it('starts at once when idle', async () => {
    const gate = gatedRun();
    const reload = coalesceRuns(gate.run);
    const first = reload();
    gate.release();
    await first;
    void reload();
    expect(gate.started).toEqual([1, 2]);
    gate.release();
  });
});
