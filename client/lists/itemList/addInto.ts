import type { ListViewState } from '../listView/types';
import type { AddContext } from '@shell';

/**
 * The context of an item added into one group or board column: the list's context plus the field the
 * grouping stands for. The empty key clears that field where the grouping has a "none".
 */
export function addIntoGroup(
  context: AddContext | undefined,
  groupBy: ListViewState['groupBy'],
  key: string,
  projectArea: (projectId: string) => string | null,
): AddContext {
  const next: AddContext = { ...context };
  switch (groupBy) {
    case 'type':
      if (key) next.type = key;
      break;
    case 'status':
      next.state = key;
      break;
    case 'priority':
      if (key) next.priority = key;
      else delete next.priority;
      break;
    case 'project':
      next.projectId = key || null;
      next.areaId = key ? projectArea(key) : null;
      break;
    case 'area':
      next.areaId = key || null;
      break;
    case 'heading':
      next.headingId = key || null;
      break;
    default:
      break;
  }
  return next;
}
