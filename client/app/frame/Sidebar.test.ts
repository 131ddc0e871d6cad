// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils';
import { useAreasStore, useItemsStore, useProjectsStore } from '@core';
import { makeArea, makeItem, makeProject, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from '../router/createAppRouter';
import Sidebar from './Sidebar.vue';
import { useNavSections } from '@shell';

const { t } = useI18n();
const storeEngine = useStoreEngines();

afterEach(() => {
  useNavSections().set('areas', true);
  document.body.innerHTML = '';
});
// Runs before the hook above: a sidebar still mounted would otherwise redraw into a cleared page.
enableAutoUnmount(afterEach);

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
  const wrapper = mount(Sidebar, { global: { plugins: [router] }, attachTo: document.body });
  await flushPromises();
  // The tree rows' menus load on first use.
  await vi.waitFor(() => expect(wrapper.findAll('.sidebar-tree-row').length).toBeGreaterThan(0), {
    timeout: 20_000,
  });
  return { wrapper, router };
}

const rowNames = (wrapper: Awaited<ReturnType<typeof mountSidebar>>['wrapper']) =>
  wrapper.findAll('.sidebar-tree-row').map((row) => row.find('.sidebar-tree-row__name').text());

describe('Sidebar', () => {
  it('lists open loose projects with their children, then the areas; a nested area starts folded', async () => {
    const { wrapper } = await mountSidebar();
    expect(rowNames(wrapper)).toEqual(['Trip', 'Packing', 'Later', 'Home', 'Garden', 'Beds']);
    expect(wrapper.text()).not.toContain('Finished');
    const later = wrapper.findAll('.sidebar-tree-row__name').find((name) => name.text() === 'Later')!;
    expect(later.classes()).toContain('sidebar-tree-row__name--parked');
  });

  it('with areas hidden, area projects join the Projects section and the Areas section goes', async () => {
    useNavSections().set('areas', false);
    const { wrapper } = await mountSidebar();
    expect([...rowNames(wrapper)].sort()).toEqual(['Beds', 'Later', 'Packing', 'Trip']);
    expect(wrapper.text()).not.toContain(t('nav.areas'));
  });

  it('folds an area without navigating', async () => {
    const { wrapper, router } = await mountSidebar('/inbox');
    const fold = wrapper.get('[data-area-id="home"] button');
    expect(fold.attributes('aria-expanded')).toBe('true');
    await fold.trigger('click');
    expect(fold.attributes('aria-expanded')).toBe('false');
    expect(rowNames(wrapper)).not.toContain('Beds');
    expect(router.currentRoute.value.path).toBe('/inbox');
  });

  it('marks the active row of each kind and hides a count of 0', async () => {
    const { wrapper, router } = await mountSidebar('/inbox');
    expect(wrapper.get('[data-nav-id="inbox"]').attributes('aria-current')).toBe('page');
    expect(wrapper.get('[data-nav-id="inbox"]').text()).toContain('1');
    expect(wrapper.get('[data-nav-id="today"]').text()).toBe(t('nav.today'));
    await router.push('/project/trip');
    await flushPromises();
    expect(wrapper.get('[data-project-id="trip"]').attributes('aria-current')).toBe('page');
    expect(wrapper.get('[data-nav-id="inbox"]').attributes('aria-current')).toBeUndefined();
    await wrapper.get('[data-area-id="home"]').trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(router.currentRoute.value.path).toBe('/area/home');
  });

  it('marks no row current on a tag screen, and Today again on Today', async () => {
    const { wrapper, router } = await mountSidebar('/tag/work');
    expect(wrapper.findAll('[aria-current="page"]')).toHaveLength(0);
    await router.push('/today');
    await flushPromises();
    expect(wrapper.get('[data-nav-id="today"]').attributes('aria-current')).toBe('page');
  });

  type SidebarWrapper = Awaited<ReturnType<typeof mountSidebar>>['wrapper'];
  it.each([
    ['the search row', 0, (w: SidebarWrapper) => w.findAll('button')[0]!],
    ['the settings row', 0, (w: SidebarWrapper) => w.findAll('button').at(-1)!],
    ['a section row', 4, (w: SidebarWrapper) => w.get('[data-nav-id="upcoming"]')],
    ['empty space', 4, (w: SidebarWrapper) => w.get('nav')],
  ] as const)('a right-click on %s opens %i entries', async (_case, entries, target) => {
    const { wrapper } = await mountSidebar();
    await target(wrapper).trigger('contextmenu', { clientX: 40, clientY: 40 });
    await flushPromises();
    expect(document.body.querySelectorAll('[role="menuitem"], [role="separator"]').length).toBe(entries);
  });

  it.each([
    ['a project row', 'Trip', 'project.complete'],
    ['an area row', 'Home', 'favorites.add'],
  ] as const)('a right-click on %s opens its menu, and again after it closed', async (_case, name, first) => {
    const { wrapper } = await mountSidebar();
    const row = wrapper.findAll('.sidebar-tree-row').find((node) => node.text().includes(name))!;
    for (let round = 0; round < 2; round += 1) {
      await row.trigger('contextmenu', { clientX: 40, clientY: 40 });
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
