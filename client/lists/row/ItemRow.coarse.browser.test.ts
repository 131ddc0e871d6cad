import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { cleanup, render, screen } from '@testing-library/vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { setEngine, useItemsStore } from '@core';
import { makeItem, useTestEngines } from '@core/testing';
import InboxScreen from '../screens/InboxScreen.vue';

// A finger as the primary pointer: the long press and the action sheet take the menu's place.
vi.mock('@shell', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@shell')>()),
  isCoarsePointer: true,
}));

const engines = useTestEngines();

afterEach(() => {
  cleanup();
  localStorage.clear();
});

const frames = (count: number) =>
  new Promise<void>((done) => {
    const step = (left: number) => (left === 0 ? done() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });

describe('ItemRow on a coarse pointer', () => {
  it('opens no row menu on a right-click', async () => {
    const engine = setEngine(engines());
    const pinia = createPinia();
    setActivePinia(pinia);
    await engine.ctx.items.putMany([makeItem('a', { title: 'Water the plants', order: 'a' })]);
    await useItemsStore().reload();
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
    });
    await router.push('/inbox');
    render(InboxScreen, { global: { plugins: [pinia, router] } });
    const row = await screen.findByRole('listitem', { name: 'Water the plants' });
    const event = new MouseEvent('contextmenu', {
      bubbles: true,
      cancelable: true,
      clientX: 40,
      clientY: 40,
    });
    row.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    await userEvent.click(row, { button: 'right' });
    await frames(3);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
