import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { setEngine, useAreasStore, useAssetsStore, useItemsStore, useProjectsStore } from '@core';
import { makeProject, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { paintListPage, resetListPage } from '../testing/listPage';
import SomedayScreen from './SomedayScreen.vue';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  resetListPage();
});

describe('Someday’s parked projects', () => {
  it('leads with the topmost parked projects, without their parked badge, and no empty state', async () => {
    await paintListPage('light');
    const engine = setEngine(engines());
    const pinia = createPinia();
    setActivePinia(pinia);
    await engine.ctx.projects.putMany([
      makeProject('attic', { name: 'Attic', someday: true, order: 'B' }),
      makeProject('inner', { name: 'Boxes', someday: true, parentId: 'attic' }),
      makeProject('open', { name: 'Kitchen', order: 'C' }),
    ]);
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
    render(SomedayScreen, { global: { plugins: [pinia, router] } });
    const lead = await screen.findByTestId('parked-projects');
    const rows = within(lead).getAllByTestId('project-row');
    expect(rows.map((row) => row.querySelector('.container-row__name')?.textContent)).toEqual(['Attic']);
    expect(within(lead).queryByTestId('project-parked')).toBeNull();
    expect(screen.queryByText(t('someday.emptyTitle'))).toBeNull();
  });
});
