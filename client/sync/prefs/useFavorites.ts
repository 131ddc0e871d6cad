/**
 * The favourites as display rows: each pinned project, area or shared list that still exists (a
 * project also only while open), with its name and colour, in the pinned order. A ref without a
 * row stays stored, so a reopened project comes back in its old place.
 */
import { computed, type ComputedRef, type ShallowRef } from 'vue';
import { useAreasStore, useProjectsStore } from '@core';
import { useMountedScopes } from '../driver/scopes';
import { useSession, type Session } from '../session/session';
import type { SessionState } from '../session/sessionState';
import { applyFavoriteEdit, toggleEdit, type FavoriteEdit } from './favoriteEdits';
import {
  favoritesKeyFor,
  pageFavoriteStore,
  persistFavorites,
  type FavoriteRef,
  type FavoriteStore,
} from './favorites';

export interface FavoriteRow extends FavoriteRef {
  name: string;
  color: string;
}

export interface Favorites {
  favorites: ComputedRef<readonly FavoriteRef[]>;
  rows: ComputedRef<FavoriteRow[]>;
  pinned(ref: FavoriteRef): boolean;
  toggle(ref: FavoriteRef): void;
  move(ref: FavoriteRef, before: FavoriteRef | null): void;
}

const ACCENT = 'var(--accent)';

/**
 * The palette colour an area names, through the token sheet's accent variables; a name that is
 * not a palette entry falls back to the accent. Only a plain palette name is ever put into CSS.
 */
export function areaColor(color: string | null | undefined): string {
  return color && /^[a-z][a-z0-9-]*$/.test(color) ? `var(--accent-${color}, ${ACCENT})` : ACCENT;
}

/** What the favourites need of the session: who is signed in and the call that saves the list. */
export type FavoriteSession = Pick<Session, 'saveFavorites'> & { state: Pick<SessionState, 'userId'> };

export function useFavorites(
  store: FavoriteStore = pageFavoriteStore,
  session: FavoriteSession = useSession(),
): Favorites {
  const projects = useProjectsStore();
  const areas = useAreasStore();
  const { scopes } = useMountedScopes();
  const key = computed(() => favoritesKeyFor(session.state.userId));
  const list = computed<ShallowRef<readonly FavoriteRef[]>>(() => store.favoritesFor(key.value));
  const favorites = computed(() => list.value.value);

  const rowOf = (ref: FavoriteRef): FavoriteRow | null => {
    if (ref.kind === 'project') {
      const project = projects.byId.get(ref.id);
      return project && !project.completedAt ? { ...ref, name: project.name, color: ACCENT } : null;
    }
    if (ref.kind === 'area') {
      const area = areas.byId.get(ref.id);
      return area ? { ...ref, name: area.name, color: areaColor(area.color) } : null;
    }
    const scope = scopes.value.find((workspace) => workspace.id === ref.id);
    return scope ? { ...ref, name: scope.name, color: ACCENT } : null;
  };

  /**
   * Signed in, the change is kept as unsaved until the service has stored the list, so that a
   * session answer in between replays it; signed out, the list stays on the device alone.
   */
  function change(edit: FavoriteEdit): void {
    const userId = session.state.userId;
    if (userId === null || userId === '') {
      store.replaceFavorites(key.value, applyFavoriteEdit(favorites.value, edit));
      return;
    }
    const { list: saved, mark } = store.editUnsaved(userId, edit);
    persistFavorites(store, userId, saved, mark, session.saveFavorites);
  }

  return {
    favorites,
    rows: computed(() => favorites.value.map(rowOf).filter((row): row is FavoriteRow => row !== null)),
    pinned: (ref) => store.isFavorite(key.value, ref),
    toggle: (ref) => change(toggleEdit(favorites.value, ref)),
    move: (ref, before) => {
      if (store.isFavorite(key.value, ref)) change({ op: 'move', ref, before });
    },
  };
}
