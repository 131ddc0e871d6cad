/**
 * Account keys: whose data a page works on ("anon", a user or a workspace),
 * the database names they give, and the stored key of the device. Storage
 * that cannot be read counts as empty.
 */

import { DEFAULT_DATABASE_NAME } from '../db/localDatabase';

/** "anon", "u:" + user id, or "w:" + workspace id. */
export type AccountKey = string;

export const ANON_ACCOUNT: AccountKey = 'anon';
export const ACCOUNT_STORAGE_KEY = 'corvane.account';
export const ANON_CLAIM_STORAGE_KEY = 'corvane.anonClaimed';

const USER_PREFIX = 'u:';
const WORKSPACE_PREFIX = 'w:';

/** The page's local storage, or null where the page has none or refuses it. */
export function deviceStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored text, or null when absent or unreadable. */
export function readStored(name: string): string | null {
  try {
    return deviceStorage()?.getItem(name) ?? null;
  } catch {
    return null;
  }
}

/** Stores the text; false when storage is missing or refuses. */
export function writeStored(name: string, value: string): boolean {
  try {
    const storage = deviceStorage();
    if (storage === null) return false;
    storage.setItem(name, value);
    return true;
  } catch {
    return false;
  }
}

export function readAccountKey(): AccountKey {
  const stored = readStored(ACCOUNT_STORAGE_KEY);
  return stored === null || stored === '' ? ANON_ACCOUNT : stored;
}

export function writeAccountKey(key: AccountKey): boolean {
  return writeStored(ACCOUNT_STORAGE_KEY, key);
}

let pageKey: AccountKey = ANON_ACCOUNT;

export function currentAccountKey(): AccountKey {
  return pageKey;
}

export function setCurrentAccountKey(key: AccountKey): void {
  pageKey = key;
}

export function accountKeyFor(userId?: string | null, workspaceId?: string | null): AccountKey {
  if (workspaceId) return `${WORKSPACE_PREFIX}${workspaceId}`;
  if (userId) return `${USER_PREFIX}${userId}`;
  return ANON_ACCOUNT;
}

export function workspaceAccountKey(workspaceId: string): AccountKey {
  return workspaceId === '' ? ANON_ACCOUNT : `${WORKSPACE_PREFIX}${workspaceId}`;
}

export function userAccountKey(userId: string): AccountKey {
  return `${USER_PREFIX}${userId}`;
}

export function isWorkspaceKey(key: AccountKey): boolean {
  return key.startsWith(WORKSPACE_PREFIX);
}

/** "corvane" for "anon", else "corvane:" followed by the key. */
export function dbNameFor(key: AccountKey): string {
  return key === ANON_ACCOUNT ? DEFAULT_DATABASE_NAME : `${DEFAULT_DATABASE_NAME}:${key}`;
}

/** The per-account variant of a local settings key, after the key stored now. */
export function perAccountStorageKey(base: string): string {
  const key = readAccountKey();
  return key === ANON_ACCOUNT ? base : `${base}::${key}`;
}

export function personalWorkspaceId(userId: string): string {
  return `personal:${encodeURIComponent(userId)}`;
}

/** The workspace the page's data belongs to: what the own sync addresses. */
export function currentWorkspaceId(): string | null {
  const key = currentAccountKey();
  if (key.startsWith(WORKSPACE_PREFIX)) return key.slice(WORKSPACE_PREFIX.length);
  if (key.startsWith(USER_PREFIX)) return personalWorkspaceId(key.slice(USER_PREFIX.length));
  return null;
}
