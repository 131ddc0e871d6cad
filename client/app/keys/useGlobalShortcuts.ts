/**
 * The window's one key handler: the palette, undo and redo, the shortcut help, stepping into a
 * list, a new heading, the brain dump and a new item. It keeps no state; each key reads the overlay
 * state, the route and the focus as they are at that moment.
 */
import { useRoute } from 'vue-router';
import { openRegisteredComposer } from '@editing';
import { useHeadingDraftRequest, useRouteAddContext } from '@lists';
import {
  type AddContext,
  isTypingTarget,
  keyMatches,
  type Overlays,
  redoLatest,
  undoLatest,
  useOverlays,
} from '@shell';

export type ShortcutOverlays = Pick<
  Overlays,
  | 'quickAddOpen'
  | 'commandOpen'
  | 'brainDumpOpen'
  | 'shortcutsOpen'
  | 'focus'
  | 'openQuickAdd'
  | 'openBrainDump'
>;

export interface ShortcutDependencies {
  overlays: ShortcutOverlays;
  /** The current route's name and id parameter. */
  route(): { name: unknown; id: string | null };
  undoLatest(): Promise<void>;
  redoLatest(): Promise<void>;
  /** Opens the screen's inline composer; whether one opened. */
  openRegisteredComposer(): boolean;
  contextForCurrentRoute(): AddContext;
  requestHeadingDraft(projectId: string): void;
  /** Whether a layer that stands above the palette shows: a confirmation, an action sheet, the add card. */
  layerAbovePalette(): boolean;
  document: Pick<Document, 'activeElement' | 'body' | 'querySelectorAll'>;
}

const LIST_FOCUS_SELECTOR = 'main, [data-scroll-root], [data-list]';
const ROW_SELECTOR = '.row[tabindex]';
/** The layers drawn above the palette, found by their roles and marks. */
const ABOVE_PALETTE_SELECTOR = '[role="alertdialog"], .action-sheet, [data-layer="fab-card"]';

function rejectUnawaited(promise: Promise<void>): void {
  // Left to the page's handling of unhandled failures.
  void promise;
}

export function createGlobalKeyHandler(deps: ShortcutDependencies): (event: KeyboardEvent) => void {
  const { overlays } = deps;
  return (event) => {
    const mod = event.ctrlKey || event.metaKey;
    const typing = isTypingTarget(event.target) || isTypingTarget(deps.document.activeElement);

    if (mod && keyMatches(event, 'k')) {
      event.preventDefault();
      if (overlays.quickAddOpen) return;
      if (!overlays.commandOpen && (overlays.focus.open || deps.layerAbovePalette())) return;
      overlays.commandOpen = !overlays.commandOpen;
      return;
    }
    if (mod && keyMatches(event, 'z')) {
      if (typing) return;
      event.preventDefault();
      if (overlays.quickAddOpen) return;
      rejectUnawaited(event.shiftKey ? deps.redoLatest() : deps.undoLatest());
      return;
    }
    if (overlays.commandOpen) return;
    if (overlays.focus.open) {
      if (event.key === 'Escape') {
        event.preventDefault();
        overlays.focus = { open: false, queue: [] };
      }
      return;
    }
    if (overlays.quickAddOpen || overlays.brainDumpOpen) return;
    if (overlays.shortcutsOpen) {
      if (event.key === 'Escape') {
        event.preventDefault();
        overlays.shortcutsOpen = false;
      }
      return;
    }
    if (typing) return;
    if (event.key === '?') {
      event.preventDefault();
      overlays.shortcutsOpen = true;
      return;
    }
    if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && !mod && !event.altKey) {
      const active = deps.document.activeElement;
      const resting = active === null || active === deps.document.body || active.matches(LIST_FOCUS_SELECTOR);
      const rows = resting ? Array.from(deps.document.querySelectorAll<HTMLElement>(ROW_SELECTOR)) : [];
      const row = event.key === 'ArrowDown' ? rows[0] : rows.at(-1);
      if (row !== undefined) {
        event.preventDefault();
        row.focus();
        row.scrollIntoView({ block: 'nearest' });
        return;
      }
    }
    if (!event.shiftKey && !mod && !event.altKey && keyMatches(event, 'h')) {
      const { name, id } = deps.route();
      if (name === 'project' && id !== null) {
        event.preventDefault();
        deps.requestHeadingDraft(id);
        return;
      }
    }
    if (event.shiftKey && !mod && !event.altKey && keyMatches(event, 'n')) {
      event.preventDefault();
      overlays.openBrainDump();
      return;
    }
    const enter = mod && event.key === 'Enter';
    if (keyMatches(event, 'n') || enter) {
      event.preventDefault();
      if (!enter && deps.openRegisteredComposer()) return;
      overlays.openQuickAdd(deps.contextForCurrentRoute());
    }
  };
}

/** Whether a layer drawn above the palette is in the page. */
export function layerAbovePaletteIn(root: Pick<Document, 'querySelector'>): boolean {
  return root.querySelector(ABOVE_PALETTE_SELECTOR) !== null;
}

/** The page's key handler, over the page's overlays, route and databases; call in the root's setup. */
export function useGlobalShortcuts(): (event: KeyboardEvent) => void {
  const route = useRoute();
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
    document,
  });
}
