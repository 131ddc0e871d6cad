import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import {
  getEngine,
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
import { accentPalette, useOverlays } from '@shell';
import {
  listScreenshot,
  LIST_THEMES,
  paintListPage,
  resetListPage,
  type ListTheme,
} from '../testing/listPage';
import AreaScreen from './AreaScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  resetListPage();
  localStorage.clear();
});

async function mountArea(
  seed: { areas?: Area[]; projects?: Project[]; items?: Item[] },
  width = 1280,
  theme: ListTheme = 'light',
) {
  await paintListPage(theme, width);
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.areas.putMany(seed.areas ?? [makeArea('home', { name: 'Home', color: 'teal' })]);
  await engine.ctx.projects.putMany(seed.projects ?? []);
  await engine.ctx.items.putMany(seed.items ?? []);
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
  await router.push('/area/home');
  render(AreaScreen, { props: { areaId: 'home' }, global: { plugins: [pinia, router] } });
  return { router };
}

const full = () => ({
  areas: [
    makeArea('home', { name: 'Home', color: 'teal', order: 'B' }),
    makeArea('rosy', { name: 'Garden', color: 'rose', parentId: 'home', order: 'B' }),
    makeArea('plain', { name: 'Cellar', color: 'nothing', parentId: 'home', order: 'D' }),
  ],
  projects: [
    makeProject('open', { name: 'Kitchen', areaId: 'home', order: 'B' }),
    makeProject('parked', { name: 'Attic', areaId: 'home', someday: true, order: 'D' }),
    makeProject('done', { name: 'Roof', areaId: 'home', completedAt: '2025-01-01T00:00:00.000Z' }),
    makeProject('sub', { name: 'Shelves', areaId: 'home', parentId: 'open' }),
  ],
  items: [
    makeItem('loose', { title: 'Call the plumber', areaId: 'home', order: 'B' }),
    makeItem('filed', { title: 'Paint the walls', areaId: 'home', projectId: 'open', order: 'C' }),
    makeItem('closed', { title: 'Old chore', areaId: 'home', completedAt: '2025-01-01T00:00:00.000Z' }),
  ],
});

describe('AreaScreen', () => {
  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'lists sub-areas, open top-level projects and loose open items (%s, %i px)',
    async (theme, width) => {
      await mountArea(full(), width, theme);
      const title = await screen.findByRole('heading', { level: 1, name: 'Home' });
      const areaRows = await screen.findAllByTestId('area-row');
      const projectRows = screen.getAllByTestId('project-row');
      expect(areaRows.map((row) => row.textContent)).toEqual([
        expect.stringContaining('Garden'),
        expect.stringContaining('Cellar'),
      ]);
      expect(projectRows.map((row) => row.querySelector('.container-row__name')?.textContent)).toEqual([
        'Kitchen',
        'Attic',
      ]);
      expect(within(projectRows[1]!).getByTestId('project-parked').textContent).toBe(t('someday.title'));
      expect(screen.queryByText('Roof')).toBeNull();
      expect(screen.queryByText('Shelves')).toBeNull();
      expect(await screen.findByText('Call the plumber')).toBeTruthy();
      expect(screen.queryByText('Paint the walls')).toBeNull();
      expect(screen.queryByText('Old chore')).toBeNull();
      for (const row of [...areaRows, ...projectRows]) {
        const box = row.getBoundingClientRect();
        expect(box.top).toBeGreaterThanOrEqual(title.getBoundingClientRect().bottom);
        expect(box.right).toBeLessThanOrEqual(width + 0.5);
        expect(box.height).toBeGreaterThanOrEqual(34);
      }
      await listScreenshot(`area-${theme}-${width}`);
    },
  );

  it('draws a rose sub-area in rose and one without a known colour in the area’s colour', async () => {
    await mountArea(full());
    const [rosy, plain] = await screen.findAllByTestId('area-row');
    const background = (row: HTMLElement) =>
      getComputedStyle(row.querySelector<HTMLElement>('.container-icon')!).backgroundColor;
    const probe = document.createElement('span');
    document.body.append(probe);
    const colourOf = (value: string) => {
      probe.style.backgroundColor = value;
      return getComputedStyle(probe).backgroundColor;
    };
    expect(background(rosy!)).toBe(colourOf(accentPalette.rose));
    expect(background(plain!)).toBe(colourOf(accentPalette.teal));
    probe.remove();
  });

  it('shows no empty state with only projects', async () => {
    await mountArea({ ...full(), items: [] });
    await screen.findAllByTestId('project-row');
    expect(screen.queryByText(t('area.emptyTitle'))).toBeNull();
  });

  it('renaming to blanks keeps the name; a new name is saved', async () => {
    await mountArea(full());
    await userEvent.click(await screen.findByRole('heading', { level: 1, name: 'Home' }));
    const field = screen.getByRole('textbox', { name: t('editArea.name') });
    await userEvent.clear(field);
    await userEvent.type(field, '   {Enter}');
    expect(await screen.findByRole('heading', { level: 1, name: 'Home' })).toBeTruthy();
    await userEvent.click(screen.getByRole('heading', { level: 1, name: 'Home' }));
    await userEvent.type(screen.getByRole('textbox', { name: t('editArea.name') }), '{End} and yard{Enter}');
    await waitFor(async () => expect((await getEngine().ctx.areas.get('home'))?.name).toBe('Home and yard'));
  });

  it('a right-click on the page column beside the list offers to add a task to the area', async () => {
    await mountArea(full());
    const page = await screen.findByTestId('area-page');
    const box = page.getBoundingClientRect();
    page.dispatchEvent(
      new MouseEvent('contextmenu', {
        bubbles: true,
        cancelable: true,
        clientX: box.left + 4,
        clientY: box.bottom - 20,
      }),
    );
    await userEvent.click(await screen.findByRole('menuitem', { name: t('common.addTask') }));
    const overlays = useOverlays();
    expect(overlays.quickAddOpen).toBe(true);
    expect(overlays.quickAddContext).toEqual({ areaId: 'home', projectId: null });
    overlays.quickAddOpen = false;
  });
});
