/** What the sync and file URL clients share: base, fetch, CSRF, scope and time-outs. */
import type { FetchFunction } from '../session/nativeSession';
import { plainFetch } from '../session/nativeSession';
import { withoutTrailingSlashes } from '../config';
import { timeoutSignal } from './timeoutSignal';

/** Push, pull and file URL requests give up after this long, as a network failure. */
export const TRANSFER_TIMEOUT_MS = 60_000;
export const DEFAULT_CSRF_HEADER = 'x-csrf-token';

export interface HttpClientOptions {
  baseUrl: string;
  fetch?: FetchFunction;
  csrfHeader?: string;
  getCsrfToken?: () => string | null;
  scopeId?: string | null;
  /** How long one request may take; a test shortens it. */
  timeoutMs?: number;
}

export class HttpClientBase {
  protected readonly base: string;
  protected readonly send: FetchFunction;
  private readonly csrfHeader: string;
  private readonly getCsrfToken: () => string | null;
  private readonly scopeId: string | null;
  private readonly timeoutMs: number;

  constructor(options: HttpClientOptions) {
    this.base = withoutTrailingSlashes(options.baseUrl);
    this.send = options.fetch ?? plainFetch;
    this.csrfHeader = options.csrfHeader ?? DEFAULT_CSRF_HEADER;
    this.getCsrfToken = options.getCsrfToken ?? (() => null);
    this.scopeId = options.scopeId ?? null;
    this.timeoutMs = options.timeoutMs ?? TRANSFER_TIMEOUT_MS;
  }

  /** The "x-scope" header, or nothing for no scope. */
  scopeHeaders(): Record<string, string> {
    return this.scopeId === null || this.scopeId === '' ? {} : { 'x-scope': this.scopeId };
  }

  protected read(path: string): Promise<Response> {
    return this.send(this.base + path, {
      method: 'GET',
      credentials: 'include',
      headers: this.scopeHeaders(),
      signal: timeoutSignal(this.timeoutMs),
    });
  }

  /** A JSON POST with the scope and, when one exists, the CSRF token read now. */
  protected write(path: string, body: string): Promise<Response> {
    const headers: Record<string, string> = { 'Content-Type': 'application/json', ...this.scopeHeaders() };
    const token = this.getCsrfToken();
    if (token !== null && token !== '') headers[this.csrfHeader] = token;
    return this.send(this.base + path, {
      method: 'POST',
      credentials: 'include',
      headers,
      body,
      signal: timeoutSignal(this.timeoutMs),
    });
  }
}
