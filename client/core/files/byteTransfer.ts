/**
 * Moving bytes to and from a pre-signed address over HTTP: a PUT that reports upload progress
 * (XMLHttpRequest), a plain fetch PUT, and a GET read as a stream for download progress.
 */

export type FetchFunction = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
/** Bytes moved so far and the whole, in bytes; the whole is 0 when unknown. */
export type ProgressListener = (loaded: number, total: number) => void;
/** Makes the request object of a PUT with progress. */
export type ProgressRequestFactory = () => XMLHttpRequest;
/** Whose bytes move, as the failure messages name it. */
export type TransferSubject = 'attachment' | 'asset';

function isSuccess(status: number): boolean {
  return status >= 200 && status <= 299;
}

/** The page's own fetch, read at each call so that a page that replaces it is heard. */
export const pageFetch: FetchFunction = (input, init) => globalThis.fetch(input, init);

/** The page's request object with upload progress, or undefined where there is none. */
export function pageProgressRequest(): ProgressRequestFactory | undefined {
  return typeof XMLHttpRequest === 'function' ? () => new XMLHttpRequest() : undefined;
}

export interface ProgressPutOptions {
  onProgress: ProgressListener;
  createRequest: ProgressRequestFactory;
  signal?: AbortSignal;
}

/** PUTs the bytes with their Content-Type, reporting each progress event whose length is known. */
export function putWithProgress(
  url: string,
  bytes: Blob,
  mime: string,
  options: ProgressPutOptions,
): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = options.createRequest();
    const abort = () => request.abort();
    const done = () => options.signal?.removeEventListener('abort', abort);
    request.open('PUT', url);
    request.setRequestHeader('Content-Type', mime);
    request.upload.onprogress = (event) => {
      if (event.lengthComputable) options.onProgress(event.loaded, event.total);
    };
    request.onload = () => {
      done();
      if (isSuccess(request.status)) resolve();
      else reject(new Error(`attachment upload failed: ${request.status}`));
    };
    request.onerror = () => {
      done();
      reject(new Error('attachment upload failed: network error'));
    };
    request.onabort = () => {
      done();
      reject(new Error('attachment upload aborted'));
    };
    if (options.signal?.aborted) {
      request.onabort(new ProgressEvent('abort'));
      return;
    }
    options.signal?.addEventListener('abort', abort, { once: true });
    request.send(bytes);
  });
}

/** PUTs the bytes with their Content-Type through fetch. */
export async function fetchPut(
  fetchBytes: FetchFunction,
  url: string,
  bytes: Blob,
  mime: string,
  subject: TransferSubject,
): Promise<void> {
  const response = await fetchBytes(url, { method: 'PUT', body: bytes, headers: { 'Content-Type': mime } });
  if (!isSuccess(response.status)) throw new Error(`${subject} upload failed: ${response.status}`);
}

function announcedLength(response: Response): number {
  const length = Number.parseInt(response.headers.get('content-length') ?? '', 10);
  return Number.isFinite(length) && length >= 0 ? length : 0;
}

/** The body chunk by chunk, reporting the bytes received against Content-Length; untyped. */
async function readStreamed(response: Response, onProgress: ProgressListener): Promise<Blob> {
  const body = response.body;
  if (body === null) return new Blob([await response.arrayBuffer()]);
  const total = announcedLength(response);
  const chunks: Uint8Array[] = [];
  let received = 0;
  const reader = body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    received += value.byteLength;
    onProgress(received, total);
  }
  return new Blob(chunks as BlobPart[]);
}

/**
 * GETs the bytes. With a progress listener the body is read as a stream and carries no media
 * type; without one it is read whole with the response's type.
 */
export async function fetchBytes(
  fetchBytesWith: FetchFunction,
  url: string,
  subject: TransferSubject,
  onProgress?: ProgressListener,
): Promise<Blob> {
  const response = await fetchBytesWith(url);
  if (!isSuccess(response.status)) {
    await response.body?.cancel().catch(() => undefined);
    throw new Error(`${subject} download failed: ${response.status}`);
  }
  return onProgress === undefined ? response.blob() : readStreamed(response, onProgress);
}

/** The host's transfers, where the platform has them. */
export interface NativeTransferFunctions {
  download?: (url: string) => Promise<Uint8Array>;
  upload?: (url: string, bytes: Uint8Array, mime: string) => Promise<void>;
}

export interface ByteRoutes extends NativeTransferFunctions {
  fetch: FetchFunction;
  createRequest?: ProgressRequestFactory;
}

export interface SendOptions {
  onProgress?: ProgressListener;
  signal?: AbortSignal;
}

/**
 * Sends the bytes to the address by the first route at hand: the host's upload (progress once,
 * when it has finished), a PUT with progress when someone listens, else fetch.
 */
export async function sendBytes(
  routes: ByteRoutes,
  url: string,
  bytes: Blob,
  mime: string,
  subject: TransferSubject,
  options: SendOptions = {},
): Promise<void> {
  const { onProgress } = options;
  if (routes.upload !== undefined) {
    await routes.upload(url, new Uint8Array(await bytes.arrayBuffer()), mime);
    onProgress?.(bytes.size, bytes.size);
    return;
  }
  if (onProgress !== undefined && routes.createRequest !== undefined) {
    await putWithProgress(url, bytes, mime, {
      onProgress,
      createRequest: routes.createRequest,
      signal: options.signal,
    });
    return;
  }
  await fetchPut(routes.fetch, url, bytes, mime, subject);
}

/**
 * Fetches the bytes of the address: through the host typed with `mime` (progress once), else
 * through fetch.
 */
export async function receiveBytes(
  routes: ByteRoutes,
  url: string,
  mime: string,
  subject: TransferSubject,
  onProgress?: ProgressListener,
): Promise<Blob> {
  if (routes.download !== undefined) {
    const bytes = new Blob([(await routes.download(url)) as BlobPart], { type: mime });
    onProgress?.(bytes.size, bytes.size);
    return bytes;
  }
  return fetchBytes(routes.fetch, url, subject, onProgress);
}
