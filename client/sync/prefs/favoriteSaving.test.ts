import { describe, expect, it } from 'vitest';
import { createMemoryStorage, useStoreEngines } from '@core/testing';
import { createSession } from '../session/session';
import { createFakeFetch, json, type RecordedRequest } from '../testing/fakeFetch';
import { createFavoriteStore, type FavoriteRef } from './favorites';
import { useFavorites } from './useFavorites';

const BASE = 'https://api.example.test';
const storeEngine = useStoreEngines();

const trip: FavoriteRef = { kind: 'project', id: 'trip' };
const home: FavoriteRef = { kind: 'area', id: 'home' };
const shared: FavoriteRef = { kind: 'shared', id: 'w-shared' };

const answer = (favorites: FavoriteRef[]) =>
  json({ loggedIn: true, userId: 'u1', csrfToken: 'csrf-1', favorites });

function deferred() {
  let resolve!: (response: Response) => void;
  const promise = new Promise<Response>((done) => (resolve = done));
  return { promise, resolve };
}

const saves = (requests: RecordedRequest[]) =>
  requests
    .filter((request) => request.url === BASE + '/auth/prefs/favorites')
    .map((request) => {
      expect(request.method).toBe('PUT');
      expect(request.headers.get('x-csrf-token')).toBe('csrf-1');
      return (JSON.parse(String(request.body)) as { favorites: FavoriteRef[] }).favorites;
    });

/** A signed-in session whose favourites live in `storage`; a fresh call over the same storage is a reload. */
async function signedIn(storage = createMemoryStorage(), first: FavoriteRef[] = [trip]) {
  storeEngine();
  const wire = createFakeFetch();
  const store = createFavoriteStore(() => storage);
  const session = createSession({ apiBase: BASE, fetch: wire.fetch, storage, favorites: store, retry: null });
  wire.answer(answer(first));
  await session.refresh();
  const favorites = useFavorites(store, session);
  const refreshWith = async (refs: FavoriteRef[]) => {
    wire.answer(answer(refs));
    await session.refresh();
  };
  return { wire, store, session, favorites, storage, refreshWith };
}

const ids = (list: readonly FavoriteRef[]) => list.map((ref) => ref.id);

describe('saving favourites', () => {
  it('saves every pin, unpin and move through the preferences call with the whole list', async () => {
    const { wire, favorites } = await signedIn();
    favorites.toggle(home);
    favorites.toggle(shared);
    favorites.move(shared, trip);
    favorites.toggle(trip);
    await expect.poll(() => saves(wire.requests).length).toBe(4);
    expect(saves(wire.requests).map(ids)).toEqual([
      ['trip', 'home'],
      ['trip', 'home', 'w-shared'],
      ['w-shared', 'trip', 'home'],
      ['w-shared', 'home'],
    ]);
  });

  it('moving a ref that is not pinned changes and sends nothing', async () => {
    const { wire, favorites } = await signedIn();
    favorites.move(home, trip);
    await Promise.resolve();
    expect(saves(wire.requests)).toEqual([]);
    expect(ids(favorites.favorites.value)).toEqual(['trip']);
  });

  it('a session answer while the save is still on its way keeps the new pin', async () => {
    const { wire, favorites, refreshWith } = await signedIn();
    const saving = deferred();
    wire.answer(() => saving.promise);
    favorites.toggle(home);
    // Answered by the service before it stored the pin: it still lists the old favourites.
    await refreshWith([trip]);
    expect(ids(favorites.favorites.value)).toEqual(['trip', 'home']);
    saving.resolve(json({ ok: true }));
    await expect.poll(() => saves(wire.requests).length).toBe(2);
  });

  it('a failed save keeps the pin through the next answer, which saves it again; once stored the service wins', async () => {
    const { wire, favorites, refreshWith } = await signedIn();
    wire.answer(new Response('', { status: 503 }));
    favorites.toggle(home);
    await expect.poll(() => saves(wire.requests).length).toBe(1);

    // Meanwhile another device unpinned the project: that change and the local pin both hold.
    await refreshWith([]);
    expect(ids(favorites.favorites.value)).toEqual(['home']);
    await expect.poll(() => saves(wire.requests).length).toBe(2);
    expect(saves(wire.requests)[1]).toEqual([home]);

    // Stored now: a later answer is the service's list as it is.
    await new Promise<void>((resolve) => setTimeout(resolve));
    await refreshWith([shared]);
    expect(ids(favorites.favorites.value)).toEqual(['w-shared']);
    expect(saves(wire.requests)).toHaveLength(2);
  });

  it('an unpin not yet saved survives a reload of the page and is replayed over the first answer', async () => {
    const storage = createMemoryStorage();
    const before = await signedIn(storage, [trip, home]);
    before.wire.fallback = () => new TypeError('offline');
    before.favorites.toggle(trip);
    await expect.poll(() => saves(before.wire.requests).length).toBe(1);

    const after = await signedIn(storage, [trip, home]);
    expect(ids(after.favorites.favorites.value)).toEqual(['home']);
    await expect.poll(() => saves(after.wire.requests)).toEqual([[home]]);
  });

  it('signed out, a pin stays under the local key and nothing is sent', async () => {
    storeEngine();
    const wire = createFakeFetch();
    const storage = createMemoryStorage();
    const store = createFavoriteStore(() => storage);
    const session = createSession({
      apiBase: BASE,
      fetch: wire.fetch,
      storage,
      favorites: store,
      retry: null,
    });
    useFavorites(store, session).toggle(home);
    await Promise.resolve();
    expect(wire.requests).toEqual([]);
    expect(storage.getItem('cvn.favorites.v1:@local:anon')).toBe(JSON.stringify([home]));
  });
});
