/**
 * The menu of one item for a menu that is open (the item page, the phone sheet, the row whose menu
 * is open): a computed over the item, the stores and the item's personal reminders, which are
 * loaded only while the caller's scope lives.
 */
import { computed, toValue, type ComputedRef, type MaybeRefOrGetter } from 'vue';
import { currentWorkspaceId, useItemReminders, type Item } from '@core';
import type { MenuNode } from '@ui';
import { itemActionNodes, useItemActionSources, type ItemActionOptions } from './itemActions';

export interface ItemActions {
  nodes: ComputedRef<MenuNode[]>;
}

export function useItemActions(
  item: MaybeRefOrGetter<Item | null | undefined>,
  options: MaybeRefOrGetter<ItemActionOptions>,
): ItemActions {
  const sourcesFor = useItemActionSources();
  const reminders = useItemReminders(() => toValue(item)?.id ?? '', currentWorkspaceId());
  const nodes = computed(() => {
    const current = toValue(item);
    return current ? itemActionNodes(current, toValue(options), sourcesFor(current, reminders)) : [];
  });
  return { nodes };
}
