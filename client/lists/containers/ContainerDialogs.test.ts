// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/vue';
import { useAreasStore, useItemsStore, useProjectsStore } from '@core';
import { makeArea, makeItem, makeProject, useStoreEngines, type TestEngine } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from '@app';
import { useOverlays } from '@shell';
import ContainerDialogs from './ContainerDialogs.vue';

// Saves go through the real stores; on a busy machine they take longer than the default second.
configure({ asyncUtilTimeout: 5_000 });

const { t } = useI18n();
const storeEngine = useStoreEngines();
const overlays = useOverlays();

afterEach(() => {
  cleanup();
  Object.assign(overlays, {
    editProjectId: null,
    createProjectCtx: null,
    editAreaId: null,
    createAreaCtx: null,
  });
});

async function setUp(path = '/today', areaCount = 2) {
  const engine = storeEngine();
  await engine.ctx.areas.putMany(
    Array.from({ length: areaCount }, (_, index) =>
      makeArea(`a${index}`, { name: `Area ${index}`, order: `${index}` }),
    ),
  );
  await engine.ctx.projects.putMany([
    makeProject('p', { name: 'Garden', areaId: 'a0', workflowId: 'linear' }),
    makeProject('sub', { name: 'Beds', areaId: 'a0', parentId: 'p' }),
    makeProject('other', { name: 'Other' }),
  ]);
  await engine.ctx.items.putMany(
    ['backlog', 'todo', 'progress', 'review', 'done'].map((state) =>
      makeItem(`i-${state}`, { projectId: 'p', state }),
    ),
  );
  await Promise.all([useAreasStore().reload(), useProjectsStore().reload(), useItemsStore().reload()]);
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push(path);
  render(ContainerDialogs, { global: { plugins: [router] } });
  return { engine, router };
}

const dialog = () => screen.findByRole('dialog');
const nameField = async (label: string) => within(await dialog()).getByRole('textbox', { name: label });
const stored = (engine: TestEngine, id: string) => engine.ctx.projects.get(id);

describe('the project dialog', () => {
  it('"new sub-project" preselects the project’s area, makes the project its parent and opens the new one', async () => {
    const { engine, router } = await setUp();
    overlays.openCreateProject('a0', 'p');
    const field = await nameField(t('editProject.name'));
    const area = within(await dialog()).getByRole('combobox', {
      name: t('editProject.area'),
    }) as HTMLSelectElement;
    expect(area.value).toBe('a0');
    await fireEvent.update(field, '  Seeds  ');
    await fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(async () => {
      const created = (await engine.ctx.projects.all()).find((project) => project.name === 'Seeds');
      expect(created).toMatchObject({ areaId: 'a0', parentId: 'p' });
    });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const created = (await engine.ctx.projects.all()).find((project) => project.name === 'Seeds');
    expect(router.currentRoute.value.path).toBe(`/project/${created!.id}`);
  });

  it('a blank name cannot be saved', async () => {
    const { engine } = await setUp();
    overlays.openCreateProject();
    const field = await nameField(t('editProject.name'));
    await fireEvent.update(field, '   ');
    await fireEvent.keyDown(field, { key: 'Enter' });
    expect(within(await dialog()).getByRole('button', { name: t('createProject.create') })).toHaveProperty(
      'disabled',
      true,
    );
    expect(await engine.ctx.projects.all()).toHaveLength(3);
  });

  it('moving a sub-project to another area makes it top-level there', async () => {
    const { engine } = await setUp();
    overlays.openEditProject('sub');
    const area = within(await dialog()).getByRole('combobox', { name: t('editProject.area') });
    await fireEvent.update(area, 'a1');
    await fireEvent.click(within(await dialog()).getByRole('button', { name: t('common.save') }));
    await waitFor(async () =>
      expect(await stored(engine, 'sub')).toMatchObject({ areaId: 'a1', parentId: null }),
    );
  });

  it('linear to simple maps backlog, progress and review to todo and keeps todo and done', async () => {
    const { engine } = await setUp();
    overlays.openEditProject('p');
    const workflow = within(await dialog()).getByRole('combobox', { name: t('editProject.workflow') });
    await fireEvent.update(workflow, 'simple');
    await fireEvent.click(within(await dialog()).getByRole('button', { name: t('common.save') }));
    await waitFor(async () => {
      const items = await engine.ctx.items.all();
      expect(Object.fromEntries(items.map((item) => [item.id, item.state]))).toEqual({
        'i-backlog': 'todo',
        'i-todo': 'todo',
        'i-progress': 'todo',
        'i-review': 'todo',
        'i-done': 'done',
      });
    });
  });

  it.each([
    ['the shown project navigates to Today', '/project/p', '/'],
    ['another project leaves the screen', '/project/other', '/project/other'],
  ])('deleting %s', async (_name, path, after) => {
    const { engine, router } = await setUp(path);
    overlays.openEditProject('p');
    const first = within(await dialog()).getByRole('button', { name: t('common.delete') });
    await fireEvent.click(first);
    expect(await stored(engine, 'p')).not.toHaveProperty('deletedAt', expect.any(String));
    await fireEvent.click(
      within(await dialog()).getByRole('button', { name: t('editProject.confirmDelete') }),
    );
    await waitFor(async () => expect((await stored(engine, 'p'))?.deletedAt).toEqual(expect.any(String)));
    expect(router.currentRoute.value.path).toBe(after);
  });

  it('the delete button starts over when the dialog opens again', async () => {
    await setUp();
    overlays.openEditProject('p');
    await fireEvent.click(within(await dialog()).getByRole('button', { name: t('common.delete') }));
    expect(within(await dialog()).getByRole('button', { name: t('editProject.confirmDelete') })).toBeTruthy();
    overlays.editProjectId = null;
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    overlays.openEditProject('p');
    expect(within(await dialog()).getByRole('button', { name: t('common.delete') })).toBeTruthy();
  });
});

describe('the area dialog', () => {
  it.each([
    [3, 'amber'],
    [4, 'teal'],
    [8, 'zinc'],
    [9, 'indigo'],
  ])('with %d areas a new area starts with %s and opens', async (count, color) => {
    const { engine, router } = await setUp('/today', count);
    overlays.openCreateArea();
    const field = await nameField(t('editArea.name'));
    expect(
      within(await dialog())
        .getByRole('button', { name: t(`accent.${color}` as 'accent.teal') })
        .getAttribute('aria-pressed'),
    ).toBe('true');
    await fireEvent.update(field, 'Work');
    await fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(async () =>
      expect((await engine.ctx.areas.all()).find((area) => area.name === 'Work')).toMatchObject({
        color,
        icon: 'folder',
      }),
    );
    const created = (await engine.ctx.areas.all()).find((area) => area.name === 'Work');
    await waitFor(() => expect(router.currentRoute.value.path).toBe(`/area/${created!.id}`));
  });
});
