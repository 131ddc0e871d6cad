/**
 * Personal API keys of the signed-in user, as the account service makes, lists, tests and revokes
 * them, and the texts an assistant is set up with. The service shows a new key only in the answer
 * to its creation: the model hands it to the caller and never keeps it.
 */
import { reactive } from 'vue';
import { apiBase as pageApiBase, buildSettings, useSession, type FetchFunction, type Session } from '@sync';

/** Every key the service issues begins with this. */
export const API_KEY_PREFIX = 'cvq_';
/** The placeholder that stands for a key in the test field and the snippet. */
export const KEY_PLACEHOLDER = `${API_KEY_PREFIX}…`;

export const READ_SCOPE = 'quoma.tasks.read';
export const WRITE_SCOPE = 'quoma.tasks.write';
export const READ_SCOPES: readonly string[] = [READ_SCOPE];
export const WRITE_SCOPES: readonly string[] = [READ_SCOPE, WRITE_SCOPE];

export interface ApiKeyRecord {
  id: string;
  name: string;
  keyPrefix: string;
  scopes: string[];
  workspaceId: string;
  createdAt: string;
  lastUsedAt: string | null;
  expiresAt: string | null;
}

export interface ApiKeysState {
  keys: ApiKeyRecord[];
  loading: boolean;
  loaded: boolean;
  error: string | null;
}

export interface NewApiKey {
  name: string;
  workspaceId: string | null;
  scopes: readonly string[];
  expiresInDays: number | null;
}

export interface ProbeResult {
  ok: boolean;
  workspaceName?: string;
}

export interface ApiKeys {
  readonly state: ApiKeysState;
  load(): Promise<void>;
  /** The full key of a new record, or nothing when the creation failed. */
  create(key: NewApiKey): Promise<string | undefined>;
  revoke(id: string): Promise<boolean>;
  probe(key: string): Promise<ProbeResult>;
}

/** What the model needs of the session. */
export type ApiKeysSession = Pick<Session, 'state' | 'getCsrfToken' | 'getCsrfHeader'> & {
  sessionFetch: FetchFunction;
};

export function writesTasks(record: Pick<ApiKeyRecord, 'scopes'>): boolean {
  return record.scopes.includes(WRITE_SCOPE);
}

/** Whether the key has an expiry that has passed. */
export function isExpired(record: Pick<ApiKeyRecord, 'expiresAt'>, now: Date = new Date()): boolean {
  if (record.expiresAt === null) return false;
  const at = Date.parse(record.expiresAt);
  return !Number.isNaN(at) && at < now.getTime();
}

/** The tool endpoint under the API base; none without one. */
export function mcpEndpoint(apiBase: string): string | null {
  return apiBase === '' ? null : `${apiBase}/mcp`;
}

