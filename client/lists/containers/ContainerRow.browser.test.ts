import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import {
  setEngine,
  useAreasStore,
  useAssetsStore,
  useItemsStore,
  useProjectsStore,
  type Area,
  type Item,
  type Project,
} from '@core';
import { makeArea, makeItem, makeProject, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { usePreferences, useOverlays } from '@shell';
import {
  listScreenshot,
  LIST_THEMES,
  paintListPage,
  resetListPage,
  type ListTheme,
} from '../testing/listPage';
import ContainerDialogs from './ContainerDialogs.vue';
import ContainerRow from './ContainerRow.vue';
import ContainerMenu from './ContainerMenu.vue';

const { t } = useI18n();
const engines = useTestEngines();
const preferences = usePreferences();

afterEach(() => {
  cleanup();
  resetListPage();
  preferences.setShowProjectCounts(true);
  const overlays = useOverlays();
  overlays.editProjectId = null;
});

async function seed(projects: Project[], items: Item[], areas: Area[] = []) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.areas.putMany(areas);
  await engine.ctx.projects.putMany(projects);
  await engine.ctx.items.putMany(items);
  await Promise.all([
    useAreasStore().reload(),
    useProjectsStore().reload(),
    useItemsStore().reload(),
    useAssetsStore().reload(),
  ]);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/');
  return { pinia, router };
}

const done = '2025-01-01T00:00:00.000Z';

describe('ContainerRow', () => {
  it('labels 3 of 4 done as 75 % and shows the open count only while counts are on', async () => {
    await paintListPage('light');
    const { pinia, router } = await seed(
      [makeProject('p', { name: 'Garden' }), makeProject('empty', { name: 'Empty' })],
      [
        makeItem('a', { projectId: 'p', completedAt: done }),
        makeItem('b', { projectId: 'p', completedAt: done }),
        makeItem('c', { projectId: 'p', completedAt: done }),
        makeItem('d', { projectId: 'p' }),
        makeItem('d1', { projectId: 'p', parentId: 'd' }),
      ],
    );
    const projects = useProjectsStore();
    render(
      {
        components: { ContainerRow },
        template:
          '<div><ContainerRow kind="project" :container="p" color="var(--accent)" /><ContainerRow kind="project" :container="e" color="var(--accent)" /></div>',
        data: () => ({ p: projects.byId.get('p'), e: projects.byId.get('empty') }),
      },
      { global: { plugins: [pinia, router] } },
    );
    const [garden, empty] = await screen.findAllByTestId('project-row');
    expect(within(garden!).getByRole('img', { name: t('entity.progress', { percent: 75 }) })).toBeTruthy();
    expect(within(empty!).queryByTestId('project-progress')).toBeNull();
    expect(within(garden!).getByTestId('container-count').textContent).toBe('1');
    expect(within(empty!).queryByTestId('container-count')).toBeNull();
    preferences.setShowProjectCounts(false);
    await waitFor(() => expect(within(garden!).queryByTestId('container-count')).toBeNull());
  });

  it('counts an area’s open items with those of its projects, not those of its sub-areas', async () => {
    await paintListPage('light');
    const { pinia, router } = await seed(
      [makeProject('p', { areaId: 'home' })],
      [
        makeItem('a', { areaId: 'home' }),
        makeItem('b', { areaId: 'home', projectId: 'p' }),
        makeItem('c', { areaId: 'home', completedAt: done }),
        makeItem('d', { areaId: 'sub' }),
      ],
      [makeArea('home', { name: 'Home' }), makeArea('sub', { name: 'Sub', parentId: 'home' })],
    );
    const areas = useAreasStore();
    render(
      {
        components: { ContainerRow },
        template: '<ContainerRow kind="area" :container="a" color="var(--accent)" />',
        data: () => ({ a: areas.byId.get('home') }),
      },
      { global: { plugins: [pinia, router] } },
    );
    expect((await screen.findByTestId('container-count')).textContent).toBe('2');
  });

  it('Enter on the focused row opens the project', async () => {
    await paintListPage('light');
    const { pinia, router } = await seed([makeProject('p', { name: 'Garden' })], []);
    const projects = useProjectsStore();
    render(
      {
        components: { ContainerRow },
        template: '<ContainerRow kind="project" :container="p" color="var(--accent)" />',
        data: () => ({ p: projects.byId.get('p') }),
      },
      { global: { plugins: [pinia, router] } },
    );
    (await screen.findByTestId('project-row')).focus();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/project/p'));
  });
  it('a right-click opens the project’s menu at the pointer, again after Escape, never the page’s own', async () => {
    await paintListPage('light');
    const { pinia, router } = await seed([makeProject('p', { name: 'Garden' })], []);
    const projects = useProjectsStore();
    render(
      {
        components: { ContainerRow },
        template: '<ContainerRow kind="project" :container="p" color="var(--accent)" />',
        data: () => ({ p: projects.byId.get('p') }),
      },
      { global: { plugins: [pinia, router] } },
    );
    const row = await screen.findByTestId('project-row');
    const box = row.getBoundingClientRect();
    const at = { clientX: box.left + 40, clientY: box.top + box.height / 2 };
    for (let round = 0; round < 2; round += 1) {
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, ...at });
      row.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
      const menu = await screen.findByRole('menu', {}, { timeout: 15_000 });
      expect(within(menu).getAllByRole('menuitem')[0]?.textContent).toContain(t('project.complete'));
      await waitFor(() => {
        const menuBox = menu.getBoundingClientRect();
        expect(Math.abs(menuBox.left - at.clientX)).toBeLessThan(12);
        expect(Math.abs(menuBox.top - at.clientY)).toBeLessThan(12);
      });
      await userEvent.keyboard('{Escape}');
      await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    }
  });
});

