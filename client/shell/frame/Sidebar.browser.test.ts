import '../../assets/styles/global.css';
import { useAreasStore, useItemsStore, useProjectsStore } from '@core';
import { makeArea, makeItem, makeProject, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { createAppRouter } from '../router/createAppRouter';
import Sidebar from './Sidebar.vue';

const { t } = useI18n();
const storeEngine = useStoreEngines();

afterEach(() => cleanup());

async function showSidebar() {
  await page.viewport(1280, 800);
  const engine = storeEngine();
  await engine.ctx.areas.putMany([
    makeArea('home', { name: 'Home' }),
    makeArea('garden', { name: 'Garden', parentId: 'home' }),
  ]);
  await engine.ctx.projects.putMany([
    makeProject('trip', { name: 'Trip', order: 'V' }),
    makeProject('sub', { name: 'Packing', parentId: 'trip' }),
    makeProject('beds', { name: 'Beds', areaId: 'home' }),
  ]);
  await engine.ctx.items.putMany([makeItem('a', { inbox: true })]);
  await Promise.all([useAreasStore().reload(), useProjectsStore().reload(), useItemsStore().reload()]);
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push('/inbox');
  render(Sidebar, { global: { plugins: [router] } });
  await waitFor(() => expect(document.querySelector('[data-project-id="beds"]')).not.toBeNull());
  // Each tree row's menu button comes with its menu, which loads on first use.
  await waitFor(
    () =>
      expect(document.querySelectorAll('.sidebar-tree-row__menu')).toHaveLength(
        document.querySelectorAll('.sidebar-tree-row').length,
      ),
    { timeout: 15_000 },
  );
  return router;
}

/** Every row a pointer can open: the search row, places, tree rows, fold and add buttons, settings. */
const rows = () =>
  [...document.querySelectorAll<HTMLElement>('.sidebar .cvn-nav-row, .sidebar button')].filter(
    (element) => element.getClientRects().length > 0,
  );

describe('Sidebar keyboard', () => {
  it('Tab reaches every row once, in reading order, each with a visible focus box', async () => {
    await showSidebar();
    const expected = rows();
    expect(expected.length).toBeGreaterThan(10);
    const reached: HTMLElement[] = [];
    for (let step = 0; step < expected.length; step += 1) {
      await userEvent.tab();
      const focused = document.activeElement as HTMLElement;
      expect(focused.closest('.sidebar')).not.toBeNull();
      const box = focused.getBoundingClientRect();
      expect(box.width).toBeGreaterThan(0);
      expect(box.height).toBeGreaterThan(0);
      reached.push(focused);
    }
    expect(reached).toEqual(expected);
    await userEvent.tab();
    expect(document.activeElement?.closest('.sidebar')).toBeNull();
  });

  it('Enter on a project row navigates; Enter on a fold button only toggles it', async () => {
    const router = await showSidebar();
    const fold = screen.getByRole('button', { name: t('common.collapse') });
    fold.focus();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(fold.getAttribute('aria-expanded')).toBe('false'));
    expect(router.currentRoute.value.path).toBe('/inbox');

    document.querySelector<HTMLElement>('[data-project-id="trip"]')!.focus();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/project/trip'));
  });
});
