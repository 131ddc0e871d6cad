import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDebouncedQueue } from './debouncedQueue';

function deferred() {
  let resolve!: () => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<void>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe('createDebouncedQueue', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('three queues within 500 ms give one save of the last value', async () => {
    const save = vi.fn(async () => undefined);
    const queue = createDebouncedQueue<string>(save, () => undefined);
    queue.queue('a');
    await vi.advanceTimersByTimeAsync(200);
    queue.queue('b');
    await vi.advanceTimersByTimeAsync(200);
    queue.queue('c');
    await vi.advanceTimersByTimeAsync(499);
    expect(save).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(save.mock.calls).toEqual([['c']]);
    expect(queue.hasPending()).toBe(false);
  });

  it('a value queued during a save is saved next, even an equal one', async () => {
    const gates = [deferred(), deferred()];
    const saved: string[] = [];
    let call = 0;
    const queue = createDebouncedQueue<string>(
      async (value) => {
        saved.push(value);
        await gates[call++]?.promise;
      },
      () => undefined,
    );
    queue.queue('same');
    const flushing = queue.flush();
    queue.queue('same');
    expect(queue.hasPending()).toBe(true);
    const second = queue.flush();
    gates[0]?.resolve();
    await vi.waitFor(() => expect(saved).toHaveLength(2));
    gates[1]?.resolve();
    await Promise.all([flushing, second]);
    expect(saved).toEqual(['same', 'same']);
    expect(queue.hasPending()).toBe(false);
  });

  it('a failed save stays pending and the next flush saves it; timer failures go to onError', async () => {
    const onError = vi.fn();
    const save = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue(undefined);
    const queue = createDebouncedQueue<number>(save, onError, 100);
    queue.queue(7);
    await vi.advanceTimersByTimeAsync(100);
    expect(onError).toHaveBeenCalledWith(new Error('offline'));
    expect(queue.hasPending()).toBe(true);
    await queue.flush();
    expect(save.mock.calls).toEqual([[7], [7]]);
    expect(queue.hasPending()).toBe(false);
  });

  it('cancelTimer stops the wait without saving', async () => {
    const save = vi.fn(async () => undefined);
    const queue = createDebouncedQueue<number>(save, () => undefined);
    queue.queue(1);
    queue.cancelTimer();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(save).not.toHaveBeenCalled();
    expect(queue.hasPending()).toBe(true);
  });
});
