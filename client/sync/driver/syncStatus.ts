/** The page's one sync status: what the own database's sync is doing and how it last ended. */
import { reactive } from 'vue';

export type SyncPhase = 'disabled' | 'syncing' | 'idle' | 'offline' | 'error';

export interface SyncStatus {
  phase: SyncPhase;
  /** When the last own sync completed, in milliseconds since the epoch. */
  lastSyncedAt: number | null;
  /** "update_required", "unauthorized" or a failure's message, with the phases "error" and "offline". */
  error: string | null;
}

export function createSyncStatus(): SyncStatus {
  return reactive<SyncStatus>({ phase: 'disabled', lastSyncedAt: null, error: null });
}

const pageStatus = createSyncStatus();

export function useSyncStatus(): SyncStatus {
  return pageStatus;
}
