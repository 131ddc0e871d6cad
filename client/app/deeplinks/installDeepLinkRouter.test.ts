// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { render } from '@testing-library/vue';
import { createWebPlatform, type PlatformAdapter } from '@core';
import { createAppRouter } from '../router/createAppRouter';
import { installDeepLinkRouter } from './installDeepLinkRouter';

function fakeAdapter(deepLinks: boolean, startUrls: string[] = []) {
  const handlers: Array<(url: string) => void> = [];
  const stop = vi.fn();
  const subscribe = vi.fn((handler: (url: string) => void) => {
    handlers.push(handler);
    startUrls.forEach(handler);
    return stop;
  });
  const base = createWebPlatform('');
  const adapter: PlatformAdapter = {
    ...base,
    capabilities: { ...base.capabilities, deepLinks },
    links: { ...base.links, onDeepLink: subscribe },
  };
  const deliver = (url: string) => handlers.forEach((handler) => handler(url));
  return { adapter, subscribe, stop, deliver };
}

function mountRoot(adapter: PlatformAdapter) {
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  const Root = defineComponent({
    setup() {
      installDeepLinkRouter(router, () => adapter);
      return () => h('div');
    },
  });
  const view = render(Root);
  return { router, view };
}

afterEach(() => vi.unstubAllGlobals());

describe('installDeepLinkRouter', () => {
  it('does nothing in the browser', () => {
    const fake = fakeAdapter(false, ['corvane-quoma://inbox']);
    mountRoot(fake.adapter);
    expect(fake.subscribe).not.toHaveBeenCalled();
  });

  it('routes the start URLs once mounted and drops refused ones', async () => {
    const fake = fakeAdapter(true, ['corvane-quoma://tag/x', 'corvane-quoma://item/i1']);
    const { router } = mountRoot(fake.adapter);
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/item/i1'));
  });

  it('a link that arrives twice adds one history entry', async () => {
    const fake = fakeAdapter(true);
    const { router } = mountRoot(fake.adapter);
    await router.push('/');
    await router.push('/inbox');
    fake.deliver('corvane-quoma://upcoming');
    fake.deliver('corvane-quoma://upcoming');
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/upcoming'));
    router.back();
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/inbox'));
    router.back();
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/'));
  });

  it('stops listening when the root is removed', () => {
    const fake = fakeAdapter(true);
    const { view } = mountRoot(fake.adapter);
    expect(fake.stop).not.toHaveBeenCalled();
    view.unmount();
    expect(fake.stop).toHaveBeenCalledTimes(1);
  });
});
