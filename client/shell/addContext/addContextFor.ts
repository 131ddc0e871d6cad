/** Where a new item goes on each place of the client when nothing more is said. */
import { addDaysToKey, localDateKey } from '@core';
import type { NavTarget } from '../router/navigation';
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
