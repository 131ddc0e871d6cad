// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';

const pointer = vi.hoisted(() => ({ coarse: false }));
vi.mock('../../../shell/atoms/pointer', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  get isCoarsePointer() {
    return pointer.coarse;
  },
}));
import { cleanup, fireEvent, render, waitFor } from '@testing-library/vue';
import { useAreasStore, useItemsStore, useProjectsStore } from '@core';
import { makeArea, makeItem, makeProject, useStoreEngines } from '@core/testing';
import { useI18n } from '@i18n';
import { createAppRouter } from '@app';
import { useNavSections } from '@shell';
import { useFavorites, useSession } from '@sync';
import MobileHome from './MobileHome.vue';

const { t } = useI18n();
const storeEngine = useStoreEngines();

afterEach(() => {
  cleanup();
  pointer.coarse = false;
  vi.useRealTimers();
  useNavSections().set('areas', true);
  useSession().state.userId = null;
  document.body.innerHTML = '';
});

async function mountHome(extraItems: ReturnType<typeof makeItem>[] = []) {
  const engine = storeEngine();
  await engine.ctx.areas.putMany([
    makeArea('home', { name: 'Home', order: 'A' }),
    makeArea('garden', { name: 'Garden', parentId: 'home' }),
    makeArea('empty', { name: 'Empty', order: 'B' }),
  ]);
  await engine.ctx.projects.putMany([
    makeProject('trip', { name: 'Trip', order: 'V' }),
    makeProject('done', { name: 'Finished', order: 'W', completedAt: '2025-01-01T08:00:00.000Z' }),
    makeProject('later', { name: 'Later', order: 'X', someday: true }),
    makeProject('beds', { name: 'Beds', areaId: 'home' }),
    makeProject('sub', { name: 'Packing', parentId: 'trip' }),
  ]);
  await engine.ctx.items.putMany([makeItem('a', { inbox: true }), ...extraItems]);
  await Promise.all([useAreasStore().reload(), useProjectsStore().reload(), useItemsStore().reload()]);
  const router = createAppRouter({ memoryHistory: true, screens: {}, hooks: { openQuickAdd: vi.fn() } });
  await router.push('/home');
  const view = render(MobileHome, { global: { plugins: [router] } });
  await waitFor(() => expect(view.container.querySelector('[data-nav-id="inbox"]')).not.toBeNull());
  return { home: view.container, unmount: view.unmount, router };
}

/** Lets the pending promise callbacks run, also while the timers are fake. */
const nextTask = () => new Promise((resolve) => setImmediate(resolve));
const all = (root: Element, selector: string) => [...root.querySelectorAll<HTMLElement>(selector)];
const one = (root: Element, selector: string) => {
  const found = root.querySelector<HTMLElement>(selector);
  if (!found) throw new Error(`nothing matches ${selector}`);
  return found;
};
const textOf = (node: Element) => node.textContent?.trim() ?? '';
const sectionOf = (root: Element, label: string) =>
  all(root, 'section').find((section) => section.getAttribute('aria-label') === label);
const labelsIn = (root: Element, label: string) =>
  all(sectionOf(root, label) ?? document.createElement('div'), '.mobile-nav-row__label').map(textOf);

