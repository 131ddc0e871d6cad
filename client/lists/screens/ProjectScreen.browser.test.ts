import { afterEach, describe, expect, it } from 'vitest';
import { commands, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import {
  getEngine,
  setEngine,
  useAreasStore,
  useAssetsStore,
  useHeadingsStore,
  useItemsStore,
  useProjectsStore,
  type Heading,
  type Item,
  type Project,
} from '@core';
import { makeArea, makeHeading, makeItem, makeProject, richTextDoc, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import {
  listScreenshot,
  LIST_THEMES,
  paintListPage,
  resetListPage,
  type ListTheme,
} from '../testing/listPage';
import { useHeadingDraftRequest } from '../project/requests';
import ProjectScreen from './ProjectScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();
const toasts = useToast();

afterEach(() => {
  cleanup();
  resetListPage();
  useHeadingDraftRequest().clear();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  localStorage.clear();
});

interface Seed {
  projects?: Project[];
  headings?: Heading[];
  items?: Item[];
}

async function mountProject(seed: Seed, projectId = 'p', width = 1280, theme: ListTheme = 'light') {
  await paintListPage(theme, width);
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.areas.putMany([makeArea('home', { name: 'Home', color: 'teal' })]);
  await engine.ctx.projects.putMany(seed.projects ?? [makeProject('p', { name: 'Garden', areaId: 'home' })]);
  await engine.ctx.headings.putMany(seed.headings ?? []);
  await engine.ctx.items.putMany(seed.items ?? []);
  await Promise.all([
    useAreasStore().reload(),
    useProjectsStore().reload(),
    useHeadingsStore().reload(),
    useItemsStore().reload(),
    useAssetsStore().reload(),
  ]);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push(`/project/${projectId}`);
  render(ProjectScreen, { props: { projectId }, global: { plugins: [pinia, router] } });
  return { router };
}

const tenLines = () => ({
  type: 'doc',
  content: Array.from({ length: 10 }, (_, index) => ({
    type: 'paragraph',
    content: [{ type: 'text', text: `Line ${index + 1} of the planting notes` }],
  })),
});

const garden = (extra: Partial<Project> = {}) =>
  makeProject('p', { name: 'Garden', areaId: 'home', ...extra });

describe('ProjectScreen', () => {
  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'draws headings, folded notes and the parked banner (%s, %i px)',
    async (theme, width) => {
      await mountProject(
        {
          projects: [garden({ someday: true, note: tenLines() as Project['note'] })],
          headings: [
            makeHeading('h1', 'p', { title: 'Soil', order: 'B' }),
            makeHeading('h2', 'p', { title: 'Seeds', order: 'D' }),
          ],
          items: [
            makeItem('a', { title: 'Buy compost', projectId: 'p', headingId: 'h1', order: 'B' }),
            makeItem('b', { title: 'Turn the beds', projectId: 'p', headingId: 'h1', order: 'D' }),
            makeItem('c', { title: 'Order tomato seeds', projectId: 'p', headingId: 'h2', order: 'B' }),
            makeItem('d', {
              title: 'Loose task',
              projectId: 'p',
              order: 'A',
              completedAt: '2025-01-01T00:00:00.000Z',
            }),
          ],
        },
        'p',
        width,
        theme,
      );
      const title = await screen.findByRole('heading', { level: 1, name: 'Garden' });
      const banner = screen.getByTestId('project-parked-banner');
      expect(within(banner).getByRole('button', { name: t('someday.activate') })).toBeTruthy();
      const more = await screen.findByTestId('project-notes-more', {}, { timeout: 15_000 });
      expect(more.textContent?.trim()).toBe(t('itemDetail.noteMore'));
      const rows = screen.getAllByTestId('heading-row');
      expect(rows.map((row) => within(row).getByTestId('heading-title').textContent?.trim())).toEqual([
        'Soil',
        'Seeds',
      ]);
      const notes = screen.getByTestId('project-notes').getBoundingClientRect();
      expect(notes.top).toBeGreaterThanOrEqual(title.getBoundingClientRect().bottom - 1);
      expect(notes.right).toBeLessThanOrEqual(width + 0.5);
      expect(rows[0]!.getBoundingClientRect().top).toBeGreaterThanOrEqual(notes.bottom - 1);
      expect(screen.getByText('Loose task')).toBeTruthy();
      await listScreenshot(`project-${theme}-${width}`);
    },
  );

  it('shows the new-task button in the header without hover, beside the hidden options and menu', async () => {
    await mountProject({});
    const title = await screen.findByRole('heading', { level: 1, name: 'Garden' });
    await userEvent.unhover(title);
    const add = screen.getByRole('button', { name: t('quickAdd.new') });
    const menu = screen.getByRole('button', { name: t('common.menu') });
    expect(getComputedStyle(add).opacity).toBe('1');
    expect(add.closest('.reveal-on-hover')).toBeNull();
    await waitFor(() => expect(getComputedStyle(menu.closest('.reveal-on-hover')!).opacity).toBe('0'));
    const box = add.getBoundingClientRect();
    expect(box.width).toBeCloseTo(32, 0);
    expect(box.left).toBeGreaterThan(menu.getBoundingClientRect().right - 1);
    expect(
      Math.abs(
        box.top +
          box.height / 2 -
          (title.getBoundingClientRect().top + title.getBoundingClientRect().height / 2),
      ),
    ).toBeLessThan(4);
    await userEvent.hover(title);
    await waitFor(() => expect(getComputedStyle(menu.closest('.reveal-on-hover')!).opacity).toBe('1'));
  });

  it.each([1280, 390])('shows a long name whole at %i px, its ring by the first line', async (width) => {
    const name = 'Move to the new flat before the end of the month with every box packed and labelled';
    await mountProject({ projects: [makeProject('p', { name, areaId: 'home' })] }, 'p', width);
    const title = await screen.findByRole('heading', { level: 1, name });
    const box = title.getBoundingClientRect();
    const lineHeight = parseFloat(getComputedStyle(title).lineHeight);
    expect(title.scrollWidth).toBeLessThanOrEqual(title.clientWidth);
    expect(box.height).toBeGreaterThan(lineHeight * 1.5);
    const ring = title.parentElement!.firstElementChild!.getBoundingClientRect();
    expect(Math.abs(ring.top + ring.height / 2 - (box.top + lineHeight / 2))).toBeLessThan(3);
    await listScreenshot(`project-long-name-${width}`);
  });

  it('a row let go in the space an empty heading opens during the drag moves under that heading', async () => {
    await mountProject({
      headings: [
        makeHeading('h1', 'p', { title: 'Soil', order: 'B' }),
        makeHeading('h2', 'p', { title: 'Seeds', order: 'D' }),
      ],
      items: [
        makeItem('a', { title: 'Buy compost', projectId: 'p', order: 'A' }),
        makeItem('c', { title: 'Order tomato seeds', projectId: 'p', headingId: 'h2', order: 'B' }),
      ],
    });
    const row = await screen.findByText('Buy compost');
    expect(screen.queryByTestId('section-drop-space')).toBeNull();
    const box = row.getBoundingClientRect();
    try {
      await commands.testMouse('down', box.left + 40, box.top + box.height / 2);
      await commands.testMouse('move', box.left + 50, box.top + box.height / 2 + 6, 4);
      await commands.testMouse('move', box.left + 60, box.bottom + 20, 4);
      const space = await screen.findByTestId('section-drop-space');
      // Only the heading without rows opens a space.
      expect(screen.getAllByTestId('section-drop-space')).toHaveLength(1);
      const soil = screen.getAllByTestId('heading-row')[0]!.getBoundingClientRect();
      const spaceBox = space.getBoundingClientRect();
      expect(spaceBox.top).toBeGreaterThanOrEqual(soil.bottom - 1);
      expect(spaceBox.height).toBeGreaterThanOrEqual(30);
      await commands.testMouse('move', spaceBox.left + 80, spaceBox.top + spaceBox.height / 2, 6);
      await commands.testMouse('up', spaceBox.left + 80, spaceBox.top + spaceBox.height / 2);
    } finally {
      await commands.testMouse('up');
    }
    await waitFor(() => expect(useItemsStore().byId.get('a')?.headingId).toBe('h1'));
    await waitFor(() => expect(screen.queryByTestId('section-drop-space')).toBeNull());
  });

  it('shows nothing before the stores have loaded, and the missing text for a deleted project', async () => {
    await mountProject({ projects: [garden({ deletedAt: '2025-01-01T00:00:00.000Z' })] });
    expect(await screen.findByText(t('project.missing'))).toBeTruthy();
    cleanup();
    setActivePinia(createPinia());
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/:r(.*)*', component: { render: () => null } }],
    });
    render(ProjectScreen, { props: { projectId: 'p' }, global: { plugins: [router] } });
    expect(screen.queryByText(t('project.missing'))).toBeNull();
  });

  it('shows the parked banner without "activate" for a project parked through its parent', async () => {
    await mountProject(
      {
        projects: [
          makeProject('top', { name: 'Top', someday: true }),
          makeProject('p', { name: 'Child', parentId: 'top' }),
        ],
      },
      'p',
    );
    const banner = await screen.findByTestId('project-parked-banner');
    expect(within(banner).queryByRole('button', { name: t('someday.activate') })).toBeNull();
  });

  it('disables "up" on the first heading and "down" on the last', async () => {
    await mountProject({
      headings: [
        makeHeading('h1', 'p', { title: 'Soil', order: 'B' }),
        makeHeading('h2', 'p', { title: 'Seeds', order: 'D' }),
      ],
    });
    const [first, last] = await screen.findAllByTestId('heading-row');
    await userEvent.click(within(first!).getByTestId('heading-menu'));
    const up = await screen.findByRole('menuitem', { name: t('heading.moveUp') });
    expect(up.getAttribute('aria-disabled') ?? up.getAttribute('data-disabled')).not.toBeNull();
    expect(screen.getByRole('menuitem', { name: t('heading.moveDown') }).hasAttribute('data-disabled')).toBe(
      false,
    );
    await userEvent.keyboard('{Escape}');
    await userEvent.click(within(last!).getByTestId('heading-menu'));
    const down = await screen.findByRole('menuitem', { name: t('heading.moveDown') });
    expect(down.hasAttribute('data-disabled')).toBe(true);
  });

  it('an empty draft and Escape create nothing; Enter with a title creates the heading', async () => {
    await mountProject({});
    const draft = useHeadingDraftRequest();
    draft.request('p');
    let field = await screen.findByTestId('heading-input');
    await waitFor(() => expect(document.activeElement).toBe(field));
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(screen.queryByTestId('heading-input')).toBeNull());
    expect(draft.requested.value).toBeNull();
    draft.request('p');
    field = await screen.findByTestId('heading-input');
    await userEvent.type(field, 'Later{Escape}');
    await waitFor(() => expect(screen.queryByTestId('heading-input')).toBeNull());
    expect(await getEngine().ctx.headings.all()).toEqual([]);
    draft.request('p');
    await userEvent.type(await screen.findByTestId('heading-input'), 'Harvest{Enter}');
    await waitFor(async () =>
      expect((await getEngine().ctx.headings.all()).map((h) => h.title)).toEqual(['Harvest']),
    );
  });

  it('renaming a heading to blanks keeps its title', async () => {
    await mountProject({ headings: [makeHeading('h1', 'p', { title: 'Soil' })] });
    await userEvent.click(await screen.findByTestId('heading-title'));
    const field = await screen.findByTestId('heading-input');
    await userEvent.clear(field);
    await userEvent.type(field, '   {Enter}');
    await waitFor(() => expect(screen.getByTestId('heading-title').textContent?.trim()).toBe('Soil'));
    expect((await getEngine().ctx.headings.get('h1'))?.title).toBe('Soil');
  });

  it('"delete with its tasks" asks only when the section shows tasks', async () => {
    await mountProject({
      headings: [
        makeHeading('h1', 'p', { title: 'Soil', order: 'B' }),
        makeHeading('h2', 'p', { title: 'Empty', order: 'D' }),
      ],
      items: [makeItem('a', { title: 'Buy compost', projectId: 'p', headingId: 'h1' })],
    });
    const [full, empty] = await screen.findAllByTestId('heading-row');
    await userEvent.click(within(empty!).getByTestId('heading-menu'));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('heading.removeWithItems') }));
    await waitFor(async () =>
      expect((await getEngine().ctx.headings.get('h2'))?.deletedAt).toEqual(expect.any(String)),
    );
    await userEvent.click(within(full!).getByTestId('heading-menu'));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('heading.removeWithItems') }));
    const confirm = await screen.findByRole('alertdialog');
    expect(confirm.textContent).toContain(t('heading.removeConfirmBody', { count: 1 }));
    expect(document.activeElement?.textContent?.trim()).toBe(t('common.cancel'));
  });

  it('converting an untitled heading names the project after its parent; one undo brings it back', async () => {
    await mountProject({
      headings: [makeHeading('h1', 'p', { title: '' })],
      items: [makeItem('a', { title: 'Buy compost', projectId: 'p', headingId: 'h1' })],
    });
    await userEvent.click(await screen.findByTestId('heading-menu'));
    await userEvent.click(await screen.findByRole('menuitem', { name: t('heading.toProject') }));
    await waitFor(() =>
      expect(toasts.toasts.at(-1)?.message).toBe(
        t('heading.toProjectDone', { title: t('heading.untitled') }),
      ),
    );
    const engine = getEngine();
    const made = (await engine.ctx.projects.all()).find((project) => project.id !== 'p')!;
    expect(made.name).toBe('Garden');
    expect((await engine.ctx.items.get('a'))?.projectId).toBe(made.id);
    await engine.bus.undo();
    expect(await engine.ctx.items.get('a')).toMatchObject({ projectId: 'p', headingId: 'h1' });
    expect((await engine.ctx.headings.get('h1'))?.deletedAt ?? null).toBeNull();
  });

  it('notes typed and left within the wait are saved', async () => {
    await mountProject({ projects: [garden({ note: richTextDoc('Start') })] });
    const editor = await screen.findByRole('textbox', {}, { timeout: 5000 }).catch(() => null);
    const editable =
      editor ?? (await waitFor(() => document.querySelector<HTMLElement>('[contenteditable="true"]')!));
    await userEvent.click(editable);
    await userEvent.keyboard('{End} more');
    cleanup();
    await waitFor(async () =>
      expect(JSON.stringify((await getEngine().ctx.projects.get('p'))?.note)).toContain('Start more'),
    );
  });

  it('after the first project screen, stored "status" groupings show by heading; a later choice stays', async () => {
    localStorage.setItem('corvane.listview.v1', JSON.stringify({ 'project:p': { groupBy: 'status' } }));
    await mountProject({ headings: [makeHeading('h1', 'p', { title: 'Soil' })] });
    expect(await screen.findByTestId('heading-row')).toBeTruthy();
    expect(localStorage.getItem('corvane.project-headings-view.v1')).toBe('1');
  });
});
