/**
 * The route table: every path of the client, in match order, with its name, screen properties and
 * redirects, and the window-title label of each named place.
 */
import {
  START_LOCATION,
  type RouteComponent,
  type RouteLocationNormalized,
  type RouteRecordRaw,
} from 'vue-router';
import type { TextKey } from '@i18n';
import { isNarrowWindow } from '@shell';

/** The names of the rows that show a screen. */
export type ScreenRouteName =
  | 'today'
  | 'today-alias'
  | 'home'
  | 'inbox'
  | 'upcoming'
  | 'anytime'
  | 'someday'
  | 'tag'
  | 'logbook'
  | 'trash'
  | 'settings'
  | 'settings-section'
  | 'project'
  | 'area'
  | 'shared'
  | 'shared-item'
  | 'join'
  | 'assignments'
  | 'item';

export type RouteName = ScreenRouteName | 'capture' | 'workspace';

/** The screens of the table's rows, by the screen's own name. */
export type ScreenName =
  | 'TodayScreen'
  | 'MobileHome'
  | 'InboxScreen'
  | 'UpcomingScreen'
  | 'AnytimeScreen'
  | 'SomedayScreen'
  | 'TagScreen'
  | 'LogbookScreen'
  | 'TrashScreen'
  | 'SettingsScreen'
  | 'ProjectScreen'
  | 'AreaScreen'
  | 'SharedScreen'
  | 'SharedItemPage'
  | 'JoinScreen'
  | 'AssignmentsScreen'
  | 'ItemPage';

/** A screen: the component itself (eager) or its loader (lazy). */
export type ScreenSource = RouteComponent | (() => Promise<RouteComponent | { default: RouteComponent }>);
export type ScreenTable = Partial<Record<ScreenName, ScreenSource>>;

export interface RouteHooks {
  /** Asks for Quick Add with an empty context; run by every navigation to "/capture". */
  openQuickAdd(): void;
}

export const ROUTE_TITLE_KEYS: Readonly<Partial<Record<RouteName, TextKey>>> = Object.freeze({
  today: 'nav.today',
  'today-alias': 'nav.today',
  home: 'nav.home',
  inbox: 'nav.inbox',
  upcoming: 'nav.upcoming',
  anytime: 'nav.anytime',
  someday: 'nav.someday',
  logbook: 'nav.logbook',
  trash: 'nav.trash',
  settings: 'settings.title',
  'settings-section': 'settings.title',
  assignments: 'nav.assignments',
});

type Props = (to: RouteLocationNormalized) => Record<string, string>;

const param = (to: RouteLocationNormalized, name: string): string => {
  const value = to.params[name];
  return Array.isArray(value) ? value.join('/') : (value ?? '');
};

function screenRow(
  path: string,
  name: ScreenRouteName,
  screen: ScreenName,
  screens: ScreenTable,
  props?: Props,
): RouteRecordRaw {
  const source = screens[screen];
  // A row whose screen has not been built yet still resolves, and shows nothing in the main area.
  const row: RouteRecordRaw = source ? { path, name, component: source } : { path, name, components: {} };
  if (props) row.props = props;
  return row;
}

export function buildRoutes(screens: ScreenTable, hooks: RouteHooks): RouteRecordRaw[] {
  return [
    screenRow('/', 'today', 'TodayScreen', screens),
    screenRow('/today', 'today-alias', 'TodayScreen', screens),
    screenRow('/home', 'home', 'MobileHome', screens),
    {
      path: '/capture',
      name: 'capture',
      components: {},
      // vue-router runs a guard only while navigating, never in resolve(): a link to /capture
      // renders without opening anything. Quick Add opens over the screen the window shows, which
      // stays; only a window that starts on /capture is taken to its first screen.
      beforeEnter: (to, from) => {
        hooks.openQuickAdd();
        if (from !== START_LOCATION) return false;
        return { path: isNarrowWindow() ? '/home' : '/', query: to.query, hash: to.hash };
      },
    },
    screenRow('/inbox', 'inbox', 'InboxScreen', screens),
    screenRow('/upcoming', 'upcoming', 'UpcomingScreen', screens),
    screenRow('/anytime', 'anytime', 'AnytimeScreen', screens),
    screenRow('/someday', 'someday', 'SomedayScreen', screens),
    { path: '/ideas', redirect: (to) => ({ path: '/anytime', query: { type: 'idea' }, hash: to.hash }) },
    screenRow('/tag/:tag', 'tag', 'TagScreen', screens),
    screenRow('/logbook', 'logbook', 'LogbookScreen', screens),
    screenRow('/trash', 'trash', 'TrashScreen', screens),
    screenRow('/settings', 'settings', 'SettingsScreen', screens),
    screenRow('/settings/:section', 'settings-section', 'SettingsScreen', screens, (to) => ({
      section: param(to, 'section'),
    })),
    {
      path: '/workspace',
      name: 'workspace',
      redirect: (to) => ({
        path: '/settings',
        query: to.query,
        hash: to.hash === '#audit' ? '#workspace-audit' : '#workspace',
      }),
    },
    screenRow('/project/:id', 'project', 'ProjectScreen', screens, (to) => ({ projectId: param(to, 'id') })),
    screenRow('/area/:id', 'area', 'AreaScreen', screens, (to) => ({ areaId: param(to, 'id') })),
    screenRow('/shared/:scopeId', 'shared', 'SharedScreen', screens, (to) => ({
      scopeId: param(to, 'scopeId'),
    })),
    screenRow('/shared/:scopeId/item/:itemId', 'shared-item', 'SharedItemPage', screens, (to) => ({
      scopeId: param(to, 'scopeId'),
      itemId: param(to, 'itemId'),
    })),
    screenRow('/join/:token', 'join', 'JoinScreen', screens, (to) => ({ token: param(to, 'token') })),
    screenRow('/assignments', 'assignments', 'AssignmentsScreen', screens),
    screenRow('/item/:id', 'item', 'ItemPage', screens, (to) => ({ itemId: param(to, 'id') })),
    { path: '/:pathMatch(.*)*', redirect: (to) => ({ path: '/', query: to.query, hash: to.hash }) },
  ];
}
