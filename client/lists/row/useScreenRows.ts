/**
 * What a list frame needs to wrap its rows: the selection with its bulk actions, the row events of
 * swipes, the day dialog of a right swipe, and optionally the touch gestures (a long press opens a
 * row's sheet; moving on reorders where the list allows it).
 */
import { computed, type Ref } from 'vue';
import { useItemsStore } from '@core';
import { useTouchReorder, type TouchReorder, type TouchReorderOptions } from '@shell';
import type { RowDrop } from '../dnd/dropRules';
import type { RowCellEvents } from '../itemList/ListRowCell.vue';
import type { ItemListOps } from '../selection/itemListOps';
import { useOwnListOps } from '../selection/useOwnListOps';
import { useSelection, type Selection } from '../selection/useSelection';
import { useItemActionSheet } from './useItemActionSheet';
import { useSwipeSchedule, type SwipeSchedulePopup } from './useSwipeSchedule';

export interface ScreenRowsOptions {
  order: () => readonly string[];
  /** The list's operations; the stores' for the installed engine when not given. */
  ops?: () => ItemListOps;
  /** No selection while this answers false (a board). */
  selectable?: () => boolean;
  /** Whether the bulk actions may move rows to another place. */
  canMove?: boolean;
  onFailure?: (error: unknown) => void;
  /** A row dropped on another by a swipe's keyboard or touch path. */
  reorder?: (drop: RowDrop) => void;
  /** The list's body: a long press there opens the row's sheet. Absent: no touch gestures. */
  longPressIn?: Ref<HTMLElement | null>;
  /** More of the touch gestures, over the long press alone (reordering, sections, a scroller). */
  touch?: Partial<Omit<TouchReorderOptions, 'container'>>;
}

export interface ScreenRows {
  selection: Selection;
  selecting: Readonly<Ref<boolean>>;
  events: RowCellEvents;
  popup: Readonly<Ref<SwipeSchedulePopup>>;
  popupOpen: Ref<boolean>;
  scheduleFromPopup(day: string | null): void;
  touch: TouchReorder | null;
  /** The sheet of one row's actions, as a long press or a left swipe opens it. */
  sheet: ReturnType<typeof useItemActionSheet>;
}

export function useScreenRows(options: ScreenRowsOptions): ScreenRows {
  const items = useItemsStore();
  const ownOps = options.ops ? null : useOwnListOps();
  const ops = options.ops ?? (() => ownOps!);
  const sheet = useItemActionSheet();
  const selection = useSelection({
    order: options.order,
    ops,
    enabled: options.selectable,
    canMove: options.canMove,
  });
  const selecting = computed(() => selection.active.value);
  const daySwipe = useSwipeSchedule(ops, options.onFailure ?? (() => undefined));
  const events: RowCellEvents = {
    schedule: (item, cell) => daySwipe.show(item, cell),
    select: (id) => selection.enterWith(id),
    actions: (item) => sheet.open(item),
    reorder: (drop) => options.reorder?.(drop),
  };
  const touch = options.longPressIn
    ? useTouchReorder({
        container: options.longPressIn,
        armable: () => !selecting.value,
        canReorder: () => false,
        onLongPress: (id) => {
          const item = items.byId.get(id);
          if (item) sheet.open(item);
        },
        onReorder: () => undefined,
        ...options.touch,
      })
    : null;
  return {
    selection,
    selecting,
    events,
    popup: daySwipe.popup,
    popupOpen: daySwipe.popupOpen,
    scheduleFromPopup: daySwipe.scheduleFromPopup,
    touch,
    sheet,
  };
}
