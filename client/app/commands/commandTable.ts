/**
 * The table of commands: every user action the window offers, with its name, icon, keys, where
 * it applies and what it runs. Each row is a command's face (name, icon and keys, kept in the base
 * so that menus of every layer pick it by id) completed here with its binding. The global keys
 * bind from its rows, the shortcut help lists them, and the palette and the menus pick their
 * entries from it by id. A new action is a new face and, when it has keys, a binding here.
 */
import {
  type AddContext,
  COMMAND_FACES,
  type CommandFace,
  type CommandId,
  keyMatches,
  type Overlays,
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

/** What the global keys read and call. */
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
  /** Whether a dialog, menu or sheet shows, which answers Escape itself. */
  layerOpen(): boolean;
  /** Leaves the item page the way its close button does. */
  leaveItemPage(): void;
  document: Pick<Document, 'activeElement' | 'body' | 'querySelectorAll'>;
}

/** One key press, with the page it reaches. */
export interface KeyContext extends ShortcutDependencies {
  event: KeyboardEvent;
  /** Whether the key goes into a text field. */
  typing: boolean;
}

export type HelpGroup = 'everywhere' | 'inList' | 'several';
type Modifier = 'mod' | 'shift' | 'alt';

export interface Command extends CommandFace {
  id: CommandId;
  /** The help's group that lists its keys; absent for an action without keys of its own. */
  help?: HelpGroup;
  /**
   * Whether its keys work while a field has the focus or the palette, focus mode, Quick Add, the
   * brain dump or the help holds the keys ("always"), or only over the page itself ("page").
   */
  reach?: 'always' | 'page';
  /** Modifiers that may be held or not; every other modifier must be as `keys` says. */
  loose?: readonly Modifier[];
  /** The key rule, where the keys alone do not say it. */
  matches?(event: KeyboardEvent): boolean;
  /** Where it applies: the route it is offered on. */
  when?(route: { name: unknown; id: string | null }): boolean;
  /**
   * What its keys run; `false` when it did not apply after all, so the key goes on. Absent for
   * keys that the rows or the selection answer, which the table only lists.
   */
  run?(context: KeyContext): boolean | void;
}

const LIST_FOCUS_SELECTOR = 'main, [data-scroll-root], [data-list]';
const ROW_SELECTOR = '.row[tabindex]';

const onProject = (route: { name: unknown; id: string | null }) =>
  route.name === 'project' && route.id !== null && route.id !== '';

type Binding = Omit<Command, keyof CommandFace>;

const everywhere = (binding: Binding = {}): Binding => ({ help: 'everywhere', ...binding });
const inList: Binding = { help: 'inList' };
const several: Binding = { help: 'several' };

/** Undo or redo, over the page and its dialogs; in a field the field's own undo runs. */
const historyStep = (step: 'undoLatest' | 'redoLatest'): Binding =>
  everywhere({
    reach: 'always',
    loose: ['alt'],
    run: (context) => {
      if (context.typing) return false;
      if (!context.overlays.quickAddOpen) void context[step]();
    },
  });

/** Where each command's keys are listed and what they run; a command without keys has none. */
const BINDINGS: Partial<Record<CommandId, Binding>> = {
  palette: everywhere({
    reach: 'always',
    loose: ['shift', 'alt'],
    run: ({ overlays, layerAbovePalette }) => {
      if (overlays.quickAddOpen) return;
      if (!overlays.commandOpen && (overlays.focus.open || layerAbovePalette())) return;
      overlays.commandOpen = !overlays.commandOpen;
    },
  }),
  'new-item': everywhere({
    // N with any modifiers but Shift alone, which is the brain dump's.
    matches: (event) =>
      keyMatches(event, 'n') && !(event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey),
    run: ({ overlays, openRegisteredComposer, contextForCurrentRoute }) => {
      if (openRegisteredComposer()) return;
      overlays.openQuickAdd(contextForCurrentRoute());
    },
  }),
  'brain-dump': everywhere({ run: ({ overlays }) => overlays.openBrainDump() }),
  'new-heading': everywhere({
    when: onProject,
    run: ({ route, requestHeadingDraft }) => {
      const { id } = route();
      if (id) requestHeadingDraft(id);
    },
  }),
  'quick-add': everywhere({
    loose: ['shift', 'alt'],
    run: ({ overlays, contextForCurrentRoute }) => overlays.openQuickAdd(contextForCurrentRoute()),
  }),
  undo: historyStep('undoLatest'),
  redo: historyStep('redoLatest'),
  help: everywhere({
    loose: ['mod', 'shift', 'alt'],
    run: ({ overlays }) => {
      overlays.shortcutsOpen = true;
    },
  }),
  close: everywhere({
    reach: 'always',
    loose: ['mod', 'shift', 'alt'],
    run: (context) => {
      const { overlays } = context;
      if (overlays.commandOpen) return false;
      if (overlays.focus.open) {
        overlays.focus = { open: false, queue: [] };
        return;
      }
      if (overlays.quickAddOpen || overlays.brainDumpOpen) return false;
      if (overlays.shortcutsOpen) {
        overlays.shortcutsOpen = false;
        return;
      }
      // A field, a menu or a dialog takes its own Escape; over the item page itself it closes.
      if (context.typing || context.event.defaultPrevented || context.layerOpen()) return false;
      if (context.route().name !== 'item') return false;
      context.leaveItemPage();
    },
  }),
  'focus-rows': {
    help: 'inList',
    loose: ['shift'],
    run: ({ event, document }) => {
      const active = document.activeElement;
      const resting = active === null || active === document.body || active.matches(LIST_FOCUS_SELECTOR);
      const rows = resting ? Array.from(document.querySelectorAll<HTMLElement>(ROW_SELECTOR)) : [];
      const row = event.key === 'ArrowDown' ? rows[0] : rows.at(-1);
      if (row === undefined) return false;
      row.focus();
      row.scrollIntoView({ block: 'nearest' });
    },
  },
  'row-open': inList,
  'row-complete': inList,
  'row-today': inList,
  'row-evening': inList,
  'row-date': inList,
  'row-someday': inList,
  'row-delete': inList,
  'row-reorder': inList,
  'select-toggle': several,
  'select-range': several,
  'select-current': several,
  'select-extend': several,
  'select-all': several,
  'select-apply': several,
  'select-clear': several,
};

export const COMMANDS: readonly Command[] = COMMAND_FACES.map((face) => ({
  ...(face as CommandFace & { id: CommandId }),
  ...BINDINGS[face.id],
}));

const BY_ID: ReadonlyMap<string, Command> = new Map(COMMANDS.map((row) => [row.id, row]));

export function command(id: CommandId): Command {
  return BY_ID.get(id) as Command;
}
