/**
 * What every list screen's frame does alike: its inline composer (where it is open, the focus asked
 * of it again, closing, the hand-off to Quick Add, the "saved elsewhere" toast and its place on the
 * stack of composers the header's "+" and the global keys open), its background menu, and the
 * guards of a right-click and a double-click on the list's own background.
 */
import { onBeforeUnmount, shallowRef, type Ref } from 'vue';
import { primeMobileKeyboard, registerComposer } from '@editing';
import { useI18n } from '@i18n';
import { showToast, useNavigation, useOverlays, usePreferences, type AddContext } from '@shell';
import { registerBackgroundMenuOpener } from '../background/backgroundMenuSlot';
import { useBackgroundMenu, type BackgroundMenuState } from '../background/useBackgroundMenu';
import { routeBodyContextMenu } from './bodyContextMenu';

export interface ListFrameOptions {
  /** Where a new item of the composer opened at `at` (a section, a day, '' for the list) goes. */
  context(at: string): AddContext;
  /** Whether the list shows the item its composer made; when not, a toast offers to open it. */
  shows(id: string): boolean;
  /** Where the header's "+" and the global keys open the composer; null when nowhere. */
  firstPlace(): string | null;
  /** Whether a composer may open now at all; always when not given. */
  canOpen?(): boolean;
  /** Whether the frame's composer joins the stack of composers; true when not given. */
  registered?: boolean;
  selecting(): boolean;
  /** What a double-click on the background adds; the composer at the first place when not given. */
  add?(): void;
  /** Whether the screen around the list (beside its column) opens this frame's background menu. */
  opensFromOutside?: boolean;
}

export interface ListComposerHandle {
  /** Where the composer is open; null while closed. */
  at: Readonly<Ref<string | null>>;
  /** Bumped when the open composer is asked to open again, so it takes the focus. */
  focusRequest: Readonly<Ref<number>>;
  context(at: string): AddContext;
  /** Opens the composer at a place, or refocuses it there; whether it could. */
  open(at?: string | null): boolean;
  close(): void;
  created(id: string): void;
  dialog(at: string, text: string): void;
}

export interface ListFrame {
  composer: ListComposerHandle;
  background: BackgroundMenuState;
  /** The body's right-click; `ownBackground` says the click landed on the list's own background. */
  onContextMenu(event: MouseEvent, ownBackground: boolean): void;
  onDblClick(event: MouseEvent, ownBackground: boolean): void;
}

/**
 * The composer's field holds the document's caret; removed with it still there, it leaves the
 * document a caret after the rows, and the browser then looks for the nearest place for it on
 * every frame, walking back through every row skipped off screen: each scrolled frame of a long
 * list grows slow. So the caret goes when the composer closes, unless the user selected text.
 */
function dropLeftCaret() {
  const selection = document.getSelection();
  if (selection && (selection.rangeCount === 0 || selection.isCollapsed)) selection.removeAllRanges();
}

export function useListFrame(options: ListFrameOptions): ListFrame {
  const { t } = useI18n();
  const navigation = useNavigation();
  const overlays = useOverlays();
  const preferences = usePreferences();
  const at = shallowRef<string | null>(null);
  const focusRequest = shallowRef(0);

  function open(place: string | null = options.firstPlace()): boolean {
    if (place === null || !(options.canOpen?.() ?? true)) return false;
    if (at.value === null) primeMobileKeyboard();
    else if (at.value === place) focusRequest.value += 1;
    at.value = place;
    return true;
  }
  const composer: ListComposerHandle = {
    at,
    focusRequest,
    context: options.context,
    open,
    close() {
      at.value = null;
      dropLeftCaret();
    },
    created(id) {
      if (options.shows(id)) return;
      showToast(t('composer.savedElsewhere'), {
        label: t('composer.show'),
        run: () => navigation.navigate({ kind: 'item', id }),
      });
    },
    dialog(place, text) {
      const context: AddContext = { ...options.context(place) };
      if (text.trim()) context.title = text;
      overlays.openQuickAdd(context);
    },
  };
  const release =
    options.registered === false
      ? null
      : registerComposer({ open: () => open(), isOpen: () => at.value !== null });
  onBeforeUnmount(() => release?.());

  const background = useBackgroundMenu();
  const releaseOpener = options.opensFromOutside
    ? registerBackgroundMenuOpener((event) => background.openAt(event))
    : null;
  onBeforeUnmount(() => releaseOpener?.());
  return {
    composer,
    background,
    onContextMenu(event, ownBackground) {
      routeBodyContextMenu(event, {
        selecting: options.selecting(),
        ownBackground,
        openBackground: () => background.openAt(event),
      });
    },
    onDblClick(_event, ownBackground) {
      if (!ownBackground || !preferences.prefs.value.dblClickToCreate) return;
      if (options.add) options.add();
      else open();
    },
  };
}
