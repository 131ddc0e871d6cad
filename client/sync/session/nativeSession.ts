/**
 * The desktop's session token: kept in the system's credential store, restored at start-up and
 * put on every request to the API base. Browser builds never make a holder.
 */
import { deviceStorage, type PlatformAdapter, type SecureStoreApi } from '@core';
import { buildSettings } from '../config';

export type FetchFunction = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;

export interface NativeSessionCredential {
  token: string;
  expiresAt: string;
}

/** The prefix agreed with the account service, then 64 lower-case hexadecimal digits. */
export const NATIVE_TOKEN_PREFIX = 'qms1_';
const TOKEN_FORM = /^qms1_[0-9a-f]{64}$/;
const DATE_TIME_FORM = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})$/i;
export const NATIVE_AUTH_SCHEME = 'QuomaSession';
export const INSTALLATION_FLAG_PREFIX = 'corvane.native-installation:';
const STORE_KEY_PREFIX = 'session-v1:';

export const NATIVE_HTTPS_REQUIRED = 'Native API requires HTTPS';
export const NATIVE_ENDPOINT_INVALID = 'Invalid native API endpoint';
export const NATIVE_SESSION_INVALID = 'Invalid native session';
export const NATIVE_STORE_UNAVAILABLE = 'Protected session storage is unavailable';
export const NATIVE_NOT_INITIALIZED = 'Native session is not initialized';

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);

export function isLoopbackHost(hostname: string): boolean {
  return LOOPBACK_HOSTS.has(hostname.toLowerCase());
}

/** The platform's plain fetch, looked up at call time. */
export const plainFetch: FetchFunction = (input, init) => globalThis.fetch(input, init);

export function authorizationFor(token: string): string {
  return `${NATIVE_AUTH_SCHEME} ${token}`;
}

function parseApiBase(apiBase: string): URL {
  let base: URL;
  try {
    base = new URL(apiBase);
  } catch {
    throw new Error(NATIVE_ENDPOINT_INVALID);
  }
  const secure = base.protocol === 'https:' || (base.protocol === 'http:' && isLoopbackHost(base.hostname));
  if (!secure) throw new Error(NATIVE_HTTPS_REQUIRED);
  if (base.username !== '' || base.password !== '' || base.href.includes('?') || base.href.includes('#')) {
    throw new Error(NATIVE_ENDPOINT_INVALID);
  }
  return base;
}

