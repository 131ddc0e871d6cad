/** The company workspaces a user chose to show beside the active one, kept per user. */
import { deviceStorage } from '@core';
import type { ShallowRef } from 'vue';
import { createStoredList } from './storedList';

export const WORK_MOUNTS_KEY_PREFIX = 'cvn.workMounts.v1:';

const isText = (entry: unknown): entry is string => typeof entry === 'string';

export interface WorkMountStore {
  useWorkMounts(userId: string | null): ShallowRef<readonly string[]>;
  setWorkMount(userId: string, workspaceId: string, on: boolean): readonly string[];
  replaceWorkMounts(userId: string, ids: readonly string[]): readonly string[];
}

export function createWorkMountStore(storage: () => Storage | null = deviceStorage): WorkMountStore {
  const list = createStoredList(WORK_MOUNTS_KEY_PREFIX, storage, isText);
  return {
    useWorkMounts: (userId) => list.bind(userId ?? ''),
    setWorkMount(userId, workspaceId, on) {
      const current = list.bind(userId).value;
      if (on) return current.includes(workspaceId) ? current : list.set([...current, workspaceId]);
      return list.set(current.filter((id) => id !== workspaceId));
    },
    replaceWorkMounts(userId, ids) {
      list.bind(userId);
      return list.set(ids);
    },
  };
}

const page = createWorkMountStore();

/** The page's work mounts, over the device's storage. */
export const pageWorkMountStore: WorkMountStore = page;

export const useWorkMounts = page.useWorkMounts;
export const setWorkMount = page.setWorkMount;
export const replaceWorkMounts = page.replaceWorkMounts;
