// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue';
import { useAreasStore, useItemsStore, useProjectsStore } from '@core';
import { makeArea, makeItem, makeProject, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from '../router/createAppRouter';
import MobileTopBar from './MobileTopBar.vue';

const history = vi.hoisted(() => ({ back: false }));
vi.mock('../../shell/router/navigation', async (original) => ({
  ...(await original<typeof import('../../shell/router/navigation')>()),
  canGoBack: () => history.back,
}));

const { t } = useI18n();
const storeEngine = useStoreEngines();

let main: HTMLElement;
function newMain() {
  main?.remove();
  main = document.createElement('main');
  main.setAttribute('data-scroll-root', '');
  document.body.appendChild(main);
  return main;
}
function scrollTo(element: HTMLElement, top: number) {
  Object.defineProperty(element, 'scrollTop', { value: top, configurable: true });
  element.dispatchEvent(new Event('scroll'));
}

beforeEach(() => newMain());
afterEach(() => {
  cleanup();
  history.back = false;
  document.body.innerHTML = '';
});

async function mountBar(path: string) {
  const engine = storeEngine();
  await engine.ctx.projects.putMany([makeProject('trip', { name: 'Summer trip' })]);
  await engine.ctx.areas.putMany([makeArea('home', { name: 'Home' })]);
  await engine.ctx.items.putMany([makeItem('call', { title: 'Call the plumber' })]);
  await Promise.all([useProjectsStore().reload(), useAreasStore().reload(), useItemsStore().reload()]);
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push(path);
  const { container } = render(MobileTopBar, { global: { plugins: [router] } });
  return { container, router };
}

const titleOf = (container: Element) =>
  container.querySelector('.mobile-nav-bar__title')?.textContent?.trim() ?? null;
const scrolledOf = () => screen.getByRole('banner').getAttribute('data-scrolled');
/** Lets a scroll event's handler and its redraw run: for checks that nothing changed. */
const settle = () => new Promise((resolve) => setTimeout(resolve));

describe('MobileTopBar', () => {
  it.each([
    ['/project/trip', 'Summer trip'],
    ['/area/home', 'Home'],
    ['/item/call', 'Call the plumber'],
    ['/settings', t('settings.title')],
    ['/inbox', t('nav.inbox')],
    ['/upcoming', t('nav.upcoming')],
    ['/project/missing', ''],
    ['/tag/garden%20work', '#garden work'],
  ])('titles %s', async (path, title) => {
    const { container } = await mountBar(path);
    await waitFor(() => expect(titleOf(container)).toBe(title));
  });

  it('Back goes back with in-app history and to /home without it', async () => {
    const { router } = await mountBar('/inbox');
    await router.push('/project/trip');
    const back = vi.spyOn(router, 'back');
    history.back = true;
    const button = await screen.findByRole('button');
    await fireEvent.click(button);
    expect(back).toHaveBeenCalledOnce();
    history.back = false;
    await fireEvent.click(button);
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/home'));
  });

  it('on the home route the backdrop follows the first 28 px of scrolling', async () => {
    const { container } = await mountBar('/home');
    const backdrop = () => container.querySelector('.mobile-nav-bar__backdrop')?.getAttribute('style');
    await waitFor(() => expect(backdrop()).toContain('opacity: 0'));
    scrollTo(main, 14);
    await waitFor(() => expect(backdrop()).toContain('opacity: 0.5'));
    expect(scrolledOf()).toBe('true');
  });

  it('binds to the new scroll area after a change of place', async () => {
    const { container, router } = await mountBar('/home');
    const old = main;
    const fresh = newMain();
    await router.push('/inbox');
    await waitFor(() => expect(titleOf(container)).toBe(t('nav.inbox')));
    await settle();
    scrollTo(old, 100);
    await settle();
    expect(scrolledOf()).toBe('false');
    scrollTo(fresh, 100);
    await waitFor(() => expect(scrolledOf()).toBe('true'));
  });
});
