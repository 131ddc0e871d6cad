/**
 * The window title: the place on screen and the product name, kept current in the document and,
 * where the platform offers one, in the native window.
 */
import { computed, watch, type Ref } from 'vue';
import { useRoute, type RouteParamsGeneric, type RouteRecordNameGeneric } from 'vue-router';
import { useAreasStore, useItemsStore, usePlatform, useProjectsStore, type PlatformAdapter } from '@core';
import { useI18n, type TextFunction } from '@i18n';
import { useSession } from '@sync';
import { ROUTE_TITLE_KEYS, type RouteName } from './routes';

type Lookup = (id: string) => string | null | undefined;

export interface TitleResolver {
  t: TextFunction;
  project: Lookup;
  area: Lookup;
  item: Lookup;
  shared: Lookup;
}

export const TITLE_SEPARATOR = ' — ';
export const WINDOW_TITLE_WARNING = '[window] could not update the title';

function paramOf(params: RouteParamsGeneric, name: string): string {
  const value = params[name];
  return Array.isArray(value) ? value.join('/') : (value ?? '');
}

/** The label of a place, or null when the place has none. */
export function routeLabel(
  name: RouteRecordNameGeneric | null | undefined,
  params: RouteParamsGeneric,
  resolve: TitleResolver,
): string | null {
  if (typeof name !== 'string') return null;
  const key = ROUTE_TITLE_KEYS[name as RouteName];
  if (key) return resolve.t(key);
  switch (name) {
    case 'project':
      return resolve.project(paramOf(params, 'id')) ?? null;
    case 'area':
      return resolve.area(paramOf(params, 'id')) ?? null;
    case 'item':
      return resolve.item(paramOf(params, 'id')) ?? null;
    case 'tag':
      return `#${paramOf(params, 'tag')}`;
    case 'shared':
    case 'shared-item':
      return resolve.shared(paramOf(params, 'scopeId')) ?? resolve.t('nav.shared');
    default:
      return null;
  }
}

export function composeTitle(label: string | null, productName: string): string {
  return label && label !== productName ? label + TITLE_SEPARATOR + productName : productName;
}

export interface WindowTitleSources {
  platform(): PlatformAdapter;
  /** The name of a workspace of the session, by its scope id. */
  workspaceName: Lookup;
}

export function useWindowTitle(
  gateShown: Ref<boolean>,
  sources: WindowTitleSources = pageTitleSources(),
): void {
  const route = useRoute();
  const { t } = useI18n();
  const items = useItemsStore();
  const projects = useProjectsStore();
  const areas = useAreasStore();
  const resolver: TitleResolver = {
    t,
    project: (id) => projects.byId.get(id)?.name,
    area: (id) => areas.byId.get(id)?.name,
    item: (id) => items.byId.get(id)?.title,
    shared: sources.workspaceName,
  };
  const title = computed(() => {
    const productName = t('app.name');
    if (gateShown.value) return t('account.entryTitle') + TITLE_SEPARATOR + productName;
    return composeTitle(routeLabel(route.name, route.params, resolver), productName);
  });
  watch(
    title,
    (text) => {
      document.title = text;
      const setWindowTitle = sources.platform().appearance.setWindowTitle;
      if (!setWindowTitle) return;
      try {
        setWindowTitle(text).catch((error: unknown) => console.warn(WINDOW_TITLE_WARNING, error));
      } catch (error) {
        console.warn(WINDOW_TITLE_WARNING, error);
      }
    },
    { immediate: true },
  );
}

/** The page's own sources: its platform adapter and the session's workspaces. */
export function pageTitleSources(): WindowTitleSources {
  const session = useSession();
  return {
    platform: usePlatform,
    workspaceName: (scopeId) => session.state.workspaces.find((workspace) => workspace.id === scopeId)?.name,
  };
}
