import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import type { RouteComponent } from 'vue-router';
import { createAppRouter } from './createAppRouter';
import type { ScreenName, ScreenTable } from './routes';

const SCREEN_NAMES: ScreenName[] = [
  'TodayScreen',
  'MobileHome',
  'InboxScreen',
  'UpcomingScreen',
  'AnytimeScreen',
  'SomedayScreen',
  'TagScreen',
  'LogbookScreen',
  'TrashScreen',
  'SettingsScreen',
  'ProjectScreen',
  'AreaScreen',
  'SharedScreen',
  'SharedItemPage',
  'JoinScreen',
  'AssignmentsScreen',
  'ItemPage',
];

const testScreens = (): Record<ScreenName, RouteComponent> =>
  Object.fromEntries(
    SCREEN_NAMES.map((name) => [name, defineComponent({ name, render: () => h('div', name) })]),
  ) as Record<ScreenName, RouteComponent>;

function stubWindowWidth(width: number) {
  vi.stubGlobal('window', {
    matchMedia: (query: string) => ({ matches: query === '(max-width: 767px)' && width <= 767 }),
  });
}

function setup(screens: ScreenTable = testScreens()) {
  const openQuickAdd = vi.fn();
  const router = createAppRouter({ memoryHistory: true, screens, hooks: { openQuickAdd } });
  return { router, openQuickAdd, screens };
}

beforeEach(() => stubWindowWidth(1000));
afterEach(() => vi.unstubAllGlobals());

describe('the route table', () => {
  it.each([
    ['/', '/', 'today', 'TodayScreen', {}],
    ['/today', '/today', 'today-alias', 'TodayScreen', {}],
    ['/home', '/home', 'home', 'MobileHome', {}],
    ['/inbox', '/inbox', 'inbox', 'InboxScreen', {}],
    ['/upcoming', '/upcoming', 'upcoming', 'UpcomingScreen', {}],
    ['/anytime?type=task', '/anytime?type=task', 'anytime', 'AnytimeScreen', {}],
    ['/someday', '/someday', 'someday', 'SomedayScreen', {}],
    ['/ideas?type=note', '/anytime?type=idea', 'anytime', 'AnytimeScreen', {}],
    ['/ideas#a', '/anytime?type=idea#a', 'anytime', 'AnytimeScreen', {}],
    ['/tag/a%20b', '/tag/a%20b', 'tag', 'TagScreen', {}],
    ['/logbook', '/logbook', 'logbook', 'LogbookScreen', {}],
    ['/trash', '/trash', 'trash', 'TrashScreen', {}],
    ['/settings', '/settings', 'settings', 'SettingsScreen', {}],
    [
      '/settings/notifications',
      '/settings/notifications',
      'settings-section',
      'SettingsScreen',
      { section: 'notifications' },
    ],
    ['/workspace#audit', '/settings#workspace-audit', 'settings', 'SettingsScreen', {}],
    ['/workspace?x=1', '/settings?x=1#workspace', 'settings', 'SettingsScreen', {}],
    ['/workspace', '/settings#workspace', 'settings', 'SettingsScreen', {}],
    ['/project/p1', '/project/p1', 'project', 'ProjectScreen', { projectId: 'p1' }],
    ['/area/a1', '/area/a1', 'area', 'AreaScreen', { areaId: 'a1' }],
    ['/shared/w:1', '/shared/w:1', 'shared', 'SharedScreen', { scopeId: 'w:1' }],
    [
      '/shared/w1/item/i1',
      '/shared/w1/item/i1',
      'shared-item',
      'SharedItemPage',
      { scopeId: 'w1', itemId: 'i1' },
    ],
    ['/join/tok', '/join/tok', 'join', 'JoinScreen', { token: 'tok' }],
    ['/assignments', '/assignments', 'assignments', 'AssignmentsScreen', {}],
    ['/item/i1', '/item/i1', 'item', 'ItemPage', { itemId: 'i1' }],
    ['/capture?x=1', '/?x=1', 'today', 'TodayScreen', {}],
    ['/foo?x=1', '/?x=1', 'today', 'TodayScreen', {}],
    ['/a/b/c', '/', 'today', 'TodayScreen', {}],
  ])('%s lands on %s as %s', async (path, fullPath, name, screen, props) => {
    const { router, screens } = setup();
    await router.push(path);
    const route = router.currentRoute.value;
    expect(route.fullPath).toBe(fullPath);
    expect(route.name).toBe(name);
    const record = route.matched.at(-1);
    expect(record?.components?.default).toBe(screens[screen as ScreenName]);
    const propsOf = record?.props.default;
    const given = typeof propsOf === 'function' ? propsOf(route) : {};
    expect(given).toEqual(props);
  });

  it('decodes parameters: /tag/a%20b names the tag "a b"', async () => {
    const { router } = setup();
    await router.push('/tag/a%20b');
    expect(router.currentRoute.value.params.tag).toBe('a b');
  });

  it('keeps replace mode through a redirect', async () => {
    const { router } = setup();
    await router.push('/');
    await router.push('/inbox');
    await router.replace('/ideas');
    expect(router.currentRoute.value.fullPath).toBe('/anytime?type=idea');
    router.back();
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/'));
  });

  it('resolves a row whose screen is missing, with its name and parameters, and renders nothing', async () => {
    const { router } = setup({});
    await router.push('/project/p9');
    const route = router.currentRoute.value;
    expect(route.name).toBe('project');
    expect(route.params.id).toBe('p9');
    expect(route.matched.at(-1)?.components).toEqual({});
  });
});

describe('the capture path', () => {
  it.each([
    [700, '/home'],
    [1000, '/'],
  ])(
    'a window that starts on /capture at %i px opens Quick Add once and lands on %s',
    async (width, target) => {
      stubWindowWidth(width);
      const { router, openQuickAdd } = setup();
      await router.push('/capture');
      expect(router.currentRoute.value.fullPath).toBe(target);
      expect(openQuickAdd).toHaveBeenCalledTimes(1);
    },
  );

  it.each([
    [700, '/project/p1?tab=notes'],
    [1000, '/inbox'],
    [1000, '/settings#sync'],
  ])(
    'at %i px from %s opens Quick Add over that screen, which stays, and adds no entry',
    async (width, start) => {
      stubWindowWidth(width);
      const { router, openQuickAdd } = setup();
      await router.push('/logbook');
      await router.push(start);
      expect(await router.push('/capture')).toBeTruthy();
      expect(await router.push('/capture')).toBeTruthy();
      expect(router.currentRoute.value.fullPath).toBe(start);
      expect(openQuickAdd).toHaveBeenCalledTimes(2);
      router.back();
      await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/logbook'));
    },
  );

  it('resolving a link to /capture opens nothing', () => {
    const { router, openQuickAdd } = setup();
    expect(router.resolve('/capture').name).toBe('capture');
    expect(openQuickAdd).not.toHaveBeenCalled();
  });
});
