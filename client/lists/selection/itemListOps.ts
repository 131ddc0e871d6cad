/**
 * The operations a list writes through: the personal items store for the device's own lists, or one
 * workspace's engine for a shared list. Bulk actions pass one transaction id so one undo reverts them.
 */
import {
  completeItem,
  removeItem,
  scheduleItem,
  setEvening,
  setSomeday,
  updateItem,
  type AppEngine,
  type Item,
  type useItemsStore,
} from '@core';

export interface ListWriteOptions {
  transactionId?: string;
}

export interface ItemListOps {
  /** The command bus's latest undo order: changes whenever an undoable write is recorded or undone. */
  historyOrder(): number;
  byId(id: string): Item | undefined;
  update(id: string, patch: Partial<Item>, options?: ListWriteOptions): Promise<unknown>;
  complete(id: string, order?: string, options?: ListWriteOptions): Promise<unknown>;
  setSomeday(id: string, on: boolean, options?: ListWriteOptions): Promise<unknown>;
  setEvening(id: string, on: boolean, options?: ListWriteOptions): Promise<unknown>;
  remove(id: string, options?: ListWriteOptions): Promise<unknown>;
  schedule(id: string, day: string | null, options?: ListWriteOptions): Promise<unknown>;
  /** A fresh transaction id. */
  transaction(): string;
  undo(): Promise<unknown>;
  redo(): Promise<unknown>;
}

type ItemsStore = ReturnType<typeof useItemsStore>;

/** Writes through the personal items store. */
export function storeItemOps(items: ItemsStore, engine: AppEngine): ItemListOps {
  return {
    historyOrder: () => engine.bus.latestUndoOrder,
    byId: (id) => items.byId.get(id),
    update: (id, patch, options) => items.update(id, patch, options),
    complete: (id, order, options) => items.complete(id, order, options),
    setSomeday: (id, on, options) => items.setSomeday(id, on, options),
    setEvening: (id, on, options) => items.setEvening(id, on, options),
    remove: (id, options) => items.remove(id, options),
    schedule: (id, day, options) => items.schedule(id, day, options),
    transaction: () => items.transaction(),
    undo: async () => items.undo(),
    redo: async () => items.redo(),
  };
}

/** Writes straight to another database's engine (a shared workspace's list). */
export function scopeItemOps(engine: AppEngine, items: () => readonly Item[]): ItemListOps {
  return {
    historyOrder: () => engine.bus.latestUndoOrder,
    byId: (id) => items().find((item) => item.id === id),
    update: (id, patch, options) => updateItem(engine, id, patch, options),
    complete: (id, order, options) => completeItem(engine, id, order, options),
    setSomeday: (id, on, options) => setSomeday(engine, id, on, options),
    setEvening: (id, on, options) => setEvening(engine, id, on, options),
    remove: (id, options) => removeItem(engine, id, options),
    schedule: (id, day, options) => scheduleItem(engine, id, day, options),
    transaction: () => engine.ctx.ids.next(),
    undo: async () => engine.bus.undo(),
    redo: async () => engine.bus.redo(),
  };
}
