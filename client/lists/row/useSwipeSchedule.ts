/**
 * The day dialog a right swipe opens: which row it is for, the day that row has now, and the row to
 * give the focus back to. Choosing a day writes it through the list's operations.
 */
import { shallowRef, type Ref } from 'vue';
import type { Item } from '@core';
import type { ItemListOps } from '../selection/itemListOps';

export interface SwipeSchedulePopup {
  itemId: string;
  value: string | null;
  row: HTMLElement | null;
}

export interface SwipeSchedule {
  popup: Readonly<Ref<SwipeSchedulePopup>>;
  popupOpen: Ref<boolean>;
  /** Opens the dialog for `item`, whose list cell is `cell`. */
  show(item: Item, cell: HTMLElement | null): void;
  scheduleFromPopup(day: string | null): void;
}

export function useSwipeSchedule(
  ops: () => Pick<ItemListOps, 'schedule'>,
  onFailure: (error: unknown) => void,
): SwipeSchedule {
  const popup = shallowRef<SwipeSchedulePopup>({ itemId: '', value: null, row: null });
  const popupOpen = shallowRef(false);
  return {
    popup,
    popupOpen,
    show(item, cell) {
      popup.value = {
        itemId: item.id,
        value: item.scheduledFor ?? null,
        row: cell?.querySelector<HTMLElement>('.row[tabindex]') ?? null,
      };
      popupOpen.value = true;
    },
    scheduleFromPopup(day) {
      const id = popup.value.itemId;
      if (id) void ops().schedule(id, day).catch(onFailure);
    },
  };
}
