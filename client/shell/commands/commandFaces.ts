/**
 * What every surface shows of a user action: its name, icon and keys, one row per action. The
 * application's table of commands completes each row with where it applies and what it runs, and
 * binds the keys; menus of any layer pick an action's face here by id instead of writing its
 * label again.
 */
import type { Component } from 'vue';
import {
  PhArrowArcLeft,
  PhArrowArcRight,
  PhArrowSquareOut,
  PhBrain,
  PhCalendarBlank,
  PhCheckSquare,
  PhCirclesFour,
  PhEyeSlash,
  PhFlag,
  PhFolderSimplePlus,
  PhGear,
  PhHash,
  PhKeyboard,
  PhListChecks,
  PhMagnifyingGlass,
  PhPlus,
  PhSlidersHorizontal,
  PhSquaresFour,
  PhTextH,
} from '@phosphor-icons/vue';
import type { TextFunction, TextKey } from '@i18n';
import type { MenuNode } from '@ui';
import { isMacPlatform, shortcutLabel, type ShortcutModifier } from '../atoms/pointer';

/** A key as the help shows it: "mod" and "shift" are the platform's modifiers. */
export type KeyLabel = 'mod' | 'shift' | string;

export interface CommandFace {
  id: string;
  /** Its name in the palette, and in menus unless `menuKey` says otherwise. */
  labelKey: TextKey;
  /** Its name in menus, where they word it differently (an ellipsis for a dialog). */
  menuKey?: TextKey;
  /** Its line in the shortcut help, where the help words it differently. */
  helpKey?: TextKey;
  icon?: Component;
  /** The keys that run it, modifiers first. */
  keys?: readonly KeyLabel[];
}

/** The keys of a list, answered by the rows and the selection. */
const listKeys = <Id extends string>(id: Id, keys: readonly KeyLabel[], labelKey: TextKey) => ({
  id,
  keys,
  labelKey,
});

export const COMMAND_FACES = [
  { id: 'palette', labelKey: 'shortcuts.commandPalette', icon: PhMagnifyingGlass, keys: ['mod', 'K'] },
  { id: 'new-item', labelKey: 'shortcuts.newTask', menuKey: 'common.addTask', icon: PhPlus, keys: ['N'] },
  {
    id: 'brain-dump',
    labelKey: 'command.brainDump',
    helpKey: 'shortcuts.brainDump',
    menuKey: 'brainDump.open',
    icon: PhBrain,
    keys: ['shift', 'N'],
  },
  {
    id: 'new-heading',
    labelKey: 'project.addHeading',
    helpKey: 'shortcuts.newHeading',
    icon: PhTextH,
    keys: ['H'],
  },
  {
    id: 'quick-add',
    labelKey: 'command.newItem',
    helpKey: 'shortcuts.newTaskDialog',
    menuKey: 'quickAdd.new',
    icon: PhPlus,
    keys: ['mod', 'Enter'],
  },
  {
    id: 'undo',
    labelKey: 'command.undo',
    helpKey: 'shortcuts.undo',
    menuKey: 'shortcuts.undo',
    icon: PhArrowArcLeft,
    keys: ['mod', 'Z'],
  },
  { id: 'redo', labelKey: 'shortcuts.redo', icon: PhArrowArcRight, keys: ['mod', 'shift', 'Z'] },
  { id: 'help', labelKey: 'shortcuts.title', helpKey: 'shortcuts.help', icon: PhKeyboard, keys: ['?'] },
  { id: 'close', labelKey: 'shortcuts.close', keys: ['Esc'] },
  listKeys('focus-rows', ['↑', '↓'], 'shortcuts.moveBetween'),
  listKeys('row-open', ['Enter'], 'shortcuts.open'),
  listKeys('row-complete', ['shortcuts.space'], 'shortcuts.complete'),
  listKeys('row-today', ['T'], 'shortcuts.today'),
  listKeys('row-evening', ['E'], 'shortcuts.evening'),
  listKeys('row-date', ['D'], 'shortcuts.date'),
  listKeys('row-someday', ['S'], 'shortcuts.someday'),
  listKeys('row-delete', ['Del'], 'shortcuts.delete'),
  listKeys('row-reorder', ['mod', '↑', '↓'], 'shortcuts.reorder'),
  listKeys('select-toggle', ['mod', 'shortcuts.click'], 'shortcuts.select'),
  listKeys('select-range', ['shift', 'shortcuts.click'], 'shortcuts.selectRange'),
  listKeys('select-current', ['X'], 'shortcuts.selectCurrent'),
  listKeys('select-extend', ['shift', '↑', '↓'], 'shortcuts.selectExtend'),
  {
    id: 'select-all',
    labelKey: 'common.selectAll',
    helpKey: 'shortcuts.selectAll',
    icon: PhCheckSquare,
    keys: ['mod', 'A'],
  },
  listKeys('select-apply', ['T', 'E', 'S', 'D', 'Del'], 'shortcuts.selectKeys'),
  listKeys('select-clear', ['Esc'], 'shortcuts.selectClear'),
  { id: 'select-mode', labelKey: 'common.select', icon: PhListChecks },
  { id: 'open-settings', labelKey: 'nav.settings', icon: PhGear },
  { id: 'new-project', labelKey: 'nav.newProject', icon: PhFolderSimplePlus },
  { id: 'new-area', labelKey: 'nav.newArea', icon: PhCirclesFour },
  { id: 'new-project-in-area', labelKey: 'bgMenu.newProject', icon: PhFolderSimplePlus },
  { id: 'new-subproject', labelKey: 'bgMenu.newSubproject', icon: PhFolderSimplePlus },
  { id: 'new-subarea', labelKey: 'bgMenu.newSubarea', icon: PhSquaresFour },
  { id: 'hide-section', labelKey: 'sidebarMenu.hide', icon: PhEyeSlash },
  { id: 'customize-sections', labelKey: 'sidebarMenu.customize', icon: PhSlidersHorizontal },
  { id: 'section-switches', labelKey: 'homeMenu.sections', icon: PhSlidersHorizontal },
  { id: 'section-settings', labelKey: 'homeMenu.allSectionSettings', icon: PhGear },
  { id: 'composer-when', labelKey: 'composer.when', icon: PhCalendarBlank },
  { id: 'composer-priority', labelKey: 'quickAdd.priority', icon: PhFlag },
  { id: 'composer-tag', labelKey: 'tags.add', icon: PhHash },
  { id: 'composer-dialog', labelKey: 'composer.openDialog', icon: PhArrowSquareOut, keys: ['mod', 'Enter'] },
] as const satisfies readonly CommandFace[];

