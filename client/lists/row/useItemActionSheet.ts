/**
 * The app-wide state of the phone item sheet. Closing keeps the item, so the sheet can animate out
 * with its content.
 */
import { readonly, shallowRef, type Ref } from 'vue';
import type { Item } from '@core';

export interface ItemActionSheetState {
  item: Readonly<Ref<Item | null>>;
  isOpen: Readonly<Ref<boolean>>;
  open(item: Item): void;
  close(): void;
}

const item = shallowRef<Item | null>(null);
const isOpen = shallowRef(false);

const state: ItemActionSheetState = {
  item: readonly(item) as Readonly<Ref<Item | null>>,
  isOpen: readonly(isOpen),
  open(next) {
    item.value = next;
    isOpen.value = true;
  },
  close() {
    isOpen.value = false;
  },
};

export function useItemActionSheet(): ItemActionSheetState {
  return state;
}
