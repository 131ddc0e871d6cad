/**
 * An in-memory object store behind pre-signed URLs: PUT stores the bytes
 * under the URL without its query, GET answers them. Serves the fake host's
 * transfers and, through `fetch`, code that uses the page's own fetch.
 */

export interface StoredObject {
  bytes: Uint8Array;
  mime: string;
}

export interface ObjectStoreAnswer {
  status: number;
  bytes?: Uint8Array;
}

export interface FakeObjectStore {
  readonly objects: Map<string, StoredObject>;
  readonly requests: Array<{ method: 'GET' | 'PUT'; url: string }>;
  put(url: string, bytes: Uint8Array, mime: string): ObjectStoreAnswer;
  get(url: string): ObjectStoreAnswer;
  /** The next request answers this status without touching the store. */
  failNext(status: number): void;
  /** A fetch over the store, for code that transfers with the page's fetch. */
  fetch(input: string | URL | Request, init?: RequestInit): Promise<Response>;
}

function objectKey(url: string): string {
  const parsed = new URL(url);
  return `${parsed.origin}${parsed.pathname}`;
}

export function createFakeObjectStore(): FakeObjectStore {
  const objects = new Map<string, StoredObject>();
  const requests: FakeObjectStore['requests'] = [];
  const failures: number[] = [];

  const store: FakeObjectStore = {
    objects,
    requests,
    put(url, bytes, mime) {
      requests.push({ method: 'PUT', url });
      const failure = failures.shift();
      if (failure !== undefined) return { status: failure };
      objects.set(objectKey(url), { bytes: bytes.slice(), mime });
      return { status: 200 };
    },
    get(url) {
      requests.push({ method: 'GET', url });
      const failure = failures.shift();
      if (failure !== undefined) return { status: failure };
      const found = objects.get(objectKey(url));
      return found ? { status: 200, bytes: found.bytes.slice() } : { status: 404 };
    },
    failNext(status) {
      failures.push(status);
    },
    async fetch(input, init) {
      const request = new Request(input, init);
      if (request.method === 'PUT') {
        const bytes = new Uint8Array(await request.arrayBuffer());
        const answer = store.put(request.url, bytes, request.headers.get('content-type') ?? '');
        return new Response(null, { status: answer.status });
      }
      const answer = store.get(request.url);
      return new Response(answer.bytes ? (answer.bytes as BlobPart) : null, { status: answer.status });
    },
  };
  return store;
}
