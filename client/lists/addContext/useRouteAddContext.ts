/** The add context of the place on screen: where a new item goes when nothing more is said. */
import { useProjectsStore } from '@core';
import { addContextFor, useNavigation, type AddContext, type RouteContextSources } from '@shell';
import { viewOptions } from '../listView/defaults';
import { useListView } from '../listView/useListView';

export function useRouteAddContext(): { contextForCurrentRoute: () => AddContext } {
  const { current } = useNavigation();
  const projects = useProjectsStore();
  const sources: RouteContextSources = {
    projectArea: (id) => projects.byId.get(id)?.areaId ?? null,
    anytimeType: () => useListView('anytime', viewOptions('anytime').initial).state.filterType,
    now: () => new Date(),
  };
  return { contextForCurrentRoute: () => addContextFor(current.value, sources) };
}
