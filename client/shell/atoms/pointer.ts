/**
 * Facts about the pointer and the platform, fixed when the page loads, and the shortcut-label
 * convention built on them: "⌘Z" and "⇧N" on Apple platforms, "Ctrl+Z" and "Shift+N" elsewhere.
 */

export interface PointerScope {
  matchMedia?: (query: string) => { matches: boolean };
  navigator?: { platform?: string; userAgent?: string };
}

export interface PointerFacts {
  /** The primary pointer is a finger. */
  isCoarsePointer: boolean;
  /** The platform (or, with an empty platform name, the user agent) is an Apple one. */
  isMacPlatform: boolean;
}

const APPLE_NAMES = /Mac|iPhone|iPad|iPod/;

export function readPointerFacts(scope: PointerScope = globalThis): PointerFacts {
  let coarse = false;
  try {
    coarse = scope.matchMedia?.('(pointer: coarse)').matches ?? false;
  } catch {
    coarse = false;
  }
  const platform = scope.navigator?.platform ?? '';
  const name = platform !== '' ? platform : (scope.navigator?.userAgent ?? '');
  return { isCoarsePointer: coarse, isMacPlatform: APPLE_NAMES.test(name) };
}

const page = readPointerFacts();

export const isCoarsePointer: boolean = page.isCoarsePointer;
export const isMacPlatform: boolean = page.isMacPlatform;

/** Whether the event holds the primary modifier: Command on Apple platforms, Control elsewhere. */
export function hasPrimaryModifier(
  event: Pick<KeyboardEvent | MouseEvent, 'metaKey' | 'ctrlKey'>,
  mac: boolean = isMacPlatform,
): boolean {
  return mac ? event.metaKey : event.ctrlKey;
}

export type ShortcutModifier = 'mod' | 'alt' | 'shift';

const MAC_ORDER: readonly [ShortcutModifier, string][] = [
  ['alt', '⌥'],
  ['shift', '⇧'],
  ['mod', '⌘'],
];
const WORD_ORDER: readonly [ShortcutModifier, string][] = [
  ['mod', 'Ctrl'],
  ['alt', 'Alt'],
  ['shift', 'Shift'],
];

/** The label of a key with its modifiers, for menus and hints: shortcutLabel('Z', ['mod']). */
export function shortcutLabel(
  key: string,
  modifiers: readonly ShortcutModifier[] = [],
  mac: boolean = isMacPlatform,
): string {
  const held = (order: readonly [ShortcutModifier, string][]) =>
    order.filter(([modifier]) => modifiers.includes(modifier)).map(([, label]) => label);
  return mac ? [...held(MAC_ORDER), key].join('') : [...held(WORD_ORDER), key].join('+');
}
