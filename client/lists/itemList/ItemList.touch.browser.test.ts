import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { defineComponent, h } from 'vue';

// A finger as the primary pointer: rows are lifted by a long press, not dragged with a mouse.
vi.mock('../../shell/atoms/pointer', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  isCoarsePointer: true,
}));

import { setEngine, useItemsStore } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import { viewOptions } from '../listView/defaults';
import { useListView } from '../listView/useListView';
import { countCellUpdates } from '../testing/cellUpdates';
import ItemList from './ItemList.vue';

const engines = useTestEngines();
const ROWS = 40;
const ROW_PX = 44;

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
  useListView('list', viewOptions('inbox').initial).reset();
});

const frames = (count: number) =>
  new Promise<void>((done) => {
    const step = (left: number) => (left === 0 ? done() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });

function touchEvent(type: string, target: Element, x: number, y: number): TouchEvent {
  const touch = new Touch({ identifier: 1, target, clientX: x, clientY: y });
  const lifted = type === 'touchend' || type === 'touchcancel';
  return new TouchEvent(type, {
    bubbles: true,
    cancelable: true,
    touches: lifted ? [] : [touch],
    targetTouches: lifted ? [] : [touch],
    changedTouches: [touch],
  });
}

/** The list's rows, with every update of a row cell counted by its item. */
async function renderCounted(rows = ROWS) {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  const ids = Array.from({ length: rows }, (_, index) => `r${String(index).padStart(2, '0')}`);
  await engine.ctx.items.putMany(ids.map((id) => makeItem(id, { title: `Row ${id}`, order: id })));
  const items = useItemsStore();
  await items.reload();
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  const { updates, mixin: countCells } = countCellUpdates();
  const reorder = vi.fn();
  const Host = defineComponent({
    setup: () => () =>
      h(
        ItemList,
        { items: items.inbox, viewId: 'list', title: 'Rows', reorder },
        {
          row: ({ item }: { item: { id: string; title: string } }) =>
            h(
              'div',
              { class: 'row', role: 'listitem', 'aria-label': item.title, style: `height: ${ROW_PX}px` },
              item.title,
            ),
        },
      ),
  });
  render(Host, { global: { plugins: [pinia, router], mixins: [countCells] } });
  await screen.findByRole('listitem', { name: `Row ${ids.at(-1)}` });
  await frames(2);
  return { updates, reorder };
}

const movingCells = () =>
  [...document.querySelectorAll<HTMLElement>('.list-row-cell.is-touch-dragging')].map(
    (cell) => cell.querySelector<HTMLElement>('[data-rid]')?.dataset.rid,
  );

describe('ItemList under a finger drag', () => {
  it('redraws only the lifted row and the rows it passes, and commits where the finger lifts', async () => {
    const { updates, reorder } = await renderCounted();
    const source = screen.getByRole('listitem', { name: 'Row r03' });
    const box = source.getBoundingClientRect();
    const x = box.left + 40;
    const y = box.top + box.height / 2;

    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    source.dispatchEvent(touchEvent('touchstart', source, x, y));
    vi.advanceTimersByTime(500);
    updates.clear();
    source.dispatchEvent(touchEvent('touchmove', source, x, y + 6));
    await frames(2);
    expect(Object.fromEntries(updates)).toEqual({ r03: 1 });
    expect(movingCells()).toEqual(['r03']);

    updates.clear();
    const slot = screen.getByRole('listitem', { name: 'Row r04' }).getBoundingClientRect().top - box.top;
    source.dispatchEvent(touchEvent('touchmove', source, x, y + 2 * slot + 6));
    await frames(2);
    expect(Object.fromEntries(updates)).toEqual({ r04: 1, r05: 1 });
    expect(movingCells()).toEqual(['r03', 'r04', 'r05']);

    updates.clear();
    source.dispatchEvent(touchEvent('touchmove', source, x, y + slot + 6));
    await frames(2);
    expect(Object.fromEntries(updates)).toEqual({ r05: 1 });
    expect(movingCells()).toEqual(['r03', 'r04', 'r05']);

    source.dispatchEvent(touchEvent('touchend', source, x, y + slot + 6));
    vi.advanceTimersByTime(160);
    await vi.waitFor(() => expect(reorder).toHaveBeenCalledOnce());
    expect(reorder.mock.calls[0]?.[0]).toBe('r03');
    vi.advanceTimersByTime(900);
    await frames(2);
    expect(movingCells()).toEqual([]);
  });
});

describe('ItemList blocks under a finger drag', () => {
  const blocks = () => [...document.querySelectorAll<HTMLElement>('.list-row-block')];
  const skipping = () => blocks().map((block) => getComputedStyle(block).contentVisibility === 'auto');

  it('draws the blocks of the lifted row and of the rows it passes whole while the drag runs', async () => {
    const { reorder } = await renderCounted(80);
    expect(blocks().length).toBeGreaterThan(2);
    const lastOfFirst = [...blocks()[0]!.querySelectorAll<HTMLElement>('[role="listitem"]')].at(-1)!;
    lastOfFirst.scrollIntoView({ block: 'center' });
    await frames(2);
    const box = lastOfFirst.getBoundingClientRect();
    const x = box.left + 40;
    const y = box.top + box.height / 2;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    lastOfFirst.dispatchEvent(touchEvent('touchstart', lastOfFirst, x, y));
    vi.advanceTimersByTime(500);
    lastOfFirst.dispatchEvent(touchEvent('touchmove', lastOfFirst, x, y + 6));
    await frames(2);
    expect(skipping().slice(0, 2)).toEqual([false, true]);

    lastOfFirst.dispatchEvent(touchEvent('touchmove', lastOfFirst, x, y + 2 * ROW_PX + 6));
    await frames(2);
    expect(skipping()).toEqual(blocks().map((_, index) => index > 1));

    lastOfFirst.dispatchEvent(touchEvent('touchend', lastOfFirst, x, y + 2 * ROW_PX + 6));
    vi.advanceTimersByTime(160);
    await vi.waitFor(() => expect(reorder).toHaveBeenCalledOnce());
    vi.advanceTimersByTime(900);
    await frames(2);
    expect(skipping().every(Boolean)).toBe(true);
  });
});
