import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { nextTick, type ComponentPublicInstance } from 'vue';
import { getEngine, setEngine, useItemsStore } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { openRegisteredComposer } from '@editing';
import { useI18n } from '@i18n';
import { useToast } from '@shell';
import { useRowHighlight } from '../row/useRowHighlight';
import InboxScreen from '../screens/InboxScreen.vue';
import { firstDrawnRows } from './blockDrawing';
import { paintListPage, resetListPage } from '../testing/listPage';

// A long Inbox drawn as the program draws it, so that its rows fall into several blocks; the
// cases sit on the edge between the first two blocks.
const ROWS = 80;
const engines = useTestEngines();
const toasts = useToast();
const { t } = useI18n();

afterEach(() => {
  cleanup();
  resetListPage();
  for (const toast of [...toasts.toasts]) toasts.dismiss(toast.id);
  localStorage.clear();
});

const idOf = (index: number) => `r${String(index).padStart(3, '0')}`;
const titleOf = (id: string) => `Row ${id}`;

/** Counts the row cells mounted, by item, so a case can tell which rows were built again. */
function countCellMounts() {
  const mounts = new Map<string, number>();
  const mixin = {
    mounted(this: ComponentPublicInstance) {
      if (this.$options.name !== 'ListRowCell') return;
      const id = (this.$props as { item: { id: string } }).item.id;
      mounts.set(id, (mounts.get(id) ?? 0) + 1);
    },
  };
  return { mounts, mixin };
}

/** Draws an Inbox of `count` rows and returns once it is mounted, before any later task has run. */
async function renderInboxOf(count: number) {
  await paintListPage('light');
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  const ids = Array.from({ length: count }, (_, index) => idOf(index));
  await engine.ctx.items.putMany(ids.map((id) => makeItem(id, { title: titleOf(id), order: id })));
  const items = useItemsStore();
  await items.reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/inbox');
  const { mounts, mixin } = countCellMounts();
  render(InboxScreen, { global: { plugins: [pinia, router], mixins: [mixin] } });
  await nextTick();
  const row = (id: string) => screen.getByRole('listitem', { name: titleOf(id) });
  const shownIds = () => screen.getAllByRole('listitem').map((element) => element.dataset.itemId);
  const waitingBlocks = () => [...document.querySelectorAll<HTMLElement>('.list-row-block.is-waiting')];
  return { items, ids, mounts, row, shownIds, waitingBlocks };
}

async function mountLongInbox() {
  const { items, ids, mounts, row, shownIds } = await renderInboxOf(ROWS);
  await screen.findByRole('listitem', { name: titleOf(ids.at(-1)!) });
  const blocks = () => [...document.querySelectorAll<HTMLElement>('.list-row-block')];
  const rowsIn = (block: HTMLElement) =>
    [...block.querySelectorAll<HTMLElement>('.row[tabindex]')].map((row) => row.dataset.itemId);
  const blockOf = (id: string) => blocks().findIndex((block) => rowsIn(block).includes(id));
  const first = blocks()[0]!;
  const edge = { last: rowsIn(first).at(-1)!, next: rowsIn(blocks()[1]!)[0]! };
  mounts.clear();
  return { items, ids, mounts, blocks, blockOf, edge, row, shownIds };
}

describe('ItemList blocks of rows', () => {
  it('draws every row once, in order, in blocks that skip while off screen over cells that do not', async () => {
    const { ids, blocks, shownIds } = await mountLongInbox();
    expect(shownIds()).toEqual(ids);
    expect(blocks().length).toBeGreaterThan(1);
    for (const block of blocks()) {
      expect(getComputedStyle(block).contentVisibility).toBe('auto');
      for (const cell of block.querySelectorAll<HTMLElement>('.list-row-cell'))
        expect(getComputedStyle(cell).contentVisibility).toBe('visible');
    }
  });

  it('moves the focus with the arrows across a block edge', async () => {
    const { edge, row, blockOf } = await mountLongInbox();
    expect(blockOf(edge.next)).toBe(blockOf(edge.last) + 1);
    row(edge.last).focus();
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(row(edge.next));
    await userEvent.keyboard('{ArrowUp}');
    expect(document.activeElement).toBe(row(edge.last));
  });

  it('Ctrl+ArrowDown moves the last row of a block into the next one, rebuilds that row only and keeps its focus', async () => {
    const { edge, row, blockOf, mounts, shownIds, ids } = await mountLongInbox();
    row(edge.last).focus();
    await userEvent.keyboard('{Control>}{ArrowDown}{/Control}');
    const at = ids.indexOf(edge.last);
    const expected = [...ids.slice(0, at), edge.next, edge.last, ...ids.slice(at + 2)];
    await waitFor(() => expect(shownIds()).toEqual(expected));
    await waitFor(() => expect(document.activeElement).toBe(row(edge.last)));
    expect(blockOf(edge.last)).toBe(blockOf(edge.next));
    expect(Object.fromEntries(mounts)).toEqual({ [edge.last]: 1 });
    const [moved, passed] = await Promise.all([
      getEngine().ctx.items.get(edge.last),
      getEngine().ctx.items.get(edge.next),
    ]);
    expect(moved!.order > passed!.order).toBe(true);
  });

  it('a focused row deleted at a block edge hands the focus across it, and its undo rebuilds that row only', async () => {
    const { edge, row, mounts, items, shownIds, ids } = await mountLongInbox();
    row(edge.last).focus();
    await userEvent.keyboard('{Delete}');
    await waitFor(() => expect(items.inbox.some((item) => item.id === edge.last)).toBe(false));
    await waitFor(() => expect(document.activeElement).toBe(row(edge.next)));
    expect(shownIds()).toEqual(ids.filter((id) => id !== edge.last));
    expect(Object.fromEntries(mounts)).toEqual({});
    const deleted = toasts.toasts.find((toast) => toast.message === t('itemMenu.deleted'));
    toasts.choose(deleted!.id);
    await waitFor(() => expect(shownIds()).toEqual(ids));
    expect(Object.fromEntries(mounts)).toEqual({ [edge.last]: 1 });
  });

  it('joins neighbouring picked rows across a block edge, and only those', async () => {
    const { edge, row, ids } = await mountLongInbox();
    const lone = ids[ids.indexOf(edge.last) - 3]!;
    for (const id of [lone, edge.last, edge.next])
      row(id).dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ctrlKey: true }));
    const wrapper = (id: string) => row(id).closest<HTMLElement>('.selectable-row')!;
    await waitFor(() => expect(wrapper(edge.next).classList.contains('is-selected')).toBe(true));
    const corners = (id: string) => {
      const style = getComputedStyle(wrapper(id));
      return {
        top: [style.borderTopLeftRadius, style.borderTopRightRadius],
        bottom: [style.borderBottomLeftRadius, style.borderBottomRightRadius],
      };
    };
    expect(corners(edge.last).bottom).toEqual(['0px', '0px']);
    expect(corners(edge.next).top).toEqual(['0px', '0px']);
    expect(corners(edge.last).top).toEqual(['10px', '10px']);
    expect(corners(edge.next).bottom).toEqual(['10px', '10px']);
    expect(corners(lone)).toEqual({ top: ['10px', '10px'], bottom: ['10px', '10px'] });
  });

  it('closing the composer drops the caret its removed field leaves after the rows', async () => {
    await mountLongInbox();
    expect(openRegisteredComposer()).toBe(true);
    const field = await screen.findByRole('textbox');
    await waitFor(() => expect(document.activeElement).toBe(field));
    const dropped = vi.spyOn(Selection.prototype, 'removeAllRanges');
    try {
      await userEvent.keyboard('{Escape}');
      await waitFor(() => expect(screen.queryByRole('textbox')).toBeNull());
      await waitFor(() => expect(dropped).toHaveBeenCalled());
    } finally {
      dropped.mockRestore();
    }
  });
});

