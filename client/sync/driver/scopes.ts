/**
 * The shared and company workspaces this device mirrors beside the active one: which they are,
 * which of them feed the cross-workspace lists, and which the user may write to.
 */
import { computed, shallowRef, watch, type ComputedRef } from 'vue';
import { pageWorkMountStore, type WorkMountStore } from '../prefs/workMounts';
import { useSession, type Session } from '../session/session';
import type { Workspace } from '../session/sessionState';

/**
 * The ids, in list order, of the workspaces other than `workspaceId` that are shared, or are
 * company workspaces the user mounted.
 */
export function mountedScopeIds(
  workspaces: readonly Workspace[],
  workspaceId: string | null,
  workMountIds: readonly string[] = [],
): string[] {
  return mountedScopes(workspaces, workspaceId, workMountIds).map((workspace) => workspace.id);
}

function mountedScopes(
  workspaces: readonly Workspace[],
  workspaceId: string | null,
  workMountIds: readonly string[],
): Workspace[] {
  return workspaces.filter(
    (workspace) =>
      workspace.id !== workspaceId &&
      (workspace.kind === 'shared' || (workspace.kind === 'company' && workMountIds.includes(workspace.id))),
  );
}

/** The workspaces in which the user is more than a guest. */
export function writableScopes<T extends Pick<Workspace, 'role'>>(workspaces: readonly T[]): T[] {
  return workspaces.filter((workspace) => workspace.role !== 'guest');
}

export interface MountedScopes {
  /** The mounted workspace records, in the session's list order. */
  scopes: ComputedRef<Workspace[]>;
  ids: ComputedRef<string[]>;
  /** The mounted ids without the lists shared out of the active workspace itself. */
  aggregateIds: ComputedRef<string[]>;
}

export interface MountedScopesOptions {
  session?: Session;
  workMounts?: WorkMountStore;
}

/** The mounted workspaces, following the session's workspace list and the user's work mounts. */
export function useMountedScopes(options: MountedScopesOptions = {}): MountedScopes {
  const session = options.session ?? useSession();
  const store = options.workMounts ?? pageWorkMountStore;
  const state = session.state;
  // The store answers one list per user; the holder changes when another user signs in.
  const mounts = shallowRef({ list: store.useWorkMounts(state.userId) });
  watch(
    () => state.userId,
    (userId) => {
      mounts.value = { list: store.useWorkMounts(userId) };
    },
    { flush: 'sync' },
  );

  const scopes = computed(() => mountedScopes(state.workspaces, state.workspaceId, mounts.value.list.value));
  const ids = computed(() => scopes.value.map((workspace) => workspace.id));
  const aggregateIds = computed(() =>
    scopes.value
      .filter(
        (workspace) =>
          !(
            workspace.kind === 'shared' &&
            state.workspaceId !== null &&
            workspace.sourceWorkspaceId === state.workspaceId
          ),
      )
      .map((workspace) => workspace.id),
  );
  return { scopes, ids, aggregateIds };
}

/** The local-storage key of the workspaces whose databases this device made for a user. */
export const SCOPE_RECORD_PREFIX = 'cvn.scopeDbs.v1:';

/** The recorded workspace ids of a user; entries that are not texts and unreadable content count as none. */
export function readScopeRecord(storage: Storage | null, userId: string): string[] {
  try {
    const text = storage?.getItem(SCOPE_RECORD_PREFIX + userId);
    if (text === null || text === undefined) return [];
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

export function writeScopeRecord(storage: Storage | null, userId: string, ids: readonly string[]): void {
  try {
    storage?.setItem(SCOPE_RECORD_PREFIX + userId, JSON.stringify(ids));
  } catch {
    // The record is a hint for the purge; a later pass writes it again.
  }
}

/** Appends a workspace id to the user's record unless it is there. */
export function recordScope(storage: Storage | null, userId: string, scopeId: string): void {
  const ids = readScopeRecord(storage, userId);
  if (!ids.includes(scopeId)) writeScopeRecord(storage, userId, [...ids, scopeId]);
}
