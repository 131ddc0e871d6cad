import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { defineComponent, h } from 'vue';
import { setEngine, useItemsStore, useProjectsStore } from '@core';
import { makeItem, makeProject, useTestEngines } from '@core/testing';
import ItemList from './ItemList.vue';

const engines = useTestEngines();

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('ItemList render isolation', () => {
  it('re-renders only the cell of the item that changed, and none for an unrelated table', async () => {
    const engine = setEngine(engines());
    const pinia = createPinia();
    setActivePinia(pinia);
    const ids = ['a', 'b', 'c', 'd', 'e'];
    await engine.ctx.items.putMany(ids.map((id) => makeItem(id, { title: `Row ${id}`, order: id })));
    const items = useItemsStore();
    const projects = useProjectsStore();
    await Promise.all([items.reload(), projects.reload()]);
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
    });
    const renders = new Map<string, number>();
    const Host = defineComponent({
      setup: () => () =>
        h(
          ItemList,
          { items: items.inbox, viewId: 'isolation', title: 'Rows' },
          {
            row: ({ item }: { item: { id: string; title: string } }) => {
              renders.set(item.id, (renders.get(item.id) ?? 0) + 1);
              return h('div', { role: 'listitem', 'aria-label': item.title }, item.title);
            },
          },
        ),
    });
    render(Host, { global: { plugins: [pinia, router] } });
    await screen.findByRole('listitem', { name: 'Row e' });
    renders.clear();
    await items.update('c', { title: 'Row c changed' });
    await screen.findByRole('listitem', { name: 'Row c changed' });
    expect(Object.fromEntries(renders)).toEqual({ c: 1 });
    renders.clear();
    await engine.ctx.projects.putMany([makeProject('p1', { name: 'Elsewhere' })]);
    await projects.reload();
    await waitFor(() => expect(projects.byId.has('p1')).toBe(true));
    expect(renders.size).toBe(0);
  });
});

describe('ItemList layout of a long list', () => {
  it('keeps the same height from frame to frame once scrolled to its end, every row at its full height', async () => {
    const engine = setEngine(engines());
    const pinia = createPinia();
    setActivePinia(pinia);
    const ids = Array.from({ length: 200 }, (_, index) => `r${String(index).padStart(3, '0')}`);
    await engine.ctx.items.putMany(ids.map((id) => makeItem(id, { title: `Row ${id}`, order: id })));
    const items = useItemsStore();
    await Promise.all([items.reload(), useProjectsStore().reload()]);
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
    });
    const Host = defineComponent({
      setup: () => () =>
        h('div', { style: 'display: flex; flex-direction: column; height: 600px' }, [
          h(
            ItemList,
            { items: items.inbox, viewId: 'long', title: 'Rows' },
            {
              row: ({ item }: { item: { id: string; title: string } }) =>
                h('div', { role: 'listitem', style: 'height: 40px' }, item.title),
            },
          ),
        ]),
    });
    render(Host, { global: { plugins: [pinia, router] } });
    await screen.findByText('Row r199');
    const body = document.querySelector<HTMLElement>('[data-scroll-root]')!;
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    // Rows drawn for the first time settle from the estimate to their own height, then stay.
    for (let frame = 0; frame < 10; frame += 1) {
      body.scrollTop = body.scrollHeight;
      await nextFrame();
    }
    const heights: number[] = [];
    for (let frame = 0; frame < 6; frame += 1) {
      await nextFrame();
      heights.push(body.scrollHeight);
    }
    expect(new Set(heights).size).toBe(1);
    const cells = Array.from(document.querySelectorAll<HTMLElement>('.list-row-cell'));
    expect(cells).toHaveLength(200);
    expect(Math.min(...cells.map((cell) => cell.getBoundingClientRect().height))).toBeGreaterThanOrEqual(40);
  });
});
