/**
 * Asks the browser to keep this page's storage (the local databases) from being evicted, and
 * logs what it answers. Pages without a storage manager (the desktop window) skip it. Never
 * rejects.
 */

export interface StorageManagerLike {
  estimate?: () => Promise<{ usage?: number; quota?: number }>;
  persisted?: () => Promise<boolean>;
  persist?: () => Promise<boolean>;
}

export async function requestPersistentStorage(
  storage: StorageManagerLike | undefined = globalThis.navigator?.storage,
  console: Pick<Console, 'info' | 'warn'> = globalThis.console,
): Promise<void> {
  if (!storage) return;
  try {
    const estimate = (await storage.estimate?.()) ?? {};
    const persisted = storage.persisted ? await storage.persisted() : 'unsupported';
    console.info('[storage] estimate', { usage: estimate.usage, quota: estimate.quota, persisted });
    const result = storage.persist ? await storage.persist() : undefined;
    console.info('[storage] persist request result', result);
  } catch (error) {
    console.warn('[storage] persist request failed', error);
  }
}
