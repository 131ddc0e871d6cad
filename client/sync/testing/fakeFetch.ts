/** A fetch that records what it is asked and answers from a script, for unit tests. */
import type { FetchFunction } from '../session/nativeSession';

export interface RecordedRequest {
  url: string;
  method: string;
  headers: Headers;
  body: BodyInit | null | undefined;
  init: RequestInit | undefined;
}

export type Answer = Response | Error | ((request: RecordedRequest) => Response | Error | Promise<Response>);

export interface FakeFetch {
  fetch: FetchFunction;
  requests: RecordedRequest[];
  /** Answers for the next requests in order; afterwards `fallback` answers. */
  answer(...answers: Answer[]): void;
  fallback: Answer;
}

export function json(body: unknown, status = 200, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json', ...headers },
  });
}

export function createFakeFetch(fallback: Answer = () => json({})): FakeFetch {
  const queue: Answer[] = [];
  const fake: FakeFetch = {
    requests: [],
    fallback,
    answer: (...answers) => queue.push(...answers),
    fetch: async (input, init) => {
      const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      const request: RecordedRequest = {
        url,
        method: init?.method ?? 'GET',
        headers: new Headers(init?.headers),
        body: init?.body,
        init,
      };
      fake.requests.push(request);
      const next = queue.shift() ?? fake.fallback;
      if (next instanceof Error) throw next;
      if (next instanceof Response) return next;
      const made = await next(request);
      if (made instanceof Error) throw made;
      return made;
    },
  };
  return fake;
}
