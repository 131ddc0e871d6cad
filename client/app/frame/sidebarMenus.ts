/**
 * The sidebar's right-click menus: the menu of a section row and the menu of the sidebar's empty
 * space, as menu entries over the overlay, section and navigation actions they call.
 */
import { addDaysToKey, localDateKey } from '@core';
import type { TextFunction } from '@i18n';
import type { MenuNode } from '@ui';
import { type AddContext, type BrainDumpSeed, commandEntry } from '@shell';

const HIDEABLE: ReadonlySet<string> = new Set(['upcoming', 'anytime', 'someday', 'logbook', 'trash']);

/** Where a new task from a section's menu goes; null for the sections that take none. */
export function sectionAddContext(id: string, now: Date): AddContext | null {
  switch (id) {
    case 'inbox':
      return {};
    case 'today':
      return { today: true };
    case 'upcoming':
      return { scheduledFor: addDaysToKey(localDateKey(now), 1), inbox: false };
    case 'anytime':
      return { inbox: false };
    case 'someday':
      return { someday: true };
    default:
      return null;
  }
}

export interface SidebarMenuActions {
  t: TextFunction;
  now(): Date;
  openQuickAdd(context: AddContext): void;
  openBrainDump(seed: BrainDumpSeed): void;
  openCreateProject(): void;
  openCreateArea(): void;
  hideSection(id: string): void;
  customize(): void;
  areasEnabled(): boolean;
}

function customizeEntry(actions: SidebarMenuActions): MenuNode {
  return commandEntry('customize-sections', actions.t, { id: 'customize', run: actions.customize });
}

export function sectionMenu(id: string, actions: SidebarMenuActions): MenuNode[] {
  const { t } = actions;
  const nodes: MenuNode[] = [];
  const context = sectionAddContext(id, actions.now());
  if (context)
    nodes.push(commandEntry('quick-add', t, { id: 'new-task', run: () => actions.openQuickAdd(context) }));
  if (id === 'inbox')
    nodes.push(
      commandEntry('brain-dump', t, {
        withKeys: true,
        run: () =>
          actions.openBrainDump({ lines: [], place: { inbox: true, projectId: null, areaId: null } }),
      }),
    );
  if (HIDEABLE.has(id))
    nodes.push(commandEntry('hide-section', t, { id: 'hide', run: () => actions.hideSection(id) }));
  if (nodes.length > 0) nodes.push({ id: 'sep', separator: true });
  nodes.push(customizeEntry(actions));
  return nodes;
}

export function sidebarBackgroundMenu(actions: SidebarMenuActions): MenuNode[] {
  const { t } = actions;
  const nodes: MenuNode[] = [commandEntry('new-project', t, { run: actions.openCreateProject })];
  if (actions.areasEnabled()) nodes.push(commandEntry('new-area', t, { run: actions.openCreateArea }));
  nodes.push({ id: 'sep', separator: true }, customizeEntry(actions));
  return nodes;
}
