import { afterEach, describe, expect, it } from 'vitest';
import { page, userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { removeRecord, setEngine, type AppEngine } from '@core';
import {
  clearInstalledEngine,
  createFakeClock,
  makeComment,
  makeItem,
  makeProject,
  useTestEngines,
} from '@core/testing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { LIST_THEMES, paintListPage, resetListPage } from '../../testing/listPage';
import TrashScreen from './TrashScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();
const toasts = useToast();

afterEach(() => {
  cleanup();
  resetListPage();
  clearInstalledEngine();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
});

async function mountTrash(seed: (engine: AppEngine) => Promise<void>) {
  const engine = setEngine(engines({ clock: createFakeClock(Date.now()) }));
  await seed(engine);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/trash');
  render(TrashScreen, { global: { plugins: [router] } });
  return { engine, router };
}

async function projectWithTasks(engine: AppEngine, name: string, tasks: number) {
  await engine.ctx.projects.put(makeProject('p1', { name }));
  for (let index = 0; index < tasks; index += 1)
    await engine.ctx.items.put(makeItem(`t${index}`, { projectId: 'p1' }));
  await removeRecord(engine, 'projects', 'p1');
}

describe('TrashScreen', () => {
  it('restores a deleted project with its tasks, and the toast opens the project', async () => {
    const { engine, router } = await mountTrash((engine) => projectWithTasks(engine, 'Move house', 2));
    const today = await screen.findByRole('region', { name: t('datetime.today') });
    const row = within(today).getByTestId('trash-row');
    expect(row.textContent).toContain('Move house');
    expect(row.textContent).toContain(`${t('trash.project')} · ${t('trash.alsoItems', { count: 2 })}`);
    await userEvent.click(within(row).getByRole('button', { name: new RegExp(t('recovery.restore')) }));
    await waitFor(() => expect(screen.getByRole('heading', { name: t('recovery.empty') })).toBeTruthy());
    // The list empties on the restore's change; its toast follows once the restore has returned.
    await waitFor(() =>
      expect(toasts.toasts.at(-1)?.message).toBe(t('trash.restored', { title: 'Move house' })),
    );
    expect((await engine.ctx.items.get('t1'))?.deletedAt).toBeUndefined();
    const toast = toasts.toasts.at(-1);
    expect(toast?.action?.label).toBe(t('trash.open'));
    toast?.action?.run();
    await waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/project/p1'));
  });

  it('shows the failure banner with a retry when an owner is gone, keeping the entry', async () => {
    await mountTrash(async (engine) => {
      await engine.ctx.items.put(
        makeItem('orphan', { title: 'Orphan', projectId: 'gone', deletedAt: new Date().toISOString() }),
      );
    });
    const row = await screen.findByTestId('trash-row');
    await userEvent.click(within(row).getByRole('button', { name: new RegExp(t('recovery.restore')) }));
    const banner = await screen.findByRole('status');
    expect(banner.textContent).toContain(t('recovery.failed'));
    expect(screen.getByTestId('trash-row').textContent).toContain('Orphan');
    await userEvent.click(within(banner).getByRole('button', { name: t('command.retry') }));
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect(toasts.toasts).toEqual([]);
  });

  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'keeps every line inside the page, titles cut with an ellipsis (%s, %i px)',
    async (theme, width) => {
      await paintListPage(theme, width);
      await mountTrash(async (engine) => {
        await projectWithTasks(engine, 'Renovate the flat before the family comes over for the holidays', 12);
        await engine.ctx.items.put(makeItem('i1', { title: 'Buy paint' }));
        await engine.ctx.comments.put(
          makeComment('c1', 'i1', { deletedAt: new Date(Date.now() - 86_400_000).toISOString() }),
        );
      });
      const rows = await screen.findAllByTestId('trash-row');
      expect(rows).toHaveLength(2);
      for (const row of rows) {
        const box = row.getBoundingClientRect();
        expect(box.left).toBeGreaterThanOrEqual(0);
        expect(box.right).toBeLessThanOrEqual(width);
        const button = within(row).getByRole('button').getBoundingClientRect();
        expect(button.right).toBeLessThanOrEqual(box.right);
        expect(button.height).toBeGreaterThanOrEqual(24);
        expect(Math.abs(button.top + button.height / 2 - (box.top + box.height / 2))).toBeLessThan(2);
      }
      const title = rows[0]!.querySelector('.trash-screen__title') as HTMLElement;
      if (width === 390) expect(title.scrollWidth).toBeGreaterThan(title.clientWidth);
      expect(getComputedStyle(title).textOverflow).toBe('ellipsis');
      expect(screen.getByRole('heading', { name: t('datetime.yesterday') })).toBeTruthy();
      await page.screenshot({ path: `../../../../build/screens/lists/trash-${width}-${theme}.png` });
    },
  );
});
