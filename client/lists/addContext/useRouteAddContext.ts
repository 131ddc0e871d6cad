/** The add context of the place on screen: where a new item goes when nothing more is said. */
import { addDaysToKey, localDateKey, useProjectsStore } from '@core';
import { useNavigation, type NavTarget } from '@shell';
import { viewOptions } from '../listView/defaults';
import { useListView } from '../listView/useListView';
import type { AddContext } from './addContext';

export interface RouteContextSources {
  projectArea(projectId: string): string | null;
  /** The type filter of the Anytime list, when one is set. */
  anytimeType(): string | null;
  now(): Date;
}

export function addContextFor(target: NavTarget, sources: RouteContextSources): AddContext {
  switch (target.kind) {
    case 'project':
      return { projectId: target.id, areaId: sources.projectArea(target.id) };
    case 'area':
      return { areaId: target.id };
    case 'anytime': {
      const type = sources.anytimeType();
      return type ? { inbox: false, type } : { inbox: false };
    }
    case 'someday':
      return { someday: true };
    case 'upcoming':
      return { scheduledFor: addDaysToKey(localDateKey(sources.now()), 1), inbox: false };
    case 'today':
      return { today: true };
    default:
      return {};
  }
}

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
