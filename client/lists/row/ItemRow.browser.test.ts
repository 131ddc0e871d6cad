import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { setEngine, useItemsStore } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { listScreenshot, LIST_THEMES, paintListPage, resetListPage } from '../testing/listPage';
import InboxScreen from '../screens/InboxScreen.vue';
import ItemRow from './ItemRow.vue';

const { t } = useI18n();
const engines = useTestEngines();

afterEach(() => {
  cleanup();
  resetListPage();
  localStorage.clear();
});

/** The Inbox, or one bare row outside any list, over the real stores. */
async function mount(where: 'inbox' | 'bare') {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.items.putMany([
    makeItem('a', { title: 'Water the plants', order: 'a' }),
    makeItem('b', { title: 'Call the plumber', order: 'b' }),
  ]);
  const items = useItemsStore();
  await items.reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/inbox');
  if (where === 'inbox') render(InboxScreen, { global: { plugins: [pinia, router] } });
  else render(ItemRow, { props: { item: items.byId.get('a')! }, global: { plugins: [pinia, router] } });
  const row = await screen.findByRole('listitem', { name: 'Water the plants' });
  // The screen slides in as it mounts; menus and popovers measure the row where it comes to rest.
  await Promise.all(document.getAnimations().map((animation) => animation.finished));
  return row;
}

function press(row: HTMLElement, key: string, code: string): boolean {
  const event = new KeyboardEvent('keydown', { key, code, bubbles: true, cancelable: true });
  row.dispatchEvent(event);
  return event.defaultPrevented;
}

const selectButtons = () => screen.queryAllByRole('button', { name: t('common.select') });

describe('ItemRow in a list', () => {
  it('D opens the date popover 12 px inside the row end, and closing it gives the focus back', async () => {
    await paintListPage('light');
    const row = await mount('inbox');
    row.focus();
    await userEvent.keyboard('d');
    const popover = await screen.findByRole('dialog', { name: t('itemDetail.when') });
    const anchorX = row.getBoundingClientRect().right - 12;
    const anchorY = row.getBoundingClientRect().top + row.getBoundingClientRect().height / 2;
    await waitFor(() => {
      const box = popover.getBoundingClientRect();
      // Its end at the point and its top 6 px below it, give or take the pixel rounding.
      expect(Math.abs(box.right - anchorX)).toBeLessThanOrEqual(1);
      expect(Math.abs(box.top - anchorY - 6)).toBeLessThanOrEqual(1);
    });
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(row));
  });

  it.each([
    { where: 'inbox', selects: true },
    { where: 'bare', selects: false },
  ] as const)('X in $where enters selection: $selects', async ({ where, selects }) => {
    const row = await mount(where);
    expect(press(row, 'x', 'KeyX')).toBe(selects);
    if (selects) {
      await waitFor(() => expect(selectButtons()).toHaveLength(2));
      expect(selectButtons().map((button) => button.getAttribute('aria-pressed'))).toEqual(['true', 'false']);
    } else {
      await new Promise((done) => requestAnimationFrame(done));
      expect(selectButtons()).toHaveLength(0);
    }
  });

  it.each([
    { name: 'at the pointer', viewport: [1280, 800], fits: true, at: () => ({ x: 120, y: 12 }) },
    {
      name: 'moved in to stay 8 px inside the window',
      viewport: [640, 800],
      fits: false,
      at: (box: DOMRect) => ({ x: box.width - 6, y: 12 }),
    },
  ] as const)('the row menu opens $name, and Escape gives the focus back', async ({ viewport, fits, at }) => {
    await paintListPage('light', viewport[0], viewport[1]);
    const row = await mount('inbox');
    // Where the browser says the pointer was: the runner may scale the page it shows.
    let pointer = { x: 0, y: 0 };
    row.addEventListener('contextmenu', (event) => (pointer = { x: event.clientX, y: event.clientY }));
    await userEvent.click(row, { button: 'right', position: at(row.getBoundingClientRect()) });
    const menu = await screen.findByRole('menu');
    expect(within(menu).getAllByRole('menuitem')[0]?.textContent).toContain(t('common.select'));
    await waitFor(() => {
      const placed = menu.getBoundingClientRect();
      expect(placed.right).toBeLessThanOrEqual(innerWidth - 8 + 0.5);
      expect(placed.bottom).toBeLessThanOrEqual(innerHeight - 8 + 0.5);
      // Beside the pointer where it fits, else moved in (its start no further than the pointer).
      const fitsX = pointer.x + placed.width <= innerWidth - 8;
      const fitsY = pointer.y + placed.height <= innerHeight - 8;
      expect(fitsX).toBe(fits);
      if (fitsX) expect(Math.abs(placed.left - pointer.x)).toBeLessThanOrEqual(3);
      else expect(placed.left).toBeLessThan(pointer.x);
      if (fitsY) expect(Math.abs(placed.top - pointer.y)).toBeLessThanOrEqual(3);
      else expect(placed.top).toBeLessThan(pointer.y);
    });
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(row));
  });

  it('"Select" in the row menu enters selection with that row picked', async () => {
    await paintListPage('light');
    const row = await mount('inbox');
    await userEvent.click(row, { button: 'right' });
    const menu = await screen.findByRole('menu');
    await userEvent.click(within(menu).getByRole('menuitem', { name: new RegExp(t('common.select')) }));
    await waitFor(() => expect(selectButtons()).toHaveLength(2));
    expect(selectButtons().map((button) => button.getAttribute('aria-pressed'))).toEqual(['true', 'false']);
  });

  it.each(LIST_THEMES.flatMap((theme) => [1280, 390].map((width) => [theme, width] as const)))(
    'draws the row menu with Select, its key and a separator first (%s, %i px)',
    async (theme, width) => {
      await paintListPage(theme, width);
      const row = await mount('inbox');
      await userEvent.click(row, { button: 'right', position: { x: 60, y: 12 } });
      const menu = await screen.findByRole('menu');
      const [first, second] = [...menu.children];
      expect(first?.getAttribute('role')).toBe('menuitem');
      expect(first?.querySelector('.menu-nodes__label')?.textContent).toBe(t('common.select'));
      expect(first?.querySelector('.mi-shortcut')?.textContent).toBe('X');
      expect(second?.getAttribute('role')).toBe('separator');
      await Promise.all(menu.getAnimations().map((animation) => animation.finished));
      const box = menu.getBoundingClientRect();
      expect(box.left).toBeGreaterThanOrEqual(8 - 0.5);
      expect(box.right).toBeLessThanOrEqual(innerWidth - 8 + 0.5);
      for (const entry of within(menu).getAllByRole('menuitem')) {
        const label = entry.querySelector<HTMLElement>('.menu-nodes__label');
        if (label) expect(label.scrollWidth).toBeLessThanOrEqual(label.clientWidth + 1);
      }
      await listScreenshot(`row-menu-${width}-${theme}`);
      await userEvent.keyboard('{Escape}');
    },
  );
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
