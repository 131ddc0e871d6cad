/** For the page's tests: a keys model that records what the page asks of it, and the context around it. */
import { vi } from 'vitest';
import { reactive } from 'vue';
import type { ApiKeyRecord, ApiKeys, ApiKeysState, NewApiKey } from '../apiKeys';
import type { ApiKeysPageContext } from '../apiKeysPage';
import { keyRecord as record } from './keyRecord';

export const BASE = 'https://api.test';
export const FULL_KEY = 'cvq_' + 'a'.repeat(64);

export interface Model extends ApiKeys {
  created: NewApiKey[];
  probed: string[];
  revoked: string[];
}

export function model(keys: ApiKeyRecord[] = []): Model {
  const state = reactive<ApiKeysState>({ keys, loading: false, loaded: false, error: null });
  const created: NewApiKey[] = [];
  const probed: string[] = [];
  const revoked: string[] = [];
  return {
    state,
    created,
    probed,
    revoked,
    load: vi.fn(async () => {
      state.loaded = true;
    }),
    create: vi.fn(async (key: NewApiKey) => {
      created.push(key);
      if (key.name === 'fail') {
        state.error = 'key_limit';
        return undefined;
      }
      state.keys.unshift(record('new', { name: key.name, keyPrefix: FULL_KEY.slice(0, 12) }));
      return FULL_KEY;
    }),
    probe: vi.fn(async (key: string) => {
      probed.push(key);
      return key === FULL_KEY ? { ok: true, workspaceName: 'Home' } : { ok: false };
    }),
    revoke: vi.fn(async (id: string) => {
      revoked.push(id);
      return true;
    }),
  };
}

export const WORKSPACES = [
  { id: 'ws1', name: 'Home', kind: 'personal' as const, role: 'owner' as const },
  { id: 'ws2', name: 'Studio', kind: 'company' as const, role: 'member' as const },
];

/** The page's context over the model, with one workspace unless told, and a clipboard to spy on. */
export function pageContext(
  keys: Model,
  options: Partial<ApiKeysPageContext> & { workspaces?: typeof WORKSPACES } = {},
) {
  const workspaces = options.workspaces ?? WORKSPACES.slice(0, 1);
  const copy = vi.fn(async (_text: string) => {});
  const context: Partial<ApiKeysPageContext> = {
    keys,
    session: {
      state: reactive({
        status: 'authenticated' as const,
        workspaces,
        activeWorkspace: workspaces[workspaces.length - 1] ?? null,
      }),
    },
    apiBase: BASE,
    productionApiBase: BASE,
    copy,
    ...options,
  };
  return { context, copy };
}
