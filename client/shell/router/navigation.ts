/**
 * Navigation targets and the functions the rest of the client navigates with instead of raw paths.
 */
import { computed, type ComputedRef } from 'vue';
import { useRoute, useRouter, type RouteLocationNormalizedLoaded } from 'vue-router';

/** The kinds that name a place without an id. */
export const SIMPLE_NAV_KINDS = [
  'home',
  'today',
  'upcoming',
  'inbox',
  'logbook',
  'trash',
  'anytime',
  'someday',
  'settings',
  'workspace',
  'assignments',
] as const;

export type SimpleNavKind = (typeof SIMPLE_NAV_KINDS)[number];
export type IdNavKind = 'project' | 'area' | 'shared' | 'item';
export type NavKind = SimpleNavKind | IdNavKind;

export type NavTarget = { kind: SimpleNavKind; id?: string } | { kind: IdNavKind; id: string };

const ID_PREFIXES: Record<IdNavKind, string> = {
  project: '/project/',
  area: '/area/',
  shared: '/shared/',
  item: '/item/',
};

export function isSimpleNavKind(kind: string): kind is SimpleNavKind {
  return (SIMPLE_NAV_KINDS as readonly string[]).includes(kind);
}

/** The path of a target: "/" for Today, the kind's path for the others. */
export function navTargetPath(target: NavTarget): string {
  if (target.kind === 'today') return '/';
  if (target.kind in ID_PREFIXES) {
    return ID_PREFIXES[target.kind as IdNavKind] + encodeURIComponent(target.id ?? '');
  }
  return `/${target.kind}`;
}

type RouteLike = Pick<RouteLocationNormalizedLoaded, 'name' | 'params'>;

function paramText(value: unknown): string {
  if (Array.isArray(value)) return value.map(String).join('/');
  return value == null ? '' : String(value);
}

/** The target a route shows; names the table does not know read as Today. */
export function navTargetOfRoute(route: RouteLike): NavTarget {
  const name = route.name == null ? 'today' : String(route.name);
  const id = paramText(route.params.id);
  switch (name) {
    case 'settings-section':
      return { kind: 'settings' };
    case 'today-alias':
      return { kind: 'today' };
    case 'project':
    case 'area':
    case 'item':
      return { kind: name, id };
    case 'shared':
    case 'shared-item':
      return { kind: 'shared', id: paramText(route.params.scopeId) };
    default:
      return isSimpleNavKind(name) ? { kind: name } : { kind: 'today' };
  }
}

/** The route names that show a place of their own; every other named route shows none. */
const PLACE_ROUTE_NAMES: ReadonlySet<string> = new Set([
  ...SIMPLE_NAV_KINDS,
  'today-alias',
  'settings-section',
  'project',
  'area',
  'item',
  'shared',
  'shared-item',
]);

/**
 * The place a route shows, as the sidebar marks it current: the route's target, or null for a
 * route with no place among the sidebar's rows (a tag, a join link), which read as Today only for
 * where a new item goes.
 */
export function placeOfRoute(route: RouteLike): NavTarget | null {
  if (route.name != null && !PLACE_ROUTE_NAMES.has(String(route.name))) return null;
  return navTargetOfRoute(route);
}

export const NARROW_WINDOW_QUERY = '(max-width: 767px)';

/** Whether the window is at most 767 px wide at this moment. */
export function isNarrowWindow(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function'
    ? window.matchMedia(NARROW_WINDOW_QUERY).matches
    : false;
}

/** The start screen of the window: the phone home when narrow, Today otherwise. */
export function homePath(): string {
  return isNarrowWindow() ? '/home' : '/';
}

export interface Navigation {
  current: ComputedRef<NavTarget>;
  /** The place on screen as the sidebar marks it; null where it shows none of its rows. */
  place: ComputedRef<NavTarget | null>;
  navigate(target: NavTarget): void;
  navigateId(kind: string): void;
}

export function useNavigation(): Navigation {
  const route = useRoute();
  const router = useRouter();
  const current = computed(() => navTargetOfRoute(route));
  const place = computed(() => placeOfRoute(route));
  const go = (path: string) => {
    void router.push(path);
  };
  return {
    current,
    place,
    navigate: (target) => go(navTargetPath(target)),
    navigateId: (kind) => go(isSimpleNavKind(kind) ? navTargetPath({ kind }) : '/'),
  };
}

type HistoryLike = Pick<History, 'state' | 'length'>;

function positionOf(state: unknown): number | null {
  if (state === null || typeof state !== 'object') return null;
  const position = (state as { position?: unknown }).position;
  return typeof position === 'number' && Number.isFinite(position) ? position : null;
}

/**
 * Tells whether this page load has entries of its own to go back to. The baseline is the entry's
 * position when this is first built; an entry the router has not stamped yet gets the position the
 * router is about to write for it (the tab's history length less one), so earlier entries of the
 * tab (a browser's start page) never count as the app's own.
 */
export function createBackTracker(history: HistoryLike | null): () => boolean {
  if (!history) return () => false;
  const baseline = positionOf(history.state) ?? Math.max(0, history.length - 1);
  return () => {
    const position = positionOf(history.state);
    return position !== null && position > baseline;
  };
}

export const canGoBack: () => boolean = createBackTracker(
  typeof window !== 'undefined' ? window.history : null,
);
