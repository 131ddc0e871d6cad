/**
 * The keys the shortcut help lists, in three groups: a view of the table of commands. A key label that starts with "shortcuts." is
 * a text key; "mod" and "shift" stand for the platform's modifier labels; any other label is shown
 * as written.
 */
import type { TextKey, TextKeyInput } from '@i18n';
import { isMacPlatform, type KeyLabel } from '@shell';
import { type Command, COMMANDS, type HelpGroup } from '../commands/commandTable';

export type { KeyLabel } from '@shell';

export interface ShortcutRow {
  keys: readonly KeyLabel[];
  text: TextKey;
}

export interface ShortcutGroup {
  title: TextKey;
  rows: readonly ShortcutRow[];
}

const GROUP_TITLES: readonly [HelpGroup, TextKey][] = [
  ['everywhere', 'shortcuts.everywhere'],
  ['inList', 'shortcuts.inList'],
  ['several', 'shortcuts.several'],
];

/** The help's groups: the table's rows with keys, by group, in the table's order. */
export function shortcutGroups(rows: readonly Command[]): ShortcutGroup[] {
  return GROUP_TITLES.map(([group, title]) => ({
    title,
    rows: rows
      .filter((row) => row.help === group && row.keys !== undefined)
      .map((row) => ({ keys: row.keys ?? [], text: row.helpKey ?? row.labelKey })),
  }));
}

export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = shortcutGroups(COMMANDS);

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
