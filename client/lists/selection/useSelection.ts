/**
 * The selection mode of a list: which rows are picked, the window keys that start and drive it,
 * and the bulk actions over the picked rows. The mode flag is app-wide, so the shell's buttons and
 * other lists see it; the picked set belongs to the list that owns this.
 */
import {
  computed,
  getCurrentInstance,
  onBeforeUnmount,
  provide,
  shallowRef,
  watch,
  type ComputedRef,
  type Ref,
  type ShallowRef,
} from 'vue';
import { todayKey, type ItemPriority } from '@core';
import { enterSelectWith, useTriageMode } from '@editing';
import { useI18n } from '@i18n';
import { isCoarsePointer, keyMatches } from '@shell';
import {
  bulkComplete,
  bulkEvening,
  bulkMove,
  bulkPrioritize,
  bulkRemove,
  bulkSchedule,
  bulkSomeday,
  type BulkContext,
  type BulkDestination,
} from './bulkActions';
import type { ItemListOps } from './itemListOps';
import { positionsIn } from './orderRange';
import {
  clickEndsSelection,
  focusSelectRow,
  keyShielded,
  noCommandModifier,
  selectIdAround,
  tapIdAround,
  WIDE_WINDOW_MIN,
} from './selectionKeys';
import * as model from './selectionModel';

export interface SelectionOptions {
  order: () => readonly string[];
  ops: () => ItemListOps;
  enabled?: () => boolean;
  canMove?: boolean;
  /** Today's date key for "today"; the page clock when absent. */
  today?: () => string;
}

export interface Selection {
  active: Ref<boolean>;
  selected: ComputedRef<ReadonlySet<string>>;
  count: ComputedRef<number>;
  whenOpen: Ref<boolean>;
  canMove: boolean;
  has(id: string): boolean;
  /**
   * Whether `id` is picked. With a finger a render that reads it depends on this one row's pick
   * alone; with a mouse the read is not tracked, answers false while the mode is off, and the row's
   * pick is shown through its view.
   */
  isPicked(id: string): boolean;
  /** Starts (`on`) or ends showing the picks on a row's own elements: see `PickView`. */
  showPicksOn(view: PickView, on: boolean): void;
  /**
   * A click's pick of `id`. A Shift-pick outside the mode ranges from the focused row, or from
   * `focusedId` when given: the row that held the focus before the press took it.
   */
  pick(event: MouseEvent | KeyboardEvent, id: string, focusedId?: string | null): void;
  menuFor(id: string): void;
  enter(): void;
  enterWith(id: string): void;
  exit(): void;
  selectAll(): void;
  complete(): Promise<void>;
  schedule(day: string | null): Promise<void>;
  evening(): Promise<void>;
  someday(): Promise<void>;
  prioritize(priority: ItemPriority | null): Promise<void>;
  move(destination: BulkDestination): Promise<void>;
  remove(): Promise<void>;
}

/**
 * A row that shows the mode and its pick on its own elements instead of being drawn again. While it
 * is on (`showPicksOn`, which also shows the present state at once), turning the mode on or off
 * calls `mode`, which adds or takes away the row's tap layer, and each change of the picks calls
 * `show` with whether the row shows as picked: the mode on and the row picked; both set only what
 * differs. Select all or a range over thousands of rows then costs a class and a tap layer for each
 * row, and draws none of them again.
 */
export interface PickView {
  readonly id: string;
  mode(on: boolean): void;
  show(picked: boolean): void;
}

const wide = () => window.innerWidth >= WIDE_WINDOW_MIN;

