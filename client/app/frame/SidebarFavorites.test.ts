// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, waitFor } from '@testing-library/vue';
import { useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { favoritesFor, replaceFavorites, useSession } from '@sync';
import { createAppRouter } from '../router/createAppRouter';
import SidebarFavorites from './SidebarFavorites.vue';

const { t } = useI18n();
const storeEngine = useStoreEngines();
const session = useSession();

afterEach(() => {
  cleanup();
  Object.assign(session.state, { status: 'unknown', userId: null, workspaceId: null, workspaces: [] });
  document.body.innerHTML = '';
});

describe('SidebarFavorites', () => {
  it('unpins a shared list from its right-click menu', async () => {
    storeEngine();
    Object.assign(session.state, {
      status: 'authenticated',
      userId: 'u-fav',
      workspaceId: 'personal:u-fav',
      workspaces: [{ id: 'w-trip', name: 'Trip together', kind: 'shared', role: 'member' }],
    });
    replaceFavorites('u-fav', [{ kind: 'shared', id: 'w-trip' }]);
    const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
    await router.push('/');
    const view = render(SidebarFavorites, { global: { plugins: [router] } });

    await fireEvent.contextMenu(view.getByText('Trip together'), { clientX: 40, clientY: 40 });
    const unpin = await waitFor(() => {
      const entry = document.body.querySelector<HTMLElement>('[role="menuitem"]');
      expect(entry?.textContent).toContain(t('favorites.remove'));
      return entry!;
    });
    await fireEvent.click(unpin);

    await waitFor(() => expect(view.queryByText('Trip together')).toBeNull());
    expect(favoritesFor('u-fav').value).toEqual([]);
  });
});
