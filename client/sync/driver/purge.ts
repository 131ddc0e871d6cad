/** Deleting the local copies of workspaces the account no longer belongs to. */
import {
  closeScopeEngine,
  dbNameFor,
  deviceStorage,
  forgetScopeAttachmentService,
  scopeBlobDbName,
  workspaceAccountKey,
} from '@core';
import { readScopeRecord, writeScopeRecord } from './scopes';

export interface PurgeDependencies {
  storage: Storage | null;
  /** Drops the cached attachment service of a workspace. */
  forgetAttachmentService(scopeId: string): void;
  closeScopeEngine(scopeId: string): void;
  deleteDatabase(name: string): Promise<void>;
}

/**
 * Deletes a database and settles on success, on an error and when an open connection blocks it:
 * the purge must never wait on another window.
 */
export function deleteDatabaseNow(name: string): Promise<void> {
  const factory = (globalThis as { indexedDB?: IDBFactory }).indexedDB;
  if (factory === undefined) return Promise.resolve();
  return new Promise((resolve) => {
    try {
      const request = factory.deleteDatabase(name);
      request.onsuccess = () => resolve();
      request.onerror = () => resolve();
      request.onblocked = () => resolve();
    } catch {
      resolve();
    }
  });
}

function pagePurgeDependencies(): PurgeDependencies {
  return {
    storage: deviceStorage(),
    forgetAttachmentService: forgetScopeAttachmentService,
    closeScopeEngine,
    deleteDatabase: deleteDatabaseNow,
  };
}

/**
 * Deletes both databases of every workspace recorded for the user that is not among `ids` (every
 * workspace the account still has) and answers the purged ids. Workspaces the device never mirrored
 * are not touched.
 */
export async function purgeRevokedScopes(
  userId: string,
  ids: readonly string[],
  dependencies: PurgeDependencies = pagePurgeDependencies(),
): Promise<string[]> {
  const recorded = readScopeRecord(dependencies.storage, userId);
  const kept = new Set(ids);
  const purged: string[] = [];
  for (const scopeId of recorded) {
    if (kept.has(scopeId)) continue;
    dependencies.forgetAttachmentService(scopeId);
    dependencies.closeScopeEngine(scopeId);
    await dependencies.deleteDatabase(dbNameFor(workspaceAccountKey(scopeId)));
    await dependencies.deleteDatabase(scopeBlobDbName(scopeId));
    purged.push(scopeId);
  }
  if (purged.length > 0) {
    writeScopeRecord(
      dependencies.storage,
      userId,
      recorded.filter((scopeId) => !purged.includes(scopeId)),
    );
  }
  return purged;
}
