import { timeoutSignal } from '../transport/timeoutSignal';

/** A usage post gives up after this long and counts as a network failure. */
const POST_TIMEOUT_MS = 20_000;

/**
 * The sending half both usage trackers share: a bounded queue posted in batches of 50, with
 * back-off on throttling, server errors and network failures.
 */

export const FIRST_SEND_MS = 5_000;
export const BACKOFF_MAX_MS = 300_000;
export const BATCH_SIZE = 50;
export const QUEUE_LIMIT = 500;
export const DEDUPE_MS = 2_000;

export type SetTimer = (run: () => void, ms: number) => unknown;
export type ClearTimer = (handle: unknown) => void;

export interface TimerOptions {
  now?: () => number;
  setTimer?: SetTimer;
  clearTimer?: ClearTimer;
}

export interface EventQueueOptions<E> extends TimerOptions {
  /** Posts one batch; null when there is nothing to post with. */
  post(batch: E[]): Promise<Response> | null;
  /** Whether a failed batch may go back into the queue. */
  running(): boolean;
}

export interface EventQueue<E> {
  add(event: E): void;
  flush(): Promise<void>;
  /** Drops the queue and the timer. */
  drop(): void;
  readonly size: number;
}

export const defaultSetTimer: SetTimer = (run, ms) => setTimeout(run, ms);
export const defaultClearTimer: ClearTimer = (handle) =>
  clearTimeout(handle as ReturnType<typeof setTimeout>);

export function createEventQueue<E>(options: EventQueueOptions<E>): EventQueue<E> {
  const setTimer = options.setTimer ?? defaultSetTimer;
  const clearTimer = options.clearTimer ?? defaultClearTimer;
  let queue: E[] = [];
  let timer: unknown = null;
  let backoff = FIRST_SEND_MS;

  const keepNewest = (): void => {
    if (queue.length > QUEUE_LIMIT) queue = queue.slice(queue.length - QUEUE_LIMIT);
  };

  function schedule(ms: number): void {
    if (timer !== null) return;
    timer = setTimer(() => {
      timer = null;
      void send();
    }, ms);
  }

  function cancel(): void {
    if (timer !== null) clearTimer(timer);
    timer = null;
  }

  async function send(): Promise<void> {
    if (!options.running() || queue.length === 0) return;
    const batch = queue.slice(0, BATCH_SIZE);
    const posting = options.post(batch);
    if (posting === null) return;
    queue = queue.slice(batch.length);
    let retry: boolean;
    try {
      const response = await posting;
      retry = response.status === 429 || response.status >= 500;
    } catch {
      retry = true;
    }
    if (retry) {
      if (!options.running()) return;
      queue = [...batch, ...queue];
      keepNewest();
      backoff = Math.min(backoff * 2, BACKOFF_MAX_MS);
    } else {
      backoff = FIRST_SEND_MS;
    }
    if (queue.length > 0) schedule(retry ? backoff : FIRST_SEND_MS);
  }

  return {
    add(event) {
      queue.push(event);
      keepNewest();
      schedule(FIRST_SEND_MS);
    },
    flush() {
      cancel();
      return send();
    },
    drop() {
      cancel();
      queue = [];
    },
    get size() {
      return queue.length;
    },
  };
}

/** Drops an identical event (same name and properties) within 2 s of the last one. */
export function createDeduper(now: () => number): { accept(key: string): boolean; clear(): void } {
  const seen = new Map<string, number>();
  return {
    accept(key) {
      const at = now();
      const last = seen.get(key);
      if (last !== undefined && at - last < DEDUPE_MS) return false;
      seen.set(key, at);
      return true;
    },
    clear: () => seen.clear(),
  };
}

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

export function randomBase36(length: number): string {
  const bytes = new Uint8Array(length);
  globalThis.crypto.getRandomValues(bytes);
  return [...bytes].map((byte) => BASE36[byte % 36]).join('');
}

export function newSessionId(now: number): string {
  return typeof globalThis.crypto?.randomUUID === 'function'
    ? globalThis.crypto.randomUUID()
    : `${now.toString(36)}-${randomBase36(10)}`;
}

export function idempotencyKey(sessionId: string, at: number): string {
  return `${sessionId}:${at.toString(36)}:${randomBase36(6)}`;
}

export function postEvents(
  fetchImpl: typeof fetch,
  url: string,
  events: unknown[],
  init: RequestInit,
): Promise<Response> {
  return fetchImpl(url, {
    ...init,
    method: 'POST',
    keepalive: true,
    headers: { 'content-type': 'application/json', ...(init.headers as Record<string, string> | undefined) },
    body: JSON.stringify({ events }),
    signal: timeoutSignal(POST_TIMEOUT_MS),
  });
}