export function useSelection(options: SelectionOptions): Selection {
  const { t } = useI18n();
  const { active } = useTriageMode();
  const state = shallowRef<model.SelectionState>(model.EMPTY_SELECTION);
  const whenOpen = shallowRef(false);
  const order = computed(() => model.uniqueOrder(options.order()));
  const selected = computed(() => state.value.selected);
  const count = computed(() => state.value.selected.size);
  const enabled = () => options.enabled?.() ?? true;
  const context = (): BulkContext => ({ ops: options.ops(), t });
  const today = () => options.today?.() ?? todayKey();

  // With a finger a pick also draws the tap layer's check mark, so each row that asked has a flag,
  // set only when its own pick flips: a range wakes just the rows it changes. With a mouse a pick
  // changes only a class and a pressed state, which the rows' views set on their elements.
  const flags = new Map<string, ShallowRef<boolean>>();
  const views = new Set<PickView>();
  let picks: ReadonlySet<string> = state.value.selected;
  // The mode as the views show it: set as soon as the flag changes, before any row is drawn.
  let shownOn = active.value;
  function isPicked(id: string): boolean {
    if (!isCoarsePointer) return shownOn && picks.has(id);
    let flag = flags.get(id);
    if (!flag) {
      flag = shallowRef(picks.has(id));
      flags.set(id, flag);
    }
    return flag.value;
  }
  function showPicksOn(view: PickView, on: boolean) {
    if (!on) {
      views.delete(view);
      return;
    }
    views.add(view);
    view.mode(shownOn);
    view.show(shownOn && picks.has(view.id));
  }
  function showPicks() {
    for (const view of views) view.show(shownOn && picks.has(view.id));
  }
  watch(
    selected,
    (next) => {
      picks = next;
      for (const [id, flag] of flags) flag.value = next.has(id);
      showPicks();
    },
    { flush: 'sync' },
  );
  watch(
    active,
    (on) => {
      shownOn = on;
      for (const view of views) view.mode(on);
      showPicks();
    },
    { flush: 'sync' },
  );

  function exit() {
    active.value = false;
    state.value = model.EMPTY_SELECTION;
    whenOpen.value = false;
  }

  function pick(event: MouseEvent | KeyboardEvent, id: string, focusedId?: string | null) {
    if (event.shiftKey) {
      const focused = focusedId === undefined ? selectIdAround(document.activeElement) : focusedId;
      state.value = model.shiftPick(state.value, active.value, id, focused, order.value);
    } else {
      state.value = model.toggle(state.value, id);
    }
    active.value = true;
  }

  function enterWith(id: string) {
    active.value = true;
    state.value = model.toggle(state.value, id);
  }

  function selectAll() {
    state.value = model.selectAll(state.value, order.value);
  }

  function extend(from: string, direction: 1 | -1) {
    const step = model.extendStep(state.value, active.value, from, direction, order.value);
    state.value = step.state;
    active.value = true;
    if (step.reached) focusSelectRow(step.reached);
  }

  /** Runs a bulk action over the picked rows; the mode ends only when every write succeeded. */
  async function run(action: (context: BulkContext, ids: readonly string[]) => Promise<boolean>) {
    const ids = [...state.value.selected];
    if (ids.length === 0) return;
    if (await action(context(), ids)) exit();
  }

  const selection: Selection = {
    active,
    selected,
    count,
    whenOpen,
    canMove: options.canMove ?? true,
    has: (id) => state.value.selected.has(id),
    isPicked,
    showPicksOn,
    pick,
    menuFor: (id) => (state.value = model.menuFor(state.value, id)),
    enter: () => (active.value = true),
    enterWith,
    exit,
    selectAll,
    complete: () => run(bulkComplete),
    schedule: (day) => run((ctx, ids) => bulkSchedule(ctx, ids, day)),
    evening: () => run(bulkEvening),
    someday: () => run(bulkSomeday),
    prioritize: (priority) => run((ctx, ids) => bulkPrioritize(ctx, ids, priority)),
    move: (destination) => run((ctx, ids) => bulkMove(ctx, ids, destination)),
    remove: () => run(bulkRemove),
  };

  function act(event: KeyboardEvent, effect: () => void) {
    event.preventDefault();
    event.stopPropagation();
    effect();
  }

  // Outside the mode: keys that start a selection, only when nothing else took them.
  function onWindowKeydown(event: KeyboardEvent) {
    if (active.value || event.defaultPrevented || !wide() || !enabled()) return;
    if (keyShielded(event.target)) return;
    if ((event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey && keyMatches(event, 'a')) {
      if (order.value.length === 0) return;
      act(event, () => {
        state.value = model.selectAll(model.EMPTY_SELECTION, order.value);
        active.value = true;
      });
      return;
    }
    if (
      event.shiftKey &&
      noCommandModifier(event) &&
      (event.key === 'ArrowDown' || event.key === 'ArrowUp')
    ) {
      const from = selectIdAround(event.target);
      if (from) act(event, () => extend(from, event.key === 'ArrowDown' ? 1 : -1));
    }
  }

  // In the mode: taken before the rows' own keys.
  function onWindowKeydownCapture(event: KeyboardEvent) {
    if (!active.value || keyShielded(event.target)) return;
    if (event.key === 'Escape') return act(event, exit);
    if (!wide()) return;
    if ((event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey && keyMatches(event, 'a'))
      return act(event, selectAll);
    if (!noCommandModifier(event)) return;
    if (event.shiftKey && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
      const from = selectIdAround(event.target) ?? state.value.cursor ?? state.value.anchor;
      if (from) act(event, () => extend(from, event.key === 'ArrowDown' ? 1 : -1));
      return;
    }
    if (count.value === 0) return;
    if (event.key === 'Delete' || event.key === 'Backspace') return act(event, () => void selection.remove());
    if (keyMatches(event, 't')) return act(event, () => void selection.schedule(today()));
    if (keyMatches(event, 'e')) return act(event, () => void selection.evening());
    if (keyMatches(event, 's')) return act(event, () => void selection.someday());
    if (keyMatches(event, 'd')) return act(event, () => (whenOpen.value = true));
  }

  function onWindowClick(event: MouseEvent) {
    if (!active.value || event.defaultPrevented || !wide()) return;
    if (clickEndsSelection(event.target)) exit();
  }

  // A right-click on a row's tap layer aims the bulk menu at that row, before the menu opens.
  function onWindowContextMenuCapture(event: MouseEvent) {
    if (!active.value || isCoarsePointer) return;
    const id = tapIdAround(event.target);
    if (id !== null && positionsIn(order.value).has(id)) selection.menuFor(id);
  }

  window.addEventListener('keydown', onWindowKeydown);
  window.addEventListener('keydown', onWindowKeydownCapture, true);
  window.addEventListener('click', onWindowClick);
  window.addEventListener('contextmenu', onWindowContextMenuCapture, true);

  watch(active, (on) => {
    if (!on) {
      state.value = model.EMPTY_SELECTION;
      whenOpen.value = false;
    }
  });
  watch(order, (ids) => {
    if (active.value && state.value.selected.size > 0) state.value = model.prune(state.value, ids);
  });

  if (getCurrentInstance()) {
    provide(enterSelectWith, enterWith);
    onBeforeUnmount(() => {
      window.removeEventListener('keydown', onWindowKeydown);
      window.removeEventListener('keydown', onWindowKeydownCapture, true);
      window.removeEventListener('click', onWindowClick);
      window.removeEventListener('contextmenu', onWindowContextMenuCapture, true);
      exit();
    });
  }
  return selection;
}
