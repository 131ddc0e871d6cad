/** The user's pinned projects, areas and shared lists, kept per user key on the device. */
import { ANON_ACCOUNT, currentAccountKey, deviceStorage } from '@core';
import type { ShallowRef } from 'vue';
import { createStoredList } from './storedList';

export type FavoriteKind = 'project' | 'area' | 'shared';

export interface FavoriteRef {
  kind: FavoriteKind;
  id: string;
}

export const FAVORITES_KEY_PREFIX = 'cvn.favorites.v1:';
const KINDS: ReadonlySet<unknown> = new Set(['project', 'area', 'shared']);

function isFavoriteRef(entry: unknown): entry is FavoriteRef {
  if (typeof entry !== 'object' || entry === null) return false;
  const { kind, id } = entry as Record<string, unknown>;
  return KINDS.has(kind) && typeof id === 'string';
}

const same = (a: FavoriteRef, b: FavoriteRef): boolean => a.kind === b.kind && a.id === b.id;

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
}

export function createFavoriteStore(storage: () => Storage | null = deviceStorage): FavoriteStore {
  const list = createStoredList(FAVORITES_KEY_PREFIX, storage, isFavoriteRef);
  return {
    favoritesFor: (key) => list.bind(key),
    isFavorite: (key, ref) => list.bind(key).value.some((entry) => same(entry, ref)),
    toggleFavorite(key, ref) {
      const current = list.bind(key).value;
      const pinned = current.some((entry) => same(entry, ref));
      return list.set(pinned ? current.filter((entry) => !same(entry, ref)) : [...current, ref]);
    },
    moveFavorite(key, ref, before) {
      const current = list.bind(key).value;
      const moving = current.find((entry) => same(entry, ref));
      if (moving === undefined) return current;
      const rest = current.filter((entry) => entry !== moving);
      const at = before === null ? -1 : rest.findIndex((entry) => same(entry, before));
      if (at < 0) rest.push(moving);
      else rest.splice(at, 0, moving);
      return list.set(rest);
    },
    replaceFavorites(key, refs) {
      list.bind(key);
      return list.set(refs);
    },
  };
}

const page = createFavoriteStore();

/** The page's favourites, over the device's storage. */
export const pageFavoriteStore: FavoriteStore = page;

export const favoritesFor = page.favoritesFor;
export const isFavorite = page.isFavorite;
export const toggleFavorite = page.toggleFavorite;
export const moveFavorite = page.moveFavorite;
export const replaceFavorites = page.replaceFavorites;
