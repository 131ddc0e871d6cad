/**
 * The window's one key handler, bound from the table of commands: each key press runs the first
 * row whose keys it is, where that row applies and may be reached. It keeps no state; each key
 * reads the overlay state, the route and the focus as they are at that moment.
 */
import { useRoute, useRouter } from 'vue-router';
import { leaveItemPage, openRegisteredComposer } from '@editing';
import { useHeadingDraftRequest, useRouteAddContext } from '@lists';
import { isTypingTarget, keyMatches, redoLatest, undoLatest, useNavigation, useOverlays } from '@shell';
import { type Command, COMMANDS, type KeyContext, type ShortcutDependencies } from '../commands/commandTable';

export type { ShortcutDependencies, ShortcutOverlays } from '../commands/commandTable';

/** The layers drawn above the palette, found by their roles and marks. */
const ABOVE_PALETTE_SELECTOR = '[role="alertdialog"], .action-sheet, [data-layer="fab-card"]';
/** The layers that answer Escape themselves. */
const OPEN_LAYER_SELECTOR =
  '[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"], .action-sheet, [data-layer="fab-card"]';

const NAMED_KEYS: Readonly<Record<string, string>> = {
  '↑': 'ArrowUp',
  '↓': 'ArrowDown',
  Esc: 'Escape',
  Del: 'Delete',
};

/** Whether the event is one of the row's keys, with the modifiers it names. */
export function keysMatch(row: Pick<Command, 'keys' | 'loose' | 'matches'>, event: KeyboardEvent): boolean {
  if (row.matches) return row.matches(event);
  const labels = row.keys ?? [];
  const loose = row.loose ?? [];
  const held = { mod: event.ctrlKey || event.metaKey, shift: event.shiftKey, alt: event.altKey };
  const wanted = { mod: labels.includes('mod'), shift: labels.includes('shift'), alt: false };
  for (const modifier of ['mod', 'shift', 'alt'] as const) {
    if (!loose.includes(modifier) && held[modifier] !== wanted[modifier]) return false;
  }
  const keys = labels.filter((label) => label !== 'mod' && label !== 'shift');
  return keys.some((key) =>
    key.length === 1 && /[a-z0-9]/i.test(key)
      ? keyMatches(event, key)
      : event.key === (NAMED_KEYS[key] ?? key),
  );
}

/** Whether something other than the page holds the keys: a field, or an overlay that answers its own. */
function keysHeld(context: KeyContext): boolean {
  const { overlays } = context;
  return (
    context.typing ||
    overlays.commandOpen ||
    overlays.focus.open ||
    overlays.quickAddOpen ||
    overlays.brainDumpOpen ||
    overlays.shortcutsOpen
  );
}

/** What the key handler reads of a row of the table. */
export type KeyRow = Pick<Command, 'keys' | 'loose' | 'matches' | 'reach' | 'when' | 'run'> & { id: string };

export function createGlobalKeyHandler(
  deps: ShortcutDependencies,
  rows: readonly KeyRow[] = COMMANDS,
): (event: KeyboardEvent) => void {
  const bound = rows.filter((row) => row.run !== undefined && row.keys !== undefined);
  return (event) => {
    const typing = isTypingTarget(event.target) || isTypingTarget(deps.document.activeElement);
    const context: KeyContext = { ...deps, event, typing };
    for (const row of bound) {
      if (!keysMatch(row, event)) continue;
      if (row.reach !== 'always' && keysHeld(context)) continue;
      if (row.when && !row.when(deps.route())) continue;
      if (row.run?.(context) === false) continue;
      event.preventDefault();
      return;
    }
  };
}

/** Whether a layer drawn above the palette is in the page. */
export function layerAbovePaletteIn(root: Pick<Document, 'querySelector'>): boolean {
  return root.querySelector(ABOVE_PALETTE_SELECTOR) !== null;
}

/** Whether a dialog, menu or sheet is in the page. */
export function layerOpenIn(root: Pick<Document, 'querySelector'>): boolean {
  return root.querySelector(OPEN_LAYER_SELECTOR) !== null;
}

/** The page's key handler, over the page's overlays, route and databases; call in the root's setup. */
export function useGlobalShortcuts(): (event: KeyboardEvent) => void {
  const route = useRoute();
  const router = useRouter();
  const { navigate } = useNavigation();
  const { contextForCurrentRoute } = useRouteAddContext();
  const headingDraft = useHeadingDraftRequest();
  return createGlobalKeyHandler({
    overlays: useOverlays(),
    route: () => {
      const id = route.params.id;
      return { name: route.name, id: typeof id === 'string' ? id : null };
    },
    undoLatest,
    redoLatest,
    openRegisteredComposer,
    contextForCurrentRoute,
    requestHeadingDraft: headingDraft.request,
    layerAbovePalette: () => layerAbovePaletteIn(document),
    layerOpen: () => layerOpenIn(document),
    leaveItemPage: () => leaveItemPage(router, navigate),
    document,
  });
}
