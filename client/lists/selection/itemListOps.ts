/**
 * The operations a list writes through: the item writer of the list's engine (the account's own or
 * one workspace's) with the rows the list shows. Bulk actions pass one transaction id so one undo
 * reverts them.
 */
import type { Item, ItemWriter, WriteOptions } from '@core';

export type ListWriteOptions = Pick<WriteOptions, 'transactionId'>;

export interface ItemListOps extends ItemWriter {
  byId(id: string): Item | undefined;
}

/** The list's operations: its engine's writer, with its rows found by id. */
export function itemListOps(writer: ItemWriter, byId: (id: string) => Item | undefined): ItemListOps {
  return { ...writer, byId };
}
