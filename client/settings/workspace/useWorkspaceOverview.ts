/**
 * The storage figures of the active workspace, one store for the whole page so that every console
 * shows the same numbers. A failed refresh keeps the previous figures.
 */
import { reactive } from 'vue';
import { useSession, type FetchFunction } from '@sync';
import type { StorageFigures, StoragePressure } from './workspaceConsole';

export interface WorkspaceOverviewState {
  loading: boolean;
  storage: StorageFigures | null;
  storagePressure: StoragePressure | null;
  error: string | null;
}

export interface WorkspaceOverview {
  state: WorkspaceOverviewState;
  refresh(): Promise<void>;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function createWorkspaceOverview(session: {
  apiBase: string;
  sessionFetch: FetchFunction;
}): WorkspaceOverview {
  const state = reactive<WorkspaceOverviewState>({
    loading: false,
    storage: null,
    storagePressure: null,
    error: null,
  });
  return {
    state,
    async refresh() {
      if (session.apiBase === '') return;
      state.loading = true;
      state.error = null;
      try {
        const response = await session.sessionFetch(session.apiBase + '/v1/workspace/overview', {
          method: 'GET',
          credentials: 'include',
        });
        if (!response.ok) {
          state.error = `http_${response.status}`;
          return;
        }
        const answer: unknown = await response.json();
        const body = isRecord(answer) ? answer : {};
        state.storage = isRecord(body.storage) ? (body.storage as StorageFigures) : null;
        state.storagePressure = isRecord(body.storagePressure)
          ? (body.storagePressure as unknown as StoragePressure)
          : null;
      } catch (error) {
        state.error = error instanceof Error ? error.message : String(error);
      } finally {
        state.loading = false;
      }
    },
  };
}

let page: WorkspaceOverview | null = null;

export function useWorkspaceOverview(): WorkspaceOverview {
  page ??= createWorkspaceOverview(useSession());
  return page;
}
