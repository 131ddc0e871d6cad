import { afterEach, describe, expect, it } from 'vitest';
import { commands } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { nextTick, type ComponentOptions, type ComponentPublicInstance } from 'vue';
import { getEngine, setEngine, useItemsStore } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { viewOptions } from '../listView/defaults';
import { useListView } from '../listView/useListView';
import InboxScreen from '../screens/InboxScreen.vue';
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../testing/listPage';

const { t } = useI18n();
const engines = useTestEngines();
const toasts = useToast();

afterEach(async () => {
  await commands.testMouse('up');
  cleanup();
  resetListPage();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  const { reset } = useListView('inbox', viewOptions('inbox').initial);
  reset();
  localStorage.clear();
});

async function mountBoard(mixins: ComponentOptions[] = []) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.putMany([
    makeItem('a', { title: 'Call the plumber', order: 'B', priority: 'urgent' }),
    makeItem('b', { title: 'Renew the passport before the summer trip', order: 'D', priority: 'normal' }),
    makeItem('c', { title: 'Sort the photos', order: 'F' }),
  ]);
  await useItemsStore().reload();
  const { state } = useListView('inbox', viewOptions('inbox').initial);
  Object.assign(state, { layout: 'board', groupBy: 'priority', showEmpty: true });
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/inbox');
  render(InboxScreen, { global: { plugins: [pinia, router], mixins } });
  await screen.findByText('Sort the photos');
}

const columns = () => [...document.querySelectorAll<HTMLElement>('[data-col-key]')];

describe('the Inbox as a priority board', () => {
  it.each(LIST_THEMES)('shows five columns 280 px wide and 12 px apart (%s)', async (theme) => {
    await paintListPage(theme);
    await mountBoard();
    expect(columns().map((column) => column.dataset.colKey)).toEqual(['urgent', 'high', 'normal', 'low', '']);
    const boxes = columns().map((column) => column.getBoundingClientRect());
    for (const [index, box] of boxes.entries()) {
      expect(box.width).toBeCloseTo(280, 0);
      if (index > 0) expect(box.left - boxes[index - 1]!.right).toBeCloseTo(12, 0);
    }
    const high = within(columns()[1]!);
    expect(
      high.getByRole('button', { name: t('planning.addColumn', { column: t('priority.high') }) }),
    ).toBeTruthy();
    await listScreenshot(`board-1280-${theme}`);
  });

  it('redraws only the card whose item changed when a card moves or an item is edited', async () => {
    const updated: string[] = [];
    const countCards: ComponentOptions = {
      updated(this: ComponentPublicInstance) {
        if (this.$options.__name === 'BoardCard') updated.push(this.$el.dataset?.cardId ?? '');
      },
    };
    await mountBoard([countCards]);
    updated.length = 0;
    await useItemsStore().update('b', { priority: 'high' });
    await waitFor(() => expect(columns()[1]!.querySelector('[data-card-id="b"]')).not.toBeNull());
    await nextTick();
    expect(updated).toEqual([]);
    await useItemsStore().update('c', { title: 'Sort the old photos' });
    await screen.findByText('Sort the old photos');
    expect(updated).toEqual(['c']);
  });

  it('gives a card dragged onto "high" that priority, and Undo brings it back', async () => {
    await paintListPage('light');
    await mountBoard();
    const card = document.querySelector<HTMLElement>('[data-card-id="c"]')!.getBoundingClientRect();
    await commands.testMouse('down', card.left + 60, card.top + 12);
    await commands.testMouse('move', card.left + 70, card.top + 20, 4);
    const target = columns()[1]!.getBoundingClientRect();
    await commands.testMouse('move', target.left + 100, target.bottom - 30, 8);
    await waitFor(() => expect(columns()[1]!.classList.contains('is-over')).toBe(true));
    await commands.testMouse('up');
    await waitFor(async () => expect((await getEngine().ctx.items.get('c'))?.priority).toBe('high'));
    await waitFor(() => expect(toasts.toasts.at(-1)?.message).toBe(t('itemMenu.movedToast')));
    toasts.toasts.at(-1)!.action!.run();
    await waitFor(async () => expect((await getEngine().ctx.items.get('c'))?.priority).toBeUndefined());
  });

  it("moves a card dropped on its own column's free space to the end, with no toast", async () => {
    await paintListPage('light');
    const engine = setEngine(engines());
    const pinia = createPinia();
    setActivePinia(pinia);
    await engine.ctx.items.putMany([
      makeItem('a', { title: 'First', order: 'B', priority: 'high' }),
      makeItem('b', { title: 'Second', order: 'D', priority: 'high' }),
    ]);
    await useItemsStore().reload();
    const { state } = useListView('inbox', viewOptions('inbox').initial);
    Object.assign(state, { layout: 'board', groupBy: 'priority', showEmpty: true });
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
    });
    await router.push('/inbox');
    render(InboxScreen, { global: { plugins: [pinia, router] } });
    await screen.findByText('Second');
    const card = document.querySelector<HTMLElement>('[data-card-id="a"]')!.getBoundingClientRect();
    const column = columns()[1]!.getBoundingClientRect();
    await commands.testMouse('down', card.left + 60, card.top + 12);
    await commands.testMouse('move', card.left + 70, card.top + 20, 4);
    await commands.testMouse('move', column.left + 100, column.bottom - 40, 8);
    await commands.testMouse('up');
    await waitFor(async () => expect((await getEngine().ctx.items.get('a'))!.order > 'D').toBe(true));
    expect(toasts.toasts).toHaveLength(0);
  });
});
