// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, waitFor, within } from '@testing-library/vue';
import { useAreasStore, useItemsStore, useProjectsStore } from '@core';
import { makeArea, makeItem, makeProject, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from '../router/createAppRouter';
import Sidebar from './Sidebar.vue';
import { useNavSections } from '@shell';

const { t } = useI18n();
const storeEngine = useStoreEngines();

afterEach(() => {
  // The sidebar goes first: one still mounted would otherwise redraw into a cleared page.
  cleanup();
  useNavSections().set('areas', true);
  document.body.innerHTML = '';
});

async function mountSidebar(path = '/') {
  const engine = storeEngine();
  await engine.ctx.areas.putMany([
    makeArea('home', { name: 'Home' }),
    makeArea('garden', { name: 'Garden', parentId: 'home' }),
  ]);
  await engine.ctx.projects.putMany([
    makeProject('trip', { name: 'Trip', order: 'V' }),
    makeProject('done', { name: 'Finished', order: 'W', completedAt: '2025-01-01T08:00:00.000Z' }),
    makeProject('later', { name: 'Later', order: 'X', someday: true }),
    makeProject('beds', { name: 'Beds', areaId: 'home' }),
    makeProject('sub', { name: 'Packing', parentId: 'trip' }),
  ]);
  await engine.ctx.items.putMany([makeItem('a', { inbox: true }), makeItem('b', { projectId: 'trip' })]);
  await Promise.all([useAreasStore().reload(), useProjectsStore().reload(), useItemsStore().reload()]);
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push(path);
  const view = render(Sidebar, { global: { plugins: [router] } });
  // The tree rows' menus load on first use.
  await waitFor(() => expect(treeRows(view.container).length).toBeGreaterThan(0), { timeout: 20_000 });
  return { view, router };
}

const treeRows = (container: Element) => [...container.querySelectorAll<HTMLElement>('.sidebar-tree-row')];
const rowNames = (container: Element) =>
  treeRows(container).map((row) => row.querySelector('.sidebar-tree-row__name')!.textContent!.trim());
const part = (container: Element, selector: string) => {
  const found = container.querySelector<HTMLElement>(selector);
  if (!found) throw new Error(`nothing matches ${selector}`);
  return found;
};

describe('Sidebar', () => {
  it('lists open loose projects with their children, then the areas; a nested area starts folded', async () => {
    const { view } = await mountSidebar();
    expect(rowNames(view.container)).toEqual(['Trip', 'Packing', 'Later', 'Home', 'Garden', 'Beds']);
    expect(view.queryByText('Finished')).toBeNull();
    expect(view.getByText('Later').classList).toContain('sidebar-tree-row__name--parked');
  });

  it('with areas hidden, area projects join the Projects section and the Areas section goes', async () => {
    useNavSections().set('areas', false);
    const { view } = await mountSidebar();
    expect([...rowNames(view.container)].sort()).toEqual(['Beds', 'Later', 'Packing', 'Trip']);
    expect(view.queryByText(t('nav.areas'))).toBeNull();
  });

  it('folds an area without navigating', async () => {
    const { view, router } = await mountSidebar('/inbox');
    const fold = within(part(view.container, '[data-area-id="home"]')).getByRole('button', {
      name: t('common.collapse'),
    });
    expect(fold.getAttribute('aria-expanded')).toBe('true');
    await fireEvent.click(fold);
    expect(fold.getAttribute('aria-expanded')).toBe('false');
    await waitFor(() => expect(rowNames(view.container)).not.toContain('Beds'));
    expect(router.currentRoute.value.path).toBe('/inbox');
  });

  it('marks the active row of each kind and hides a count of 0', async () => {
    const { view, router } = await mountSidebar('/inbox');
    const inbox = part(view.container, '[data-nav-id="inbox"]');
    expect(inbox.getAttribute('aria-current')).toBe('page');
    expect(inbox.textContent).toContain('1');
    expect(part(view.container, '[data-nav-id="today"]').textContent?.trim()).toBe(t('nav.today'));
    await router.push('/project/trip');
    await waitFor(() =>
      expect(part(view.container, '[data-project-id="trip"]').getAttribute('aria-current')).toBe('page'),
    );
    expect(inbox.getAttribute('aria-current')).toBeNull();
    await fireEvent.keyDown(part(view.container, '[data-area-id="home"]'), { key: 'Enter' });
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/area/home'));
  });

  it('marks no row current on a tag screen, and Today again on Today', async () => {
    const { view, router } = await mountSidebar('/tag/work');
    expect(view.container.querySelectorAll('[aria-current="page"]')).toHaveLength(0);
    await router.push('/today');
    await waitFor(() =>
      expect(part(view.container, '[data-nav-id="today"]').getAttribute('aria-current')).toBe('page'),
    );
  });

  it.each([
    ['the search row', 0, (c: Element) => c.querySelectorAll('button')[0]!],
    ['the settings row', 0, (c: Element) => [...c.querySelectorAll('button')].at(-1)!],
    ['a section row', 4, (c: Element) => part(c, '[data-nav-id="upcoming"]')],
    ['empty space', 4, (c: Element) => part(c, 'nav')],
  ] as const)('a right-click on %s opens %i entries', async (_case, entries, target) => {
    const { view } = await mountSidebar();
    await fireEvent.contextMenu(target(view.container), { clientX: 40, clientY: 40 });
    // Where no menu may open, the check must come after the menu's own loading would have run.
    await new Promise((resolve) => setTimeout(resolve));
    await waitFor(() =>
      expect(document.body.querySelectorAll('[role="menuitem"], [role="separator"]').length).toBe(entries),
    );
  });

  it.each([
    ['a project row', 'Trip', 'project.complete'],
    ['an area row', 'Home', 'favorites.add'],
  ] as const)('a right-click on %s opens its menu, and again after it closed', async (_case, name, first) => {
    const { view } = await mountSidebar();
    const row = treeRows(view.container).find((node) => node.textContent?.includes(name))!;
    for (let round = 0; round < 2; round += 1) {
      await fireEvent.contextMenu(row, { clientX: 40, clientY: 40 });
      await vi.waitFor(() =>
        expect(document.body.querySelector('[role="menuitem"]')?.textContent).toContain(t(first)),
      );
      document.body
        .querySelector('[role="menu"]')!
        .dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      await vi.waitFor(() => expect(document.body.querySelector('[role="menu"]')).toBeNull());
    }
  });
});
