import { createMemoryStorage } from '@core/testing';
import { describe, expect, it } from 'vitest';
import { FAVORITES_KEY_PREFIX, createFavoriteStore, favoritesKeyFor, type FavoriteRef } from './favorites';
import { WORK_MOUNTS_KEY_PREFIX, createWorkMountStore } from './workMounts';

const p1: FavoriteRef = { kind: 'project', id: 'p1' };
const a1: FavoriteRef = { kind: 'area', id: 'a1' };
const s1: FavoriteRef = { kind: 'shared', id: 'w1' };

function stores(seed: Record<string, string> = {}, refuseWrites = false) {
  const storage = createMemoryStorage();
  for (const [key, value] of Object.entries(seed)) storage.setItem(key, value);
  const used = refuseWrites ? createMemoryStorage({ refuseWrites: true }) : storage;
  return { storage, favorites: createFavoriteStore(() => used), mounts: createWorkMountStore(() => used) };
}

describe('favourites', () => {
  it.each([
    ['text that is not JSON', 'not json', []],
    ['JSON that is not a list', '{"kind":"project","id":"p1"}', []],
    [
      'entries of other forms',
      JSON.stringify([p1, { kind: 'item', id: 'x' }, { kind: 'area', id: 3 }, 'p1', null, a1]),
      [p1, a1],
    ],
  ])('reads %s as the valid entries only', (_case, stored, expected) => {
    const { favorites } = stores({ [FAVORITES_KEY_PREFIX + 'u1']: stored });
    expect(favorites.favoritesFor('u1').value).toEqual(expected);
  });

  it('toggling twice restores the list; unpin and pin again moves to the end', () => {
    const { favorites, storage } = stores({ [FAVORITES_KEY_PREFIX + 'u1']: JSON.stringify([p1, a1]) });
    favorites.toggleFavorite('u1', s1);
    favorites.toggleFavorite('u1', s1);
    expect(favorites.favoritesFor('u1').value).toEqual([p1, a1]);
    favorites.toggleFavorite('u1', { ...p1 });
    expect(favorites.toggleFavorite('u1', p1)).toEqual([a1, p1]);
    expect(JSON.parse(storage.getItem(FAVORITES_KEY_PREFIX + 'u1') ?? '')).toEqual([a1, p1]);
  });

  it('a stored duplicate loses both copies on one toggle', () => {
    const { favorites } = stores({ [FAVORITES_KEY_PREFIX + 'u1']: JSON.stringify([p1, a1, p1]) });
    expect(favorites.toggleFavorite('u1', p1)).toEqual([a1]);
    expect(favorites.isFavorite('u1', p1)).toBe(false);
  });

  it.each([
    ['before a present ref', s1, a1, [p1, s1, a1]],
    ['before a missing ref: to the end', p1, { kind: 'area', id: 'gone' } as FavoriteRef, [a1, s1, p1]],
    ['before nothing: to the end', p1, null, [a1, s1, p1]],
  ])('moves %s', (_case, ref, before, expected) => {
    const { favorites } = stores({ [FAVORITES_KEY_PREFIX + 'u1']: JSON.stringify([p1, a1, s1]) });
    expect(favorites.moveFavorite('u1', ref, before)).toEqual(expected);
  });

  it('moving a ref that is not listed stores nothing', () => {
    const { favorites, storage } = stores({ [FAVORITES_KEY_PREFIX + 'u1']: '[]' });
    favorites.moveFavorite('u1', p1, null);
    expect(storage.getItem(FAVORITES_KEY_PREFIX + 'u1')).toBe('[]');
  });

  it('binds the one list to the last key asked for', () => {
    const { favorites } = stores({
      [FAVORITES_KEY_PREFIX + 'u1']: JSON.stringify([p1]),
      [FAVORITES_KEY_PREFIX + 'u2']: JSON.stringify([a1]),
    });
    const list = favorites.favoritesFor('u1');
    favorites.favoritesFor('u2');
    expect(list.value).toEqual([a1]);
    expect(favorites.favoritesFor('').value).toEqual([]);
  });

  it('an empty answer list clears the user favourites', () => {
    const { favorites, storage } = stores({ [FAVORITES_KEY_PREFIX + 'u1']: JSON.stringify([p1]) });
    favorites.replaceFavorites('u1', []);
    expect(favorites.favoritesFor('u1').value).toEqual([]);
    expect(storage.getItem(FAVORITES_KEY_PREFIX + 'u1')).toBe('[]');
  });

  it('keeps the change on the page when storage refuses writes', () => {
    const { favorites } = stores({}, true);
    expect(favorites.toggleFavorite('u1', p1)).toEqual([p1]);
  });

  it.each([
    ['u1', 'anon', 'u1'],
    [null, 'anon', '@local:anon'],
    ['', 'w:team', '@local:w:team'],
  ])('the key for user %s with account key %s is %s', (userId, accountKey, key) => {
    expect(favoritesKeyFor(userId, accountKey)).toBe(key);
  });
});

describe('work mounts', () => {
  it('adds at the end never twice, removes, and stores the list', () => {
    const { mounts, storage } = stores({ [WORK_MOUNTS_KEY_PREFIX + 'u1']: JSON.stringify(['w1', 7, 'w2']) });
    expect(mounts.useWorkMounts('u1').value).toEqual(['w1', 'w2']);
    mounts.setWorkMount('u1', 'w3', true);
    mounts.setWorkMount('u1', 'w1', true);
    expect(mounts.setWorkMount('u1', 'w2', false)).toEqual(['w1', 'w3']);
    expect(JSON.parse(storage.getItem(WORK_MOUNTS_KEY_PREFIX + 'u1') ?? '')).toEqual(['w1', 'w3']);
  });

  it('replaces with a copy and binds an absent user to an empty list', () => {
    const { mounts } = stores();
    const ids = ['w1'];
    mounts.replaceWorkMounts('u1', ids);
    ids.push('w2');
    expect(mounts.useWorkMounts('u1').value).toEqual(['w1']);
    expect(mounts.useWorkMounts(null).value).toEqual([]);
  });
});
