import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  FetchEventSource,
  openChangeStream,
  STREAM_BUFFER_LIMIT,
  STREAM_IDLE_TIMEOUT_MS,
  type ChangeStream,
} from './changeStream';

const encoder = new TextEncoder();

/** One scripted connection: the pieces it sends, then whether it ends or stays open. */
interface Connection {
  status?: number;
  pieces?: string[];
  stayOpen?: boolean;
}

function scriptedFetch(connections: Connection[]) {
  const requests: RequestInit[] = [];
  const request = vi.fn(async (_url: RequestInfo | URL, init?: RequestInit) => {
    requests.push(init ?? {});
    const next = connections.shift() ?? { status: 503 };
    if ((next.status ?? 200) !== 200) return new Response('', { status: next.status });
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (const piece of next.pieces ?? []) controller.enqueue(encoder.encode(piece));
        if (!next.stayOpen) controller.close();
        init?.signal?.addEventListener('abort', () =>
          controller.error(new DOMException('aborted', 'AbortError')),
        );
      },
    });
    return new Response(body, { status: 200 });
  });
  return { request, requests };
}

const sources: ChangeStream[] = [];
afterEach(() => {
  for (const source of sources.splice(0)) source.close();
  vi.useRealTimers();
});

function open(connections: Connection[], names = ['message', 'changed']) {
  const fetch = scriptedFetch(connections);
  const source = new FetchEventSource('https://api.example.test/v1/sync/stream', fetch.request);
  sources.push(source);
  const heard: string[] = [];
  for (const name of names) source.addEventListener(name, () => heard.push(name));
  return { source, heard, ...fetch };
}

describe('FetchEventSource frames', () => {
  it.each<[string, string[], string[]]>([
    ['CRLF line ends', ['event: changed\r\ndata: {}\r\n\r\n'], ['changed']],
    ['a frame without a data line', ['event: changed\n\n', 'data: x\n\n'], ['message']],
    ['a named event', ['event:changed\ndata: 1\n\n'], ['changed']],
    ['comments only', [': keep-alive\n\n', ':\n\n'], []],
    ['spaces after the colon', ['event:    changed   \ndata:\n\n'], ['changed']],
    ['two frames in one piece', ['data: a\n\nevent: changed\ndata: b\n\n'], ['message', 'changed']],
    ['one frame over three pieces', ['event: cha', 'nged\nda', 'ta: 1\n\n'], ['changed']],
    ['an unheard name', ['event: other\ndata: 1\n\n'], []],
  ])('%s', async (_name, pieces, expected) => {
    const { heard, request } = open([{ pieces, stayOpen: true }]);
    await vi.waitFor(() => expect(request).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(heard).toEqual(expected));
    expect(request.mock.calls[0]![1]?.headers).toEqual({ Accept: 'text/event-stream' });
  });
});

describe('FetchEventSource reconnection', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  });

  /** The times of each request, in fake milliseconds after the start. */
  async function requestTimes(request: ReturnType<typeof vi.fn>, untilMs: number): Promise<number[]> {
    const times: number[] = [];
    let seen = 0;
    for (let t = 0; t <= untilMs; t += 250) {
      await vi.advanceTimersByTimeAsync(t === 0 ? 0 : 250);
      while (request.mock.calls.length > seen) {
        seen += 1;
        times.push(t);
      }
    }
    return times;
  }

  it('waits 1, 2, 4, 8, 16, 30, 30 s while refused', async () => {
    const { request } = open([]);
    const times = await requestTimes(request, 92_000);
    const waits = times.slice(1).map((time, index) => time - times[index]!);
    expect(waits).toEqual([1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000]);
  });

  it('tells "open" for each connection the service answers, not for a refused one', async () => {
    const { request, heard } = open(
      [{ pieces: ['data: 1\n\n'] }, { status: 503 }, { pieces: ['data: 2\n\n'], stayOpen: true }],
      ['open', 'message'],
    );
    const times = await requestTimes(request, 4_000);
    expect(times).toEqual([0, 1_000, 3_000]);
    expect(heard).toEqual(['open', 'message', 'open', 'message']);
  });

  it('goes back to 1 s after a piece arrived', async () => {
    const { request, heard } = open([
      { status: 503 },
      { status: 503 },
      { pieces: ['data: 1\n\n'] },
      { status: 503 },
    ]);
    const times = await requestTimes(request, 8_000);
    expect(times.slice(0, 5)).toEqual([0, 1_000, 3_000, 4_000, 6_000]);
    expect(heard).toEqual(['message']);
  });

  it('drops a connection whose buffer passes the limit and reconnects after the wait', async () => {
    const big = 'data: ' + 'x'.repeat(STREAM_BUFFER_LIMIT - 'data: '.length + 1);
    const { request, heard } = open([
      { pieces: [big], stayOpen: true },
      { pieces: ['data: ok\n\n'], stayOpen: true },
    ]);
    const times = await requestTimes(request, 2_000);
    expect(times).toEqual([0, 1_000]);
    expect(heard).toEqual(['message']);
  });

  it('keeps a buffer of exactly the limit', async () => {
    const exact = 'data: ' + 'x'.repeat(STREAM_BUFFER_LIMIT - 'data: '.length - 2) + '\n\n';
    const { request, heard } = open([{ pieces: [exact], stayOpen: true }]);
    await requestTimes(request, 2_000);
    expect(request).toHaveBeenCalledTimes(1);
    expect(heard).toEqual(['message']);
  });

  it('counts a silent connection as ended', async () => {
    const { request } = open([{ pieces: [': hello\n\n'], stayOpen: true }, { stayOpen: true }]);
    await vi.advanceTimersByTimeAsync(STREAM_IDLE_TIMEOUT_MS - 1);
    expect(request).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1 + 1_000);
    expect(request).toHaveBeenCalledTimes(2);
  });

  it('a close during the sleep ends it at once and calls no listener', async () => {
    const { source, request, heard } = open([{ pieces: ['data: 1\n\n'] }, { pieces: ['data: 2\n\n'] }]);
    await vi.advanceTimersByTimeAsync(10);
    expect(heard).toEqual(['message']);
    source.close();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(request).toHaveBeenCalledTimes(1);
    expect(heard).toEqual(['message']);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a close while reading cancels the request', async () => {
    const { source, requests } = open([{ stayOpen: true }]);
    await vi.advanceTimersByTimeAsync(10);
    source.close();
    expect(requests[0]!.signal?.aborted).toBe(true);
  });
});

describe('openChangeStream', () => {
  class PlatformSource {
    readyState = 0;
    constructor(
      readonly url: string,
      readonly init: { withCredentials: boolean },
    ) {}
    addEventListener() {}
    close() {}
  }

  it.each([
    ['a native session reads through the session fetch', true, PlatformSource, FetchEventSource],
    ['a browser uses its own client with credentials', false, PlatformSource, PlatformSource],
  ])('%s', (_name, native, EventSource, expected) => {
    const sessionFetch = vi.fn(() => new Promise<Response>(() => undefined));
    const stream = openChangeStream('https://api.example.test/v1/sync/stream', {
      hasNativeSession: () => native,
      sessionFetch,
      EventSource,
    });
    sources.push(stream!);
    expect(stream).toBeInstanceOf(expected);
    if (stream instanceof PlatformSource) expect(stream.init).toEqual({ withCredentials: true });
    else expect(sessionFetch).toHaveBeenCalledTimes(1);
  });

  it('answers none where neither exists', () => {
    expect(openChangeStream('u', { hasNativeSession: () => false, sessionFetch: vi.fn() })).toBeNull();
  });
});