export type CommandId = (typeof COMMAND_FACES)[number]['id'];

const FACES: ReadonlyMap<string, CommandFace> = new Map(COMMAND_FACES.map((face) => [face.id, face]));

export function commandFace(id: CommandId): CommandFace {
  return FACES.get(id) as CommandFace;
}

/** The keys as a menu's hint reads them: "⇧⌘Z" on Apple platforms, "Ctrl+Shift+Z" elsewhere. */
export function keysHint(keys: readonly KeyLabel[], mac: boolean = isMacPlatform): string {
  const modifiers: ShortcutModifier[] = [];
  if (keys.includes('mod')) modifiers.push('mod');
  if (keys.includes('shift')) modifiers.push('shift');
  const key = keys.filter((label) => label !== 'mod' && label !== 'shift').join('');
  return shortcutLabel(key, modifiers, mac);
}

/** The keys as a chip beside a button reads them: "⌘ K" on Apple platforms, "Ctrl K" elsewhere. */
export function keysChip(keys: readonly KeyLabel[], mac: boolean = isMacPlatform): string {
  const modifier = (label: KeyLabel) => (label === 'mod' ? (mac ? '⌘' : 'Ctrl') : mac ? '⇧' : 'Shift');
  return keys.map((label) => (label === 'mod' || label === 'shift' ? modifier(label) : label)).join(' ');
}

export interface CommandEntryOptions {
  /** What the entry runs in the menu that shows it. */
  run: () => unknown;
  /** The entry's id in its menu, when the menu names it otherwise than the command. */
  id?: string;
  /** Show the command's keys beside its name. */
  withKeys?: boolean;
  mac?: boolean;
}

/** A menu entry for a command, picked by id: its name and icon, and its keys when asked. */
export function commandEntry(id: CommandId, t: TextFunction, options: CommandEntryOptions): MenuNode {
  const face = commandFace(id);
  const node: MenuNode = {
    id: options.id ?? face.id,
    label: t(face.menuKey ?? face.labelKey),
    run: options.run,
  };
  if (face.icon) node.icon = face.icon;
  if (options.withKeys && face.keys) node.shortcut = keysHint(face.keys, options.mac);
  return node;
}

/** A submenu named as a command, holding `children`; `menuId` names it in its menu otherwise. */
export function commandSubmenu(
  id: CommandId,
  t: TextFunction,
  children: MenuNode[],
  menuId?: string,
): MenuNode {
  const face = commandFace(id);
  const node: MenuNode = { id: menuId ?? face.id, label: t(face.menuKey ?? face.labelKey), children };
  if (face.icon) node.icon = face.icon;
  return node;
}
