import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { userEvent } from 'vitest/browser';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { setEngine, useItemsStore } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import InboxScreen from '../screens/InboxScreen.vue';
import { paintListPage, resetListPage } from '../testing/listPage';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  resetListPage();
});

describe('the priority chip of a row', () => {
  it('builds its menu when pressed, and the picked priority is written', async () => {
    await paintListPage('light');
    const engine = setEngine(engines());
    const pinia = createPinia();
    setActivePinia(pinia);
    await engine.ctx.items.putMany([
      makeItem('a', { title: 'Call the plumber', order: 'B', priority: 'low', inbox: true }),
    ]);
    const items = useItemsStore();
    await items.reload();
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
    });
    await router.push('/inbox');
    render(InboxScreen, { global: { plugins: [pinia, router] } });
    const chip = await screen.findByRole('button', { name: t('quickAdd.priority') });
    expect(screen.queryByRole('menu')).toBeNull();
    await userEvent.click(chip);
    const high = await screen.findByRole('menuitem', { name: t('priority.high') });
    await userEvent.click(high);
    await waitFor(() => expect(items.byId.get('a')?.priority).toBe('high'));
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    await userEvent.click(screen.getByRole('button', { name: t('quickAdd.priority') }));
    expect(await screen.findByRole('menuitem', { name: t('priority.urgent') })).toBeTruthy();
  });
});
