/** What the sync and upload drivers share: their channel, their quiet-time timer and their lock slot. */

/** The part of a broadcast channel the drivers use. */
export interface DriverChannel {
  postMessage(message: unknown): void;
  onmessage: ((event: { data: unknown }) => void) | null;
  close(): void;
}

/** A broadcast channel of the name, or none where the platform has none. */
export function pageChannel(name: string): DriverChannel | null {
  const Channel = (globalThis as { BroadcastChannel?: new (name: string) => DriverChannel }).BroadcastChannel;
  return Channel === undefined ? null : new Channel(name);
}

/** Posts a message; a closed channel is ignored, the other windows catch up at their next trigger. */
export function postQuietly(channel: DriverChannel | null, message: unknown): void {
  try {
    channel?.postMessage(message);
  } catch {
    // Nothing to do: see above.
  }
}

export interface DebouncedRun {
  /** Runs after the quiet time; each request restarts the wait. */
  schedule(): void;
  cancel(): void;
}

export function createDebouncedRun(quietMs: number, run: () => void): DebouncedRun {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    schedule() {
      cancel();
      timer = setTimeout(() => {
        timer = null;
        run();
      }, quietMs);
    },
    cancel,
  };
}

export interface LeaderSlot {
  /** Asks for leadership once; a request pending or held makes this do nothing. */
  request(granted: () => void): void;
  /** Gives leadership back, or drops the pending request. */
  release(): void;
}

/** One leadership request at a time over `lead`; a grant after the release is ignored. */
export function createLeaderSlot(lead: (granted: () => void) => () => void): LeaderSlot {
  let current: { release: (() => void) | null } | null = null;
  return {
    request(granted) {
      if (current !== null) return;
      const request: { release: (() => void) | null } = { release: null };
      current = request;
      request.release = lead(() => {
        if (current === request) granted();
      });
    },
    release() {
      const request = current;
      current = null;
      request?.release?.();
    },
  };
}
