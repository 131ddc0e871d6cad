/**
 * The keys the shortcut help lists, in three groups. A key label that starts with "shortcuts." is
 * a text key; "mod" and "shift" stand for the platform's modifier labels; any other label is shown
 * as written.
 */
import type { TextKey, TextKeyInput } from '@i18n';
import { isMacPlatform } from '@shell';

export type KeyLabel = 'mod' | 'shift' | string;

export interface ShortcutRow {
  keys: readonly KeyLabel[];
  text: TextKey;
}

export interface ShortcutGroup {
  title: TextKey;
  rows: readonly ShortcutRow[];
}

const row = (keys: readonly KeyLabel[], text: TextKey): ShortcutRow => ({ keys, text });

export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = [
  {
    title: 'shortcuts.everywhere',
    rows: [
      row(['mod', 'K'], 'shortcuts.commandPalette'),
      row(['N'], 'shortcuts.newTask'),
      row(['shift', 'N'], 'shortcuts.brainDump'),
      row(['H'], 'shortcuts.newHeading'),
      row(['mod', 'Enter'], 'shortcuts.newTaskDialog'),
      row(['mod', 'Z'], 'shortcuts.undo'),
      row(['mod', 'shift', 'Z'], 'shortcuts.redo'),
      row(['?'], 'shortcuts.help'),
      row(['Esc'], 'shortcuts.close'),
    ],
  },
  {
    title: 'shortcuts.inList',
    rows: [
      row(['↑', '↓'], 'shortcuts.moveBetween'),
      row(['Enter'], 'shortcuts.open'),
      row(['shortcuts.space'], 'shortcuts.complete'),
      row(['T'], 'shortcuts.today'),
      row(['E'], 'shortcuts.evening'),
      row(['D'], 'shortcuts.date'),
      row(['S'], 'shortcuts.someday'),
      row(['Del'], 'shortcuts.delete'),
      row(['mod', '↑', '↓'], 'shortcuts.reorder'),
    ],
  },
  {
    title: 'shortcuts.several',
    rows: [
      row(['mod', 'shortcuts.click'], 'shortcuts.select'),
      row(['shift', 'shortcuts.click'], 'shortcuts.selectRange'),
      row(['X'], 'shortcuts.selectCurrent'),
      row(['shift', '↑', '↓'], 'shortcuts.selectExtend'),
      row(['mod', 'A'], 'shortcuts.selectAll'),
      row(['T', 'E', 'S', 'D', 'Del'], 'shortcuts.selectKeys'),
      row(['Esc'], 'shortcuts.selectClear'),
    ],
  },
];

/** The label shown in a key cap: platform modifiers resolved, text keys translated. */
export function keyCapLabel(
  key: KeyLabel,
  translate: (key: TextKeyInput) => string,
  mac = isMacPlatform,
): string {
  if (key === 'mod') return mac ? '⌘' : 'Ctrl';
  if (key === 'shift') return mac ? '⇧' : 'Shift';
  return isTextKey(key) ? translate(key) : key;
}

function isTextKey(label: string): label is `shortcuts.${string}` {
  return label.startsWith('shortcuts.');
}