describe('MobileHome', () => {
  it('lists the places, the loose projects and the areas in order, without sub-projects or completed ones', async () => {
    const { home: wrapper } = await mountHome();
    const headings = all(wrapper, 'h2').map(textOf);
    expect(headings).toEqual([t('nav.projects'), t('nav.areas')]);
    expect(labelsIn(wrapper, t('nav.home'))).toEqual([t('nav.inbox')]);
    expect(labelsIn(wrapper, t('nav.projects'))).toEqual(['Trip', 'Later']);
    expect(labelsIn(wrapper, t('nav.areas'))).toEqual(['Home', 'Garden', 'Beds', 'Empty']);
    expect(wrapper.textContent).not.toContain('Finished');
    expect(wrapper.textContent).not.toContain('Packing');
    expect(one(wrapper, '[data-rid="later"]').classList).toContain('mobile-home__parked');
    expect(one(wrapper, '[data-rid="trip"]').classList).not.toContain('mobile-home__parked');
  });

  it('carries the reorder groups of each row', async () => {
    const { home: wrapper } = await mountHome();
    const groups = Object.fromEntries(
      all(wrapper, '[data-rid]').map((row) => [
        row.getAttribute('data-rid'),
        row.getAttribute('data-rgroup'),
      ]),
    );
    expect(groups).toEqual({
      trip: 'proj:loose',
      later: 'proj:loose',
      home: 'area:top',
      garden: 'area:home',
      beds: 'proj:home',
      empty: 'area:top',
    });
  });

  it('with areas off drops the Areas list and lists every open top-level project in one group', async () => {
    useNavSections().set('areas', false);
    const { home: wrapper } = await mountHome();
    expect(sectionOf(wrapper, t('nav.areas'))).toBeUndefined();
    expect([...labelsIn(wrapper, t('nav.projects'))].sort()).toEqual(['Beds', 'Later', 'Trip']);
    expect(one(wrapper, '[data-rid="beds"]').getAttribute('data-rgroup')).toBe('proj:loose');
  });

  it('offers a fold button only on an area with children, and folding does not navigate', async () => {
    const { home: wrapper, router } = await mountHome();
    const folds = all(wrapper, 'button[aria-expanded]');
    expect(folds).toHaveLength(1);
    const fold = folds[0]!;
    expect(fold.getAttribute('aria-label')).toBe(t('common.collapse'));
    await fireEvent.click(fold);
    expect(fold.getAttribute('aria-expanded')).toBe('false');
    expect(fold.getAttribute('aria-label')).toBe(t('common.expand'));
    expect(one(wrapper, '[data-area-block="home"]').classList).toContain('mobile-home__block--closed');
    expect(router.currentRoute.value.path).toBe('/home');
  });

  it('shows the Inbox count, hides a count of 0, and navigates from its rows', async () => {
    const { home: wrapper, router } = await mountHome();
    expect(textOf(one(wrapper, '[data-nav-id="inbox"] .mobile-nav-row__count'))).toBe('1');
    expect(wrapper.querySelector('[data-nav-id="today"] .mobile-nav-row__count')).toBeNull();
    await fireEvent.click(one(wrapper, '[data-nav-id="inbox"] button'));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/inbox'));
    await fireEvent.click(one(wrapper, '[data-rid="beds"] button'));
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/project/beds'));
  });

  it('puts the assignments row right after Inbox with its count, and none without assignments', async () => {
    const first = await mountHome();
    expect(first.home.querySelector('[data-nav-id="assignments"]')).toBeNull();
    first.unmount();
    useSession().state.userId = 'me';
    const assigned = ['x', 'y', 'z'].map((id) => makeItem(id, { assigneeId: 'me', projectId: 'trip' }));
    const { home: wrapper } = await mountHome(assigned);
    await waitFor(() => expect(wrapper.querySelector('[data-nav-id="assignments"]')).not.toBeNull());
    const ids = all(sectionOf(wrapper, t('nav.home'))!, '[data-nav-id]').map((row) =>
      row.getAttribute('data-nav-id'),
    );
    expect(ids).toEqual(['inbox', 'assignments']);
    await waitFor(() =>
      expect(textOf(one(wrapper, '[data-nav-id="assignments"] .mobile-nav-row__count'))).toBe('3'),
    );
  });

  it('lists the favourites that exist in their pinned order and opens them by kind', async () => {
    const favorites = useFavorites();
    favorites.toggle({ kind: 'area', id: 'home' });
    favorites.toggle({ kind: 'project', id: 'done' });
    favorites.toggle({ kind: 'project', id: 'trip' });
    try {
      const { home: wrapper, router } = await mountHome();
      expect(labelsIn(wrapper, t('favorites.title'))).toEqual(['Home', 'Trip']);
      const row = all(sectionOf(wrapper, t('favorites.title'))!, 'button')[0]!;
      await fireEvent.click(row);
      await waitFor(() => expect(router.currentRoute.value.path).toBe('/area/home'));
    } finally {
      for (const ref of [...favorites.favorites.value]) favorites.toggle(ref);
    }
  });
});

const ROW_STEP = 48;

