/** A save queue that keeps only the newest value and never runs two saves at once. */
export interface DebouncedQueue<T> {
  queue(value: T): void;
  flush(): Promise<void>;
  cancelTimer(): void;
  hasPending(): boolean;
}

export function createDebouncedQueue<T>(
  save: (value: T) => Promise<void>,
  onError: (error: unknown) => void,
  waitMs = 500,
): DebouncedQueue<T> {
  let pending: { value: T } | null = null;
  let running: Promise<void> | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  function cancelTimer(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  async function run(): Promise<void> {
    while (pending !== null) {
      const taken = pending;
      await save(taken.value);
      if (pending === taken) pending = null;
    }
  }

  async function flush(): Promise<void> {
    cancelTimer();
    if (running === null) {
      running = run().finally(() => {
        running = null;
      });
    }
    await running;
    if (pending !== null) await flush();
  }

  return {
    queue(value) {
      pending = { value };
      cancelTimer();
      timer = setTimeout(() => {
        timer = null;
        flush().catch(onError);
      }, waitMs);
    },
    flush,
    cancelTimer,
    hasPending: () => pending !== null || running !== null,
  };
}
