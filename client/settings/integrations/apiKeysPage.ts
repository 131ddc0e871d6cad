/**
 * What the integrations page reads from outside, replaceable in tests: the keys model, the
 * session's workspaces, the API bases and the clipboard.
 */
import type { InjectionKey } from 'vue';
import { copyToClipboard } from '@editing';
import { apiBase, useSession, type SessionState } from '@sync';
import { productionApiBase, useApiKeys, type ApiKeys } from './apiKeys';

export interface ApiKeysPageContext {
  keys: ApiKeys;
  session: { readonly state: Pick<SessionState, 'status' | 'workspaces' | 'activeWorkspace'> };
  apiBase: string;
  productionApiBase: string;
  copy: (text: string) => Promise<void>;
}

export const API_KEYS_PAGE: InjectionKey<Partial<ApiKeysPageContext>> = Symbol('api-keys-page');

/** The page's own context, with what a test gave in place of its parts. */
export function apiKeysPageContext(given: Partial<ApiKeysPageContext> = {}): ApiKeysPageContext {
  return {
    keys: given.keys ?? useApiKeys(),
    session: given.session ?? useSession(),
    apiBase: given.apiBase ?? apiBase,
    productionApiBase: given.productionApiBase ?? productionApiBase,
    copy: given.copy ?? copyToClipboard,
  };
}