/** Lays the reorderable rows out 48 px apart in document order, as a phone would draw them. */
function layOutRows(root: Element) {
  all(root, '[data-rid]').forEach((row, index) => {
    const top = 100 + index * ROW_STEP;
    row.getBoundingClientRect = () =>
      ({ top, bottom: top + 44, left: 0, right: 390, width: 390, height: 44, x: 0, y: top }) as DOMRect;
  });
}

function fingerOn(row: Element, type: 'touchstart' | 'touchmove' | 'touchend', y: number) {
  const point = { clientX: 60, clientY: y, identifier: 0, target: row };
  const touches = type === 'touchend' ? [] : [point];
  row.dispatchEvent(
    new TouchEvent(type, {
      bubbles: true,
      cancelable: true,
      touches: touches as unknown as Touch[],
      changedTouches: [point] as unknown as Touch[],
    }),
  );
}

const openMenu = () => document.body.querySelector('[role="menu"]');

describe('MobileHome long press and reordering', () => {
  it('opens the project menu at the row on a long press, closes it once the drag starts, and reorders', async () => {
    pointer.coarse = true;
    const { home: wrapper } = await mountHome();
    layOutRows(wrapper);
    const trip = one(wrapper, '[data-rid="trip"]');
    const tripTop = trip.getBoundingClientRect().top + 20;
    vi.useFakeTimers({
      toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'],
    });

    fingerOn(trip, 'touchstart', tripTop);
    vi.advanceTimersByTime(500);
    await nextTask();
    expect(trip.querySelector('[data-testid="home-menu-anchor"]')).not.toBeNull();
    await vi.waitFor(() => expect(openMenu()).not.toBeNull());
    expect(openMenu()!.textContent).toContain(t('project.complete'));

    fingerOn(trip, 'touchmove', tripTop + 4);
    await nextTask();
    await vi.waitFor(() => expect(openMenu()).toBeNull());
    vi.advanceTimersToNextFrame();
    fingerOn(trip, 'touchmove', tripTop + ROW_STEP + 10);
    vi.advanceTimersToNextFrame();
    await nextTask();
    expect(one(wrapper, '[data-rid="trip"]').classList).toContain('mobile-home__lifted');
    expect(one(wrapper, '[data-rid="later"]').style.translate).toBe(`0 -${ROW_STEP}px`);

    fingerOn(trip, 'touchend', tripTop + ROW_STEP + 10);
    vi.advanceTimersByTime(200);
    vi.useRealTimers();
    const projects = useProjectsStore();
    await vi.waitFor(() => expect(projects.loose.map((project) => project.id)).toEqual(['later', 'trip']));
  });

  it('opens the area menu on a long press and never moves a row across groups', async () => {
    pointer.coarse = true;
    const { home: wrapper } = await mountHome();
    layOutRows(wrapper);
    const home = one(wrapper, '[data-rid="home"]');
    const homeTop = home.getBoundingClientRect().top + 20;
    vi.useFakeTimers({
      toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'],
    });
    fingerOn(home, 'touchstart', homeTop);
    vi.advanceTimersByTime(500);
    await nextTask();
    await vi.waitFor(() => expect(openMenu()?.textContent).toContain(t('nav.newSubArea')));

    // Its sub-area "garden" and project "beds" sit right below, in other groups: past them the
    // only sibling is "empty", two rows further.
    fingerOn(home, 'touchmove', homeTop + 4);
    vi.advanceTimersToNextFrame();
    fingerOn(home, 'touchmove', homeTop + 70);
    vi.advanceTimersToNextFrame();
    fingerOn(home, 'touchend', homeTop + 70);
    vi.advanceTimersByTime(200);
    vi.useRealTimers();
    await nextTask();
    const areas = useAreasStore();
    expect(areas.children(null).map((area) => area.id)).toEqual(['home', 'empty']);
    expect(wrapper.querySelector('.mobile-home__lifted')).toBeNull();
  });

  it('does nothing on a long press with a fine pointer', async () => {
    const { home: wrapper } = await mountHome();
    const trip = one(wrapper, '[data-rid="trip"]');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    fingerOn(trip, 'touchstart', 120);
    vi.advanceTimersByTime(600);
    await nextTask();
    expect(trip.querySelector('[data-testid="home-menu-anchor"]')).toBeNull();
  });
});
