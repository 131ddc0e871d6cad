/** The user's pinned projects, areas and shared lists, kept per user key on the device. */
import { ANON_ACCOUNT, currentAccountKey, deviceStorage } from '@core';
import type { ShallowRef } from 'vue';
import {
  applyFavoriteEdit,
  hasFavorite,
  isFavoriteEdit,
  isFavoriteRef,
  toggleEdit,
  type FavoriteEdit,
  type FavoriteRef,
} from './favoriteEdits';
import { createStoredList } from './storedList';

export type { FavoriteEdit, FavoriteKind, FavoriteRef } from './favoriteEdits';

export const FAVORITES_KEY_PREFIX = 'cvn.favorites.v1:';
/** The changes of a user's favourites that the service has not confirmed yet. */
export const UNSAVED_FAVORITES_KEY_PREFIX = 'cvn.favorites.unsaved.v1:';

interface UnsavedEdit {
  seq: number;
  edit: FavoriteEdit;
}

function isUnsavedEdit(entry: unknown): entry is UnsavedEdit {
  if (typeof entry !== 'object' || entry === null) return false;
  const { seq, edit } = entry as Record<string, unknown>;
  return typeof seq === 'number' && Number.isSafeInteger(seq) && isFavoriteEdit(edit);
}

/** The signed-in user's id, or "@local:" and the page's account key while nobody is. */
export function favoritesKeyFor(
  userId: string | null,
  accountKey: string = currentAccountKey() || ANON_ACCOUNT,
): string {
  return userId !== null && userId !== '' ? userId : `@local:${accountKey}`;
}

export interface FavoriteStore {
  favoritesFor(key: string): ShallowRef<readonly FavoriteRef[]>;
  isFavorite(key: string, ref: FavoriteRef): boolean;
  toggleFavorite(key: string, ref: FavoriteRef): readonly FavoriteRef[];
  moveFavorite(key: string, ref: FavoriteRef, before: FavoriteRef | null): readonly FavoriteRef[];
  replaceFavorites(key: string, refs: readonly FavoriteRef[]): readonly FavoriteRef[];
  /**
   * Applies the edit to the list like toggle and move do, and remembers it as not yet saved.
   * Answers the new list and the mark to hand to `markSaved` once the service has stored it.
   */
  editUnsaved(key: string, edit: FavoriteEdit): { list: readonly FavoriteRef[]; mark: number };
  /** Forgets the unsaved edits up to the mark: the service has stored a list holding them. */
  markSaved(key: string, mark: number): void;
  /**
   * Takes the service's list, with the edits it has not stored yet replayed over it, so that a
   * session answer never drops a change made since the last save. `unsaved` is the mark of the
   * newest replayed edit, or null when there was none and the service's list was taken as it is.
   */
  acceptServiceFavorites(
    key: string,
    refs: readonly FavoriteRef[],
  ): { list: readonly FavoriteRef[]; unsaved: number | null };
}

export function createFavoriteStore(storage: () => Storage | null = deviceStorage): FavoriteStore {
  const list = createStoredList(FAVORITES_KEY_PREFIX, storage, isFavoriteRef);
  const unsaved = createStoredList(UNSAVED_FAVORITES_KEY_PREFIX, storage, isUnsavedEdit);
  let lastMark = 0;

  const edit = (key: string, change: FavoriteEdit) =>
    list.set(applyFavoriteEdit(list.bind(key).value, change));

  return {
    favoritesFor: (key) => list.bind(key),
    isFavorite: (key, ref) => hasFavorite(list.bind(key).value, ref),
    toggleFavorite: (key, ref) => edit(key, toggleEdit(list.bind(key).value, ref)),
    moveFavorite(key, ref, before) {
      const current = list.bind(key).value;
      return hasFavorite(current, ref) ? edit(key, { op: 'move', ref, before }) : current;
    },
    replaceFavorites(key, refs) {
      list.bind(key);
      return list.set(refs);
    },
    editUnsaved(key, change) {
      const held = unsaved.bind(key).value;
      const mark = Math.max(lastMark + 1, Date.now(), ...held.map((entry) => entry.seq + 1));
      lastMark = mark;
      unsaved.set([...held, { seq: mark, edit: change }]);
      return { list: edit(key, change), mark };
    },
    markSaved(key, mark) {
      const held = unsaved.bind(key).value;
      if (held.some((entry) => entry.seq <= mark)) unsaved.set(held.filter((entry) => entry.seq > mark));
    },
    acceptServiceFavorites(key, refs) {
      const held = unsaved.bind(key).value;
      list.bind(key);
      const replayed = held.reduce<readonly FavoriteRef[]>(
        (current, entry) => applyFavoriteEdit(current, entry.edit),
        refs.filter(isFavoriteRef),
      );
      return { list: list.set(replayed), unsaved: held.length === 0 ? null : held[held.length - 1]!.seq };
    },
  };
}
/**
 * Sends the list through save and, once the service has stored it, forgets the edits up to mark.
 * A failed save keeps them, so the next session answer replays them and saves again.
 */
export function persistFavorites(
  store: FavoriteStore,
  key: string,
  list: readonly FavoriteRef[],
  mark: number,
  save: (refs: readonly FavoriteRef[]) => Promise<boolean>,
): void {
  void save(list).then(
    (stored) => {
      if (stored) store.markSaved(key, mark);
    },
    () => undefined,
  );
}

const page = createFavoriteStore();

/** The page's favourites, over the device's storage. */
export const pageFavoriteStore: FavoriteStore = page;

export const favoritesFor = page.favoritesFor;
export const isFavorite = page.isFavorite;
export const toggleFavorite = page.toggleFavorite;
export const moveFavorite = page.moveFavorite;
export const replaceFavorites = page.replaceFavorites;
