/**
 * The sidebar's right-click menus: the menu of a section row and the menu of the sidebar's empty
 * space, as menu entries over the overlay, section and navigation actions they call.
 */
import {
  PhBrain,
  PhCirclesFour,
  PhEyeSlash,
  PhFolderSimplePlus,
  PhPlus,
  PhSlidersHorizontal,
} from '@phosphor-icons/vue';
import { addDaysToKey, localDateKey } from '@core';
import type { TextFunction } from '@i18n';
import type { MenuNode } from '@ui';
import { type AddContext, type BrainDumpSeed, shortcutLabel } from '@shell';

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
  return {
    id: 'customize',
    label: actions.t('sidebarMenu.customize'),
    icon: PhSlidersHorizontal,
    run: actions.customize,
  };
}

export function sectionMenu(id: string, actions: SidebarMenuActions): MenuNode[] {
  const { t } = actions;
  const nodes: MenuNode[] = [];
  const context = sectionAddContext(id, actions.now());
  if (context)
    nodes.push({
      id: 'new-task',
      label: t('quickAdd.new'),
      icon: PhPlus,
      run: () => actions.openQuickAdd(context),
    });
  if (id === 'inbox')
    nodes.push({
      id: 'brain-dump',
      label: t('brainDump.open'),
      icon: PhBrain,
      shortcut: shortcutLabel('N', ['shift']),
      run: () => actions.openBrainDump({ lines: [], place: { inbox: true, projectId: null, areaId: null } }),
    });
  if (HIDEABLE.has(id))
    nodes.push({
      id: 'hide',
      label: t('sidebarMenu.hide'),
      icon: PhEyeSlash,
      run: () => actions.hideSection(id),
    });
  if (nodes.length > 0) nodes.push({ id: 'sep', separator: true });
  nodes.push(customizeEntry(actions));
  return nodes;
}

export function sidebarBackgroundMenu(actions: SidebarMenuActions): MenuNode[] {
  const { t } = actions;
  const nodes: MenuNode[] = [
    {
      id: 'new-project',
      label: t('nav.newProject'),
      icon: PhFolderSimplePlus,
      run: actions.openCreateProject,
    },
  ];
  if (actions.areasEnabled())
    nodes.push({ id: 'new-area', label: t('nav.newArea'), icon: PhCirclesFour, run: actions.openCreateArea });
  nodes.push({ id: 'sep', separator: true }, customizeEntry(actions));
  return nodes;
}
