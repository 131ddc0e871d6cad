import { describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { createMemoryHistory, createRouter, type RouteComponent } from 'vue-router';
import { preloadItemPage } from './preloadScreens';
import { buildRoutes } from './routes';

const screen = (name: string) => defineComponent({ name, render: () => h('div', name) });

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
  it('loads its screen after the first navigation, and its first opening loads it no more', async () => {
    const loader = vi.fn(async () => screen('ItemPage'));
    const router = routerWith(loader);
    preloadItemPage(router);
    expect(loader).not.toHaveBeenCalled();
    await router.push('/today');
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
    preloadItemPage(router);
    await router.push('/today');
    await vi.waitFor(() => expect(loader).toHaveBeenCalledTimes(1));
    await router.push('/item/i1');
    expect(loader).toHaveBeenCalledTimes(2);
    expect(router.currentRoute.value.path).toBe('/item/i1');
  });
});