describe('the container menu of a project and the project dialog', () => {
  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'opens by its button, a sheet on a phone; the delete confirmation focuses Cancel (%s, %i px)',
    async (theme: ListTheme, width) => {
      await paintListPage(theme, width);
      const { pinia, router } = await seed([makeProject('p', { name: 'Garden' })], []);
      const projects = useProjectsStore();
      render(
        {
          components: { ContainerMenu },
          template:
            '<ContainerMenu kind="project" :container="p"><button type="button">menu</button></ContainerMenu>',
          data: () => ({ p: projects.byId.get('p') }),
        },
        { global: { plugins: [pinia, router] } },
      );
      const trigger = screen.getByRole('button', { name: 'menu' });
      await userEvent.click(trigger);
      // The first menu of a run waits for its code to load.
      if (width < 768) {
        const sheet = await screen.findByRole('dialog', {}, { timeout: 15_000 });
        const box = sheet.getBoundingClientRect();
        expect(box.bottom).toBeLessThanOrEqual(844 + 0.5);
        expect(box.width).toBeGreaterThan(300);
        await listScreenshot(`project-menu-${theme}-${width}`);
        await userEvent.click(within(sheet).getByRole('button', { name: t('common.delete') }));
      } else {
        const menu = await screen.findByRole('menu', {}, { timeout: 15_000 });
        expect(within(menu).getAllByRole('menuitem')[0]?.textContent).toContain(t('project.complete'));
        await listScreenshot(`project-menu-${theme}-${width}`);
        await userEvent.keyboard('{Escape}');
        await waitFor(() => expect(document.activeElement).toBe(trigger));
        await userEvent.click(trigger);
        await screen.findByRole('menu');
        const onDelete = () =>
          document.activeElement?.getAttribute('role') === 'menuitem' &&
          document.activeElement.textContent?.trim() === t('common.delete');
        for (let step = 0; step < 20 && !onDelete(); step += 1) await userEvent.keyboard('{ArrowDown}');
        await userEvent.keyboard('{Enter}');
      }
      const confirm = await screen.findByRole('alertdialog');
      expect(confirm.textContent).toContain(t('editProject.confirmDelete'));
      await waitFor(() => expect(document.activeElement?.textContent?.trim()).toBe(t('common.cancel')));
      const box = confirm.getBoundingClientRect();
      expect(box.left).toBeGreaterThanOrEqual(0);
      expect(box.right).toBeLessThanOrEqual(width + 0.5);
      await listScreenshot(`project-delete-${theme}-${width}`);
    },
    60_000,
  );

  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'draws the project dialog inside the viewport, name focused (%s, %i px)',
    async (theme: ListTheme, width) => {
      await paintListPage(theme, width);
      const { pinia, router } = await seed(
        [makeProject('p', { name: 'Garden', areaId: 'home' })],
        [],
        [makeArea('home', { name: 'Home' })],
      );
      render(ContainerDialogs, { global: { plugins: [pinia, router] } });
      useOverlays().openEditProject('p');
      const dialog = await screen.findByRole('dialog');
      const name = within(dialog).getByRole('textbox', { name: t('editProject.name') });
      await waitFor(() => expect(document.activeElement).toBe(name));
      expect(within(dialog).getByRole('button', { name: t('icon.upload') })).toBeTruthy();
      const box = dialog.getBoundingClientRect();
      expect(box.left).toBeGreaterThanOrEqual(0);
      expect(box.right).toBeLessThanOrEqual(width + 0.5);
      expect(box.top).toBeGreaterThanOrEqual(0);
      expect(box.bottom).toBeLessThanOrEqual((width < 768 ? 844 : 800) + 0.5);
      await listScreenshot(`project-dialog-${theme}-${width}`);
    },
  );
});