/** The configuration a desktop assistant starts the connection program with. */
export function desktopSnippet(apiBase: string, productionApiBase: string): string {
  const env: Record<string, string> = { CORVANE_API_KEY: KEY_PLACEHOLDER };
  if (apiBase !== '' && apiBase !== productionApiBase) env.CORVANE_URL = apiBase;
  const config = { mcpServers: { corvane: { command: 'npx', args: ['-y', '@corvane/mcp'], env } } };
  return JSON.stringify(config, null, 2);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isKeyRecord(value: unknown): value is ApiKeyRecord {
  return (
    isRecord(value) &&
    typeof value.id === 'string' &&
    typeof value.name === 'string' &&
    typeof value.keyPrefix === 'string' &&
    Array.isArray(value.scopes)
  );
}

async function answerOf(response: Response): Promise<Record<string, unknown> | null> {
  try {
    const body: unknown = await response.json();
    return isRecord(body) ? body : null;
  } catch {
    return null;
  }
}

export function createApiKeys(session: ApiKeysSession, apiBase: string): ApiKeys {
  const state = reactive<ApiKeysState>({ keys: [], loading: false, loaded: false, error: null });
  const works = () => apiBase !== '' && session.state.status === 'authenticated';

  function request(path: string, init: RequestInit & { json?: unknown; write?: boolean } = {}) {
    const headers: Record<string, string> = { Accept: 'application/json' };
    if (init.json !== undefined) headers['Content-Type'] = 'application/json';
    const token = session.getCsrfToken();
    if (init.write === true && token !== null && token !== '') headers[session.getCsrfHeader()] = token;
    return session.sessionFetch(`${apiBase}${path}`, {
      method: init.method ?? 'GET',
      credentials: 'include',
      headers,
      ...(init.json !== undefined && { body: JSON.stringify(init.json) }),
    });
  }

  async function load(): Promise<void> {
    if (!works()) {
      state.keys = [];
      state.loaded = true;
      return;
    }
    state.loading = true;
    try {
      const response = await request('/auth/api-keys');
      const answer = response.ok ? await answerOf(response) : null;
      if (answer !== null) {
        state.keys = Array.isArray(answer.keys) ? answer.keys.filter(isKeyRecord) : [];
        state.error = null;
      }
    } catch {
      // A failed list leaves the previous one; nothing is reported.
    } finally {
      state.loading = false;
      state.loaded = true;
    }
  }

  async function create(key: NewApiKey): Promise<string | undefined> {
    if (!works()) {
      state.error = 'not-authenticated';
      return undefined;
    }
    const body = {
      name: key.name,
      ...(key.workspaceId !== null && { workspaceId: key.workspaceId }),
      scopes: [...key.scopes],
      expiresInDays: key.expiresInDays,
    };
    try {
      const response = await request('/auth/api-keys', { method: 'POST', json: body, write: true });
      const answer = await answerOf(response);
      if (!response.ok || answer === null || !isKeyRecord(answer.record) || typeof answer.key !== 'string') {
        state.error = typeof answer?.error === 'string' ? answer.error : `HTTP ${response.status}`;
        return undefined;
      }
      const record = answer.record;
      state.keys = [record, ...state.keys.filter((other) => other.id !== record.id)];
      state.error = null;
      return answer.key;
    } catch (error) {
      state.error = error instanceof Error && error.message !== '' ? error.message : 'request failed';
      return undefined;
    }
  }

  async function probe(key: string): Promise<ProbeResult> {
    const trimmed = key.trim();
    if (trimmed === '' || !works()) return { ok: false };
    try {
      const response = await request('/auth/api-keys/test', { method: 'POST', json: { key: trimmed } });
      const answer = response.ok ? await answerOf(response) : null;
      if (answer === null || answer.ok !== true) return { ok: false };
      return typeof answer.workspaceName === 'string' && answer.workspaceName !== ''
        ? { ok: true, workspaceName: answer.workspaceName }
        : { ok: true };
    } catch {
      return { ok: false };
    }
  }

  async function revoke(id: string): Promise<boolean> {
    if (!works()) return false;
    const index = state.keys.findIndex((record) => record.id === id);
    const removed = index >= 0 ? state.keys[index] : undefined;
    if (removed !== undefined) state.keys.splice(index, 1);
    let ok = false;
    try {
      const response = await request(`/auth/api-keys/${encodeURIComponent(id)}`, {
        method: 'DELETE',
        write: true,
      });
      ok = response.ok;
    } catch {
      ok = false;
    }
    if (!ok && removed !== undefined && !state.keys.some((record) => record.id === id)) {
      state.keys.splice(Math.min(index, state.keys.length), 0, removed);
    }
    return ok;
  }

  return { state, load, create, revoke, probe };
}

let pageKeys: ApiKeys | null = null;

/** The page's keys: one model shared by every mount of the integrations page. */
export function useApiKeys(): ApiKeys {
  pageKeys ??= createApiKeys(useSession(), pageApiBase);
  return pageKeys;
}

/** The edition's production API origin, which the snippet leaves out. */
export const productionApiBase = buildSettings.productionApiBase;
