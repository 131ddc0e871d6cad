/**
 * What the update bar and dialog read: the page's self-update state and the sync status, which
 * says when the server wants a newer client. A test (or another host) may provide its own.
 */
import { useDesktopUpdate, type DesktopUpdate } from '@core';
import { useSyncStatus, type SyncStatus } from '@sync';
import { computed, inject, type ComputedRef, type InjectionKey } from 'vue';

export interface UpdateSources {
  update: DesktopUpdate;
  syncStatus: Pick<SyncStatus, 'phase' | 'error'>;
}

export const UPDATE_SOURCES: InjectionKey<Partial<UpdateSources>> = Symbol('update sources');

export function useUpdateSources(): UpdateSources & { syncWantsUpdate: ComputedRef<boolean> } {
  const provided = inject(UPDATE_SOURCES, {});
  const update = provided.update ?? useDesktopUpdate();
  const syncStatus = provided.syncStatus ?? useSyncStatus();
  const syncWantsUpdate = computed(
    () => syncStatus.phase === 'error' && syncStatus.error === 'update_required',
  );
  return { update, syncStatus, syncWantsUpdate };
}