function targetOf(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

export interface NativeSessionOptions {
  now?: () => number;
}

export class NativeSession {
  private credential: NativeSessionCredential | null = null;
  private writes: Promise<unknown> = Promise.resolve();
  private readonly base: URL;
  /** The base's path without trailing slashes; empty for a base without a path. */
  private readonly basePath: string;
  readonly key: string;
  private readonly now: () => number;

  constructor(
    private readonly vault: SecureStoreApi,
    apiBase: string,
    private readonly request: FetchFunction = plainFetch,
    options: NativeSessionOptions = {},
  ) {
    this.base = parseApiBase(apiBase);
    this.basePath = this.base.pathname.replace(/\/+$/, '');
    this.key = STORE_KEY_PREFIX + this.base.origin + (this.basePath === '' ? '/' : this.basePath);
    this.now = options.now ?? Date.now;
  }

  get origin(): string {
    return this.base.origin;
  }

  /** The token in use, or null. */
  token(): string | null {
    return this.credential?.token ?? null;
  }

  validate(record: unknown): NativeSessionCredential {
    if (typeof record !== 'object' || record === null) throw new Error(NATIVE_SESSION_INVALID);
    const { token, expiresAt } = record as Record<string, unknown>;
    if (typeof token !== 'string' || !TOKEN_FORM.test(token)) throw new Error(NATIVE_SESSION_INVALID);
    if (
      typeof expiresAt !== 'string' ||
      !DATE_TIME_FORM.test(expiresAt) ||
      Number.isNaN(Date.parse(expiresAt))
    ) {
      throw new Error(NATIVE_SESSION_INVALID);
    }
    return { token, expiresAt };
  }

  async restore(): Promise<void> {
    const text = await this.chain(() => this.vault.get(this.key));
    if (text === null) return;
    let record: NativeSessionCredential;
    try {
      record = this.validate(JSON.parse(text));
    } catch {
      await this.clear();
      return;
    }
    if (Date.parse(record.expiresAt) <= this.now()) {
      await this.clear();
      return;
    }
    this.credential = record;
  }

  async remember(record: unknown): Promise<void> {
    const credential = this.validate(record);
    await this.chain(async () => {
      await this.vault.set(
        this.key,
        JSON.stringify({ token: credential.token, expiresAt: credential.expiresAt }),
      );
      this.credential = credential;
    });
  }

  async clear(): Promise<void> {
    this.credential = null;
    await this.chain(async () => {
      this.credential = null;
      await this.vault.remove(this.key);
    });
  }

  /** Whether the address lies under the API base (origin and path prefix). */
  belongsToApi(address: string): boolean {
    let target: URL;
    try {
      target = new URL(address, this.base);
    } catch {
      return false;
    }
    if (target.origin !== this.base.origin) return false;
    if (this.basePath === '') return true;
    return target.pathname === this.basePath || target.pathname.startsWith(this.basePath + '/');
  }

  readonly fetch: FetchFunction = (input, init) => {
    const address = targetOf(input);
    if (!this.belongsToApi(address)) return this.request(input, init);
    const headers = new Headers(input instanceof Request ? input.headers : undefined);
    new Headers(init?.headers).forEach((value, name) => headers.set(name, value));
    const token = this.token();
    if (token !== null && !headers.has('authorization'))
      headers.set('authorization', authorizationFor(token));
    const target = input instanceof Request ? input : new URL(address, this.base).href;
    return this.request(target, { ...init, headers, credentials: 'omit', redirect: 'error' });
  };

  /** Runs the store operation after the earlier ones have ended, however they ended. */
  private chain<T>(operation: () => Promise<T>): Promise<T> {
    const run = this.writes.then(operation, operation);
    this.writes = run.catch(() => undefined);
    return run;
  }
}

export interface NativeSessionsOptions {
  apiBase: string;
  /** The page's local storage for the installation flag; default the device's. */
  storage?: Storage | null;
  request?: FetchFunction;
  now?: () => number;
}

export interface NativeSessions {
  initNativeSession(platform: PlatformAdapter): Promise<void>;
  hasNativeSession(): boolean;
  rememberNativeSession(record: unknown): Promise<void>;
  clearNativeSession(): Promise<void>;
  /** The holder's fetch once there is one, else the plain fetch. */
  nativeFetch: FetchFunction;
  holder(): NativeSession | null;
}

/** The module operations around one page's holder. */
export function createNativeSessions(options: NativeSessionsOptions): NativeSessions {
  const request = options.request ?? plainFetch;
  let holder: NativeSession | null = null;

  return {
    async initNativeSession(platform) {
      if (options.apiBase === '' || platform.info.kind === 'browser') return;
      if (!platform.capabilities.secureStore) throw new Error(NATIVE_STORE_UNAVAILABLE);
      const made = new NativeSession(platform.secureStore, options.apiBase, request, { now: options.now });
      const storage = options.storage === undefined ? deviceStorage() : options.storage;
      if (storage === null) throw new Error('Local storage is unavailable');
      const flag = INSTALLATION_FLAG_PREFIX + made.origin;
      if (storage.getItem(flag) === null) {
        await made.clear();
        storage.setItem(flag, '1');
      }
      await made.restore();
      holder = made;
    },
    hasNativeSession: () => holder !== null,
    async rememberNativeSession(record) {
      if (holder === null) throw new Error(NATIVE_NOT_INITIALIZED);
      await holder.remember(record);
    },
    async clearNativeSession() {
      await holder?.clear();
    },
    nativeFetch: (input, init) => (holder === null ? request(input, init) : holder.fetch(input, init)),
    holder: () => holder,
  };
}

const page = createNativeSessions({ apiBase: buildSettings.apiBase });

/** The page's one holder and its operations. */
export const nativeSessionsOfPage: NativeSessions = page;

export const initNativeSession = page.initNativeSession;
export const hasNativeSession = page.hasNativeSession;
export const rememberNativeSession = page.rememberNativeSession;
export const clearNativeSession = page.clearNativeSession;
export const nativeFetch = page.nativeFetch;
