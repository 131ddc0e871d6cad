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
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../testing/listPage';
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

async function mountProject(seed: Seed, projectId = 'p') {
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
      await paintListPage(theme, width);
      await mountProject({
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
      });
      const title = await screen.findByRole('heading', { level: 1, name: 'Garden' });
      const banner = screen.getByTestId('project-parked-banner');
      expect(within(banner).getByRole('button', { name: t('someday.activate') })).toBeTruthy();
      const more = await screen.findByTestId('project-notes-more', {}, { timeout: 5000 });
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
});