describe('ItemList drawing a long list', () => {
  const LONG = 320;

  it('draws its first rows with the list and the rest in later tasks, each row once and in order', async () => {
    const { ids, shownIds, waitingBlocks, mounts } = await renderInboxOf(LONG);
    const first = shownIds();
    expect(first.length).toBeGreaterThanOrEqual(firstDrawnRows(window.innerHeight));
    expect(first.length).toBeLessThan(LONG);
    expect(first).toEqual(ids.slice(0, first.length));
    const waiting = waitingBlocks();
    expect(waiting.length).toBeGreaterThan(0);
    // A waiting block holds its rows' place, so the list is as long as it will be.
    for (const block of waiting) expect(block.getBoundingClientRect().height).toBeGreaterThan(32 * 16 * 2);
    await waitFor(() => expect(shownIds()).toEqual(ids));
    expect(waitingBlocks()).toEqual([]);
    expect(mounts.size).toBe(LONG);
    expect([...mounts.values()].every((count) => count === 1)).toBe(true);
  });

  it.each([
    ['the focus entering the list', (row: HTMLElement) => row.focus()],
    [
      'a press on the list',
      (row: HTMLElement) => row.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true })),
    ],
  ])('draws every waiting row at once on %s', async (_, act) => {
    const { ids, row, shownIds } = await renderInboxOf(LONG);
    expect(shownIds().length).toBeLessThan(LONG);
    act(row(ids[0]!));
    await nextTick();
    expect(shownIds()).toEqual(ids);
  });

  it("draws every waiting row before the page's own key handlers see a key pressed outside a field", async () => {
    // Long enough that its slices are still running when the key arrives.
    const MANY = 1000;
    const { ids, shownIds } = await renderInboxOf(MANY);
    let seen: (string | undefined)[] = [];
    const pageKeys = () => (seen = shownIds());
    window.addEventListener('keydown', pageKeys);
    try {
      expect(shownIds().length).toBeLessThan(MANY);
      await userEvent.keyboard('{ArrowUp}');
      expect(seen).toEqual(ids);
    } finally {
      window.removeEventListener('keydown', pageKeys);
    }
  });

  it('leaves the waiting rows waiting while the composer takes the focus', async () => {
    const { waitingBlocks } = await renderInboxOf(LONG);
    const cells = () => document.querySelectorAll('.list-row-cell').length;
    const drawn = cells();
    expect(openRegisteredComposer()).toBe(true);
    await nextTick();
    const field = screen.getByRole('textbox');
    field.focus();
    expect(document.activeElement).toBe(field);
    await nextTick();
    expect(cells()).toBe(drawn);
    expect(waitingBlocks().length).toBeGreaterThan(0);
  });

  it('draws the block of a highlighted row with the first ones, and everything once a waiting row is highlighted', async () => {
    const { flash } = useRowHighlight();
    flash(idOf(LONG - 1));
    const { ids, row, shownIds } = await renderInboxOf(LONG);
    expect(row(ids.at(-1)!)).toBeTruthy();
    expect(shownIds().length).toBeLessThan(LONG);
    const waitingId = ids.find((id) => !shownIds().includes(id))!;
    flash(waitingId);
    await nextTick();
    await nextTick();
    expect(shownIds()).toEqual(ids);
  });
});
