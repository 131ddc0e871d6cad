import { describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { createMemoryHistory, createRouter, type RouteComponent } from 'vue-router';
import { preloadItemPage } from './preloadScreens';
import { buildRoutes } from './routes';

const screen = (name: string) => defineComponent({ name, render: () => h('div', name) });

/** A schedule that holds the preload until the test lets it run, as the start holds it until its first frame. */
function heldSchedule() {
  const held: Array<() => void> = [];
  return {
    schedule: (run: () => void) => void held.push(run),
    held,
    release: () => held.splice(0).forEach((run) => run()),
  };
}

function routerWith(itemPage: () => Promise<RouteComponent>) {
  return createRouter({
    history: createMemoryHistory(),
    routes: buildRoutes(
      { TodayScreen: screen('TodayScreen'), ItemPage: itemPage },
      { openQuickAdd: () => {} },
    ),
  });
}

describe('preloading the item page', () => {
  it('loads its screen once the first screen is drawn, and its first opening loads it no more', async () => {
    const loader = vi.fn(async () => screen('ItemPage'));
    const router = routerWith(loader);
    const start = heldSchedule();
    preloadItemPage(router, start.schedule);
    await router.push('/today');
    await vi.waitFor(() => expect(start.held).toHaveLength(1));
    expect(loader).not.toHaveBeenCalled();
    start.release();
    await vi.waitFor(() => expect(loader).toHaveBeenCalledTimes(1));
    await router.push('/item/i1');
    expect(router.currentRoute.value.matched[0]?.components?.default).toMatchObject({ name: 'ItemPage' });
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it('leaves a failed load to the navigation that needs the screen', async () => {
    const loader = vi
      .fn<() => Promise<RouteComponent>>()
      .mockRejectedValueOnce(new Error('offline'))
      .mockResolvedValue(screen('ItemPage'));
    const router = routerWith(loader);
    preloadItemPage(router, (run) => run());
    await router.push('/today');
    await vi.waitFor(() => expect(loader).toHaveBeenCalledTimes(1));
    await router.push('/item/i1');
    expect(loader).toHaveBeenCalledTimes(2);
    expect(router.currentRoute.value.path).toBe('/item/i1');
  });
});
