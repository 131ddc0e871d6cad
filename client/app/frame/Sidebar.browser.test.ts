import '../../assets/styles/global.css';
import { useAreasStore, useItemsStore, useProjectsStore } from '@core';
import { makeArea, makeItem, makeProject, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { commands, page, userEvent } from 'vitest/browser';
import { draggable, monitorForElements } from '@atlaskit/pragmatic-drag-and-drop/element/adapter';
import type { ItemDragData } from '@lists';
import { createAppRouter } from '../router/createAppRouter';
import Sidebar from './Sidebar.vue';

const { t } = useI18n();
const storeEngine = useStoreEngines();

afterEach(() => cleanup());

async function showSidebar({ looseProject = true } = {}) {
  await page.viewport(1280, 800);
  const engine = storeEngine();
  await engine.ctx.areas.putMany([
    makeArea('home', { name: 'Home' }),
    makeArea('garden', { name: 'Garden', parentId: 'home' }),
  ]);
  await engine.ctx.projects.putMany([
    makeProject('trip', { name: 'Trip', order: 'V', areaId: looseProject ? null : 'home' }),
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

describe('Sidebar drops under a real drag', () => {
  afterEach(async () => {
    await commands.testMouse('up');
    document.querySelector('[data-test-source]')?.remove();
  });

  const centreOf = (element: Element) => {
    const box = element.getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2] as const;
  };
  const projectRow = (id: string) => document.querySelector<HTMLElement>(`[data-project-id="${id}"]`)!;
  const inboxRow = () => document.querySelector<HTMLElement>('[data-nav-id="inbox"]')!;
  const projectsSection = () => document.querySelector<HTMLElement>('section.sidebar__section')!;
  const projectsHeading = () => screen.getByRole('heading', { name: t('nav.projects') });
  const twoFrames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

  /** A list row's stand-in outside the sidebar, dragged by the toolkit with the given payload. */
  function itemSource(payload: ItemDragData): HTMLElement {
    const source = document.createElement('div');
    source.dataset.testSource = '';
    source.textContent = 'Dragged row';
    source.style.cssText = 'position: fixed; left: 1000px; top: 700px; width: 200px; height: 36px;';
    document.body.append(source);
    draggable({ element: source, getInitialData: () => ({ ...payload }) });
    return source;
  }

  /**
   * Presses on `source`, moves onto `target`, and drops there: whether `over` held while the
   * pointer was there, and the drop targets that took the drop.
   */
  async function drag(source: Element, target: () => Element, over: () => boolean = () => false) {
    let takenBy: Element[] = [];
    const stop = monitorForElements({
      onDrop: ({ location }) => (takenBy = location.current.dropTargets.map((drop) => drop.element)),
    });
    const [sx, sy] = centreOf(source);
    await commands.testMouse('down', sx, sy);
    await commands.testMouse('move', sx + 8, sy + 8, 4);
    const [tx, ty] = centreOf(target());
    await commands.testMouse('move', tx, ty, 8);
    await twoFrames();
    const seen = over();
    await commands.testMouse('up');
    await twoFrames();
    stop();
    return { seen, takenBy };
  }

  it('a project taken out of its area onto the Projects heading becomes a loose project', async () => {
    await showSidebar();
    const projects = useProjectsStore();
    const { seen: ringed, takenBy } = await drag(projectRow('beds'), projectsHeading, () =>
      projectsSection().classList.contains('sidebar__section--over'),
    );
    expect(ringed).toBe(true);
    expect(takenBy).toEqual([projectsSection()]);
    await waitFor(() => expect(projects.byId.get('beds')?.areaId ?? null).toBeNull());
    await waitFor(() => expect(projectsSection().contains(projectRow('beds'))).toBe(true));
    expect(projectsSection().classList.contains('sidebar__section--over')).toBe(false);
  });

  it('with no loose project, a project drag shows the Projects drop hint, which takes the drop', async () => {
    await showSidebar({ looseProject: false });
    const projects = useProjectsStore();
    const hint = () => projectsSection().querySelector('.sidebar__hint')!;
    expect(hint().classList.contains('sidebar__hint--shown')).toBe(false);
    const { seen: shown, takenBy } = await drag(projectRow('beds'), hint, () =>
      hint().classList.contains('sidebar__hint--shown'),
    );
    expect(shown).toBe(true);
    expect(takenBy).toEqual([projectsSection()]);
    await waitFor(() => expect(projects.byId.get('beds')?.areaId ?? null).toBeNull());
    await waitFor(() => expect(projectsSection().contains(projectRow('beds'))).toBe(true));
  });

  it('the Inbox row refuses a project, and the Projects section refuses a row', async () => {
    await showSidebar();
    const projects = useProjectsStore();
    const items = useItemsStore();
    const onInbox = await drag(projectRow('beds'), inboxRow);
    expect(onInbox.takenBy).toEqual([]);
    expect(projects.byId.get('beds')?.areaId).toBe('home');
    await items.update('a', { inbox: false, projectId: 'trip' });
    const onProjects = await drag(
      itemSource({ kind: 'item', id: 'a', group: 'inbox' }),
      projectsHeading,
      () => projectsSection().classList.contains('sidebar__section--over'),
    );
    expect(onProjects).toEqual({ seen: false, takenBy: [] });
    expect(items.byId.get('a')).toMatchObject({ inbox: false, projectId: 'trip' });
  });

  it.each([
    { name: 'an own row', scopeId: undefined, filed: true },
    { name: "a shared list's row", scopeId: 'scope-1', filed: false },
  ])('the Inbox row takes $name: $filed', async ({ scopeId, filed }) => {
    await showSidebar();
    const items = useItemsStore();
    await items.update('a', { inbox: false, projectId: 'trip' });
    const payload: ItemDragData = {
      kind: 'item',
      id: 'a',
      group: 'project:trip',
      ...(scopeId ? { scopeId } : {}),
    };
    const { takenBy } = await drag(itemSource(payload), inboxRow);
    expect(takenBy).toEqual(filed ? [inboxRow()] : []);
    if (filed)
      await waitFor(() => expect(items.byId.get('a')).toMatchObject({ inbox: true, projectId: null }));
    else {
      await twoFrames();
      expect(items.byId.get('a')).toMatchObject({ inbox: false, projectId: 'trip' });
    }
  });
});
