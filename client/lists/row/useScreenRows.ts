/**
 * What a screen with its own layout (Today, Upcoming) needs to wrap its rows as the item list does:
 * the selection with its bulk actions, the row events of swipes, the day dialog of a right swipe,
 * and optionally the long press that opens a row's sheet. These screens never reorder by touch.
 */
import { computed, type Ref } from 'vue';
import { getEngine, useItemsStore } from '@core';
import { useTouchReorder, type TouchReorder } from '@shell';
import type { RowCellEvents } from '../itemList/ListRowCell.vue';
import { storeItemOps } from '../selection/itemListOps';
import { useSelection, type Selection } from '../selection/useSelection';
import { useItemActionSheet } from './useItemActionSheet';
import { useSwipeSchedule, type SwipeSchedulePopup } from './useSwipeSchedule';

export interface ScreenRowsOptions {
  order: () => readonly string[];
  /** The screen's body: a long press there opens the row's sheet. Absent: no touch long press. */
  longPressIn?: Ref<HTMLElement | null>;
}

export interface ScreenRows {
  selection: Selection;
  selecting: Readonly<Ref<boolean>>;
  events: RowCellEvents;
  popup: Readonly<Ref<SwipeSchedulePopup>>;
  popupOpen: Ref<boolean>;
  scheduleFromPopup(day: string | null): void;
  touch: TouchReorder | null;
}

export function useScreenRows(options: ScreenRowsOptions): ScreenRows {
  const items = useItemsStore();
  const ops = storeItemOps(items, getEngine());
  const sheet = useItemActionSheet();
  const selection = useSelection({ order: options.order, ops: () => ops });
  const selecting = computed(() => selection.active.value);
  const daySwipe = useSwipeSchedule(
    () => ops,
    () => undefined,
  );
  const events: RowCellEvents = {
    schedule: (item, cell) => daySwipe.show(item, cell),
    select: (id) => selection.enterWith(id),
    actions: (item) => sheet.open(item),
    reorder: () => undefined,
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
  };
}
