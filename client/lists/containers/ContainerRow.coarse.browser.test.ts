import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/vue';
import { nextTick } from 'vue';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { setEngine, useItemsStore, useProjectsStore } from '@core';
import { makeProject, useTestEngines } from '@core/testing';
import ContainerRow from './ContainerRow.vue';

// A finger as the primary pointer: the long press opens the menu, as a sheet.
vi.mock('@shell', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@shell')>()),
  isCoarsePointer: true,
}));

const engines = useTestEngines();

afterEach(() => {
  vi.useRealTimers();
  cleanup();
});

async function mountRow() {
  const engine = setEngine(engines());
  const pinia = createPinia();
  setActivePinia(pinia);
  await engine.ctx.projects.putMany([makeProject('p', { name: 'Garden' })]);
  await Promise.all([useProjectsStore().reload(), useItemsStore().reload()]);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/area/home');
  const projects = useProjectsStore();
  render(
    {
      components: { ContainerRow },
      template: '<ContainerRow kind="project" :container="p" color="var(--accent)" />',
      data: () => ({ p: projects.byId.get('p') }),
    },
    { global: { plugins: [pinia, router] } },
  );
  return { row: await screen.findByTestId('project-row'), router };
}

function touch(target: Element, type: 'touchstart' | 'touchmove' | 'touchend', x: number, y: number) {
  const point = new Touch({ identifier: 1, target, clientX: x, clientY: y });
  const touches = type === 'touchend' ? [] : [point];
  target.dispatchEvent(
    new TouchEvent(type, { bubbles: true, cancelable: true, touches, changedTouches: [point] }),
  );
}

describe('ContainerRow on a coarse pointer', () => {
  it('a 500 ms press opens the menu; the lifted click, wherever it lands, neither navigates nor closes it', async () => {
    const { row, router } = await mountRow();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    touch(row, 'touchstart', 40, 10);
    vi.advanceTimersByTime(499);
    await nextTick();
    expect(screen.queryByRole('dialog', { name: 'Garden' })).toBeNull();
    vi.advanceTimersByTime(1);
    vi.useRealTimers();
    const sheet = await screen.findByRole('dialog', { name: 'Garden' });
    touch(row, 'touchend', 40, 10);
    // The click a lifted finger sends goes to what is under it now: the sheet's backdrop.
    const under = document.elementFromPoint(40, 10);
    expect(under).not.toBe(row);
    (under as HTMLElement).click();
    await nextTick();
    expect(sheet.isConnected).toBe(true);
    expect(router.currentRoute.value.path).toBe('/area/home');
  });

  it('a finger that moves 11 px before the 500 ms opens nothing, and its tap still opens the project', async () => {
    const { row, router } = await mountRow();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    touch(row, 'touchstart', 40, 10);
    touch(row, 'touchmove', 40, 21);
    vi.advanceTimersByTime(600);
    touch(row, 'touchend', 40, 21);
    vi.useRealTimers();
    await nextTick();
    expect(screen.queryByRole('dialog', { name: 'Garden' })).toBeNull();
    row.click();
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/project/p'));
  });
});
