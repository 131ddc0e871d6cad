import { describe, expect, it } from 'vitest';
import { useAreasStore, useProjectsStore } from '@core';
import { createMemoryStorage, makeArea, makeProject, useStoreEngines } from '@core/testing';
import { createFavoriteStore } from './favorites';
import { areaColor, useFavorites } from './useFavorites';

const storeEngine = useStoreEngines();

async function favouritesOver(refs: { kind: 'project' | 'area' | 'shared'; id: string }[]) {
  const engine = storeEngine();
  await engine.ctx.projects.putMany([
    makeProject('open', { name: 'Open' }),
    makeProject('done', { name: 'Done', completedAt: '2025-01-01T08:00:00.000Z' }),
  ]);
  await engine.ctx.areas.putMany([makeArea('home', { name: 'Home', color: 'green' })]);
  await Promise.all([useProjectsStore().reload(), useAreasStore().reload()]);
  const storage = createMemoryStorage();
  const store = createFavoriteStore(() => storage);
  store.replaceFavorites('@local:anon', refs);
  return { favorites: useFavorites(store), storage };
}

describe('useFavorites', () => {
  it('shows existing open rows in order; a completed project, a deleted area and an unmounted scope are hidden', async () => {
    const { favorites } = await favouritesOver([
      { kind: 'area', id: 'home' },
      { kind: 'project', id: 'done' },
      { kind: 'area', id: 'gone' },
      { kind: 'shared', id: 'w-unmounted' },
      { kind: 'project', id: 'open' },
    ]);
    expect(favorites.rows.value).toEqual([
      { kind: 'area', id: 'home', name: 'Home', color: 'var(--accent-green, var(--accent))' },
      { kind: 'project', id: 'open', name: 'Open', color: 'var(--accent)' },
    ]);
    expect(favorites.favorites.value).toHaveLength(5);
  });

  it('toggling twice leaves the list as it was; move puts a ref before another', async () => {
    const { favorites } = await favouritesOver([
      { kind: 'project', id: 'open' },
      { kind: 'area', id: 'home' },
    ]);
    favorites.toggle({ kind: 'project', id: 'done' });
    expect(favorites.pinned({ kind: 'project', id: 'done' })).toBe(true);
    favorites.toggle({ kind: 'project', id: 'done' });
    expect(favorites.favorites.value.map((ref) => ref.id)).toEqual(['open', 'home']);
    favorites.move({ kind: 'area', id: 'home' }, { kind: 'project', id: 'open' });
    expect(favorites.rows.value.map((row) => row.id)).toEqual(['home', 'open']);
  });

  it.each([
    ['green', 'var(--accent-green, var(--accent))'],
    [null, 'var(--accent)'],
    ['red); background: url(x', 'var(--accent)'],
  ])('an area colour %o is %s', (color, css) => expect(areaColor(color)).toBe(css));
});
