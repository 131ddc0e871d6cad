/**
 * What the sidebar's own drop zones accept and do: the Inbox row takes an item of the own
 * database into the Inbox, the Projects section takes a project out of its area. The writes run
 * without waiting; a failure is not shown but goes to the debug log.
 */
import type { Item } from '@core';
import type { ItemDragData } from '@lists';
import { debugLog } from '@sync';
import type { SidebarDropTargetOptions } from './useSidebarDropTarget';

export interface SidebarDropStores {
  items: { update(id: string, patch: Partial<Item>): Promise<unknown> };
  projects: { setArea(id: string, areaId: string | null): Promise<unknown> };
}

function logFailure(write: Promise<unknown>, what: string): void {
  write.catch((error: unknown) =>
    debugLog('general', 'error', `sidebar drop: ${what} failed`, {
      message: error instanceof Error ? error.message : String(error),
    }),
  );
}

export function inboxDrop({ items }: SidebarDropStores): SidebarDropTargetOptions {
  return {
    canDrop: (payload: ItemDragData) => payload.kind === 'item' && payload.scopeId === undefined,
    onDrop: (payload) =>
      logFailure(items.update(payload.id, { inbox: true, projectId: null, areaId: null }), 'move to Inbox'),
  };
}

export function projectsSectionDrop({ projects }: SidebarDropStores): SidebarDropTargetOptions {
  return {
    canDrop: (payload: ItemDragData) => payload.kind === 'project',
    onDrop: (payload) => logFailure(projects.setArea(payload.id, null), 'leave area'),
  };
}
