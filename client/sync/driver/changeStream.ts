/**
 * The service's change stream: server-sent events telling the leader that something changed.
 * The desktop reads it through the session-aware fetch (the platform's client cannot carry the
 * session token); a browser uses the platform's client with its cookies.
 */
import type { FetchFunction } from '../session/nativeSession';

/** What the driver needs of an event stream, the platform's or ours. */
export interface ChangeStream {
  addEventListener(name: string, callback: () => void): void;
  close(): void;
  /** The platform client's state; 2 (closed) means it will never reconnect by itself. */
  readonly readyState?: number;
}

export const STREAM_CLOSED = 2;
export const STREAM_BUFFER_LIMIT = 1_048_576;
/** The service sends a keep-alive every 15 s; this long without a byte means a dead connection. */
export const STREAM_IDLE_TIMEOUT_MS = 75_000;
export const STREAM_FIRST_WAIT_MS = 1_000;
export const STREAM_MAX_WAIT_MS = 30_000;
export const STREAM_UNAVAILABLE = 'Event stream unavailable';
export const STREAM_TOO_LARGE = 'Event exceeds size limit';

type Listener = () => void;

/** The event name of one frame, or null when it carries no data line. */
function frameEvent(frame: string): string | null {
  const lines = frame.split('\n');
  if (!lines.some((line) => line.startsWith('data:'))) return null;
  const named = lines.find((line) => line.startsWith('event:'));
  return named === undefined ? 'message' : named.slice('event:'.length).trim();
}

/** An event-stream reader over a fetch function, reconnecting with a doubling wait. */
export class FetchEventSource implements ChangeStream {
  readonly abort = new AbortController();
  readonly listeners = new Map<string, Set<Listener>>();
  private closed = false;
  private wait = STREAM_FIRST_WAIT_MS;
  private endSleep: (() => void) | null = null;

  constructor(
    readonly url: string,
    readonly request: FetchFunction,
    private readonly idleTimeoutMs = STREAM_IDLE_TIMEOUT_MS,
  ) {
    void this.run();
  }

  addEventListener(name: string, callback: Listener): void {
    let set = this.listeners.get(name);
    if (set === undefined) {
      set = new Set();
      this.listeners.set(name, set);
    }
    set.add(callback);
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.listeners.clear();
    this.abort.abort();
    this.endSleep?.();
  }

  private async run(): Promise<void> {
    while (!this.closed) {
      await this.readOnce();
      if (this.closed) return;
      await this.sleep(this.wait);
      this.wait = Math.min(this.wait * 2, STREAM_MAX_WAIT_MS);
    }
  }

  /** One connection, from the request to the end of its body; failures end it quietly. */
  private async readOnce(): Promise<void> {
    let reader: ReadableStreamDefaultReader<Uint8Array> | undefined;
    try {
      const response = await this.request(this.url, {
        headers: { Accept: 'text/event-stream' },
        signal: this.abort.signal,
      });
      if (!response.ok || response.body === null) throw new Error(STREAM_UNAVAILABLE);
      reader = response.body.getReader();
      // As the platform's client does: a listener may catch up on what passed while it was away.
      this.dispatch('open');
      const decoder = new TextDecoder();
      let buffer = '';
      for (;;) {
        const piece = await this.readPiece(reader);
        if (piece.done) return;
        buffer += decoder.decode(piece.value, { stream: true }).replaceAll('\r', '');
        if (buffer.length > STREAM_BUFFER_LIMIT) throw new Error(STREAM_TOO_LARGE);
        let end = buffer.indexOf('\n\n');
        while (end !== -1) {
          const name = frameEvent(buffer.slice(0, end));
          buffer = buffer.slice(end + 2);
          if (name !== null) this.dispatch(name);
          if (this.closed) return;
          end = buffer.indexOf('\n\n');
        }
        this.wait = STREAM_FIRST_WAIT_MS;
      }
    } catch {
      // The wait and the next attempt follow.
    } finally {
      if (reader !== undefined) {
        reader.cancel().catch(() => undefined);
        reader.releaseLock();
      }
    }
  }

  /** The next piece of the body; a silent connection counts as ended. */
  private readPiece(
    reader: ReadableStreamDefaultReader<Uint8Array>,
  ): Promise<ReadableStreamReadResult<Uint8Array>> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const idle = new Promise<ReadableStreamReadResult<Uint8Array>>((resolve) => {
      timer = setTimeout(() => resolve({ done: true, value: undefined }), this.idleTimeoutMs);
    });
    return Promise.race([reader.read(), idle]).finally(() => clearTimeout(timer));
  }

  private dispatch(name: string): void {
    for (const listener of [...(this.listeners.get(name) ?? [])]) {
      if (this.closed) return;
      try {
        listener();
      } catch (failure) {
        console.error('[sync] change stream listener failed', failure);
      }
    }
  }

  private sleep(ms: number): Promise<void> {
    return new Promise<void>((resolve) => {
      const timer = setTimeout(done, ms);
      function done() {
        clearTimeout(timer);
        resolve();
      }
      this.endSleep = done;
    }).finally(() => {
      this.endSleep = null;
    });
  }
}

export interface ChangeStreamPlatform {
  hasNativeSession(): boolean;
  sessionFetch: FetchFunction;
  EventSource?: new (url: string, init: { withCredentials: boolean }) => ChangeStream;
}

/**
 * The stream at `url`: over the session-aware fetch with a native session, else the platform's
 * client with credentials, else none.
 */
export function openChangeStream(url: string, platform: ChangeStreamPlatform): ChangeStream | null {
  if (platform.hasNativeSession()) return new FetchEventSource(url, platform.sessionFetch);
  if (platform.EventSource !== undefined) return new platform.EventSource(url, { withCredentials: true });
  return null;
}

/** Whether a stream is open or will reopen by itself. */
export function isStreamOpen(stream: ChangeStream | null): boolean {
  return stream !== null && stream.readyState !== STREAM_CLOSED;
}
