import { useItemsStore, useItemWriter } from '@core';
import { itemListOps, type ItemListOps } from './itemListOps';

/** The operations of a list of the account's own items: the installed engine's writer over the items store. */
export function useOwnListOps(): ItemListOps {
  const items = useItemsStore();
  return itemListOps(useItemWriter(), (id) => items.byId.get(id));
}
