/**
 * The one surface through which the client writes items, for one engine: the installed engine's
 * (the items store spreads it) or a shared workspace's (its lists take one for their engine). Every
 * write goes through the item operations, so it is undoable on that engine's bus and reaches that
 * database's outbox; writes given one transaction id undo and redo as one step.
 */

import type { ChangeListener } from '../engine/commandBus';
import type { AppEngine } from '../engine/engine';
import type { ItemLink, RecurrenceRule } from '../model/records';
import {
  addReminder,
  assignItem,
  completeItem,
  createItem,
  linkItem,
  removeItem,
  removeReminder,
  reorderItem,
  scheduleItem,
  setEvening,
  setRecurrence,
  setSomeday,
  uncompleteItem,
  unlinkItem,
  updateItem,
  type ItemPatch,
  type MutationOptions,
  type NewItemInput,
} from './items';
import { seedStarterContent, type SeededContent, type StarterContent } from './starter';
import type { Item } from '../model/records';

/** Options of a write: the transaction it belongs to, and whether it can be undone. */
export type WriteOptions = MutationOptions;

export interface ItemWriter {
  /** A fresh transaction id: writes given it undo and redo as one step. */
  transaction(): string;
  /** The bus's latest undo order: changes whenever an undoable write is recorded or undone. */
  historyOrder(): number;
  undo(): Promise<void>;
  redo(): Promise<void>;
  /** Follows every change of the engine's database, this writer's own included. */
  onChange(listener: ChangeListener): () => void;
  create(input: NewItemInput, options?: WriteOptions): Promise<Item>;
  update(id: string, patch: ItemPatch, options?: WriteOptions): Promise<Item>;
  complete(id: string, order?: string | null, options?: Pick<WriteOptions, 'transactionId'>): Promise<Item>;
  uncomplete(id: string): Promise<Item>;
  assign(id: string, assigneeId: string | null, assignerId?: string | null): Promise<Item>;
  schedule(id: string, day: string | null, options?: WriteOptions): Promise<Item>;
  reorder(id: string, before: string | null, after: string | null): Promise<Item>;
  setSomeday(id: string, on: boolean, options?: WriteOptions): Promise<Item>;
  setEvening(id: string, on: boolean, options?: WriteOptions): Promise<Item>;
  setRecurrence(id: string, rule: RecurrenceRule | null, options?: WriteOptions): Promise<Item>;
  addReminder(id: string, at: string): Promise<Item>;
  removeReminder(id: string, reminderId: string): Promise<Item>;
  link(id: string, link: ItemLink): Promise<Item>;
  unlink(id: string, uri: string): Promise<Item>;
  remove(id: string, options?: WriteOptions): Promise<Item>;
  /** Writes a starter project with its tasks. */
  seedStarter(content: StarterContent): Promise<SeededContent>;
}

/**
 * The writer of an engine. Given a function, it asks for the engine at each write, so a writer
 * made once follows the engine its owner points at (a page that changes workspace, a reinstall).
 */
export function itemWriter(engine: AppEngine | (() => AppEngine)): ItemWriter {
  const at = typeof engine === 'function' ? engine : () => engine;
  return {
    transaction: () => at().ctx.ids.next(),
    historyOrder: () => at().bus.latestUndoOrder,
    undo: () => at().bus.undo(),
    redo: () => at().bus.redo(),
    onChange: (listener) => at().bus.onChange(listener),
    create: (input, options) => createItem(at(), input, options),
    update: (id, patch, options) => updateItem(at(), id, patch, options),
    complete: (id, order, options) => completeItem(at(), id, order, options),
    uncomplete: (id) => uncompleteItem(at(), id),
    assign: (id, assigneeId, assignerId) => assignItem(at(), id, assigneeId, assignerId),
    schedule: (id, day, options) => scheduleItem(at(), id, day, options),
    reorder: (id, before, after) => reorderItem(at(), id, before, after),
    setSomeday: (id, on, options) => setSomeday(at(), id, on, options),
    setEvening: (id, on, options) => setEvening(at(), id, on, options),
    setRecurrence: (id, rule, options) => setRecurrence(at(), id, rule, options),
    addReminder: (id, when) => addReminder(at(), id, when),
    removeReminder: (id, reminderId) => removeReminder(at(), id, reminderId),
    link: (id, link) => linkItem(at(), id, link),
    unlink: (id, uri) => unlinkItem(at(), id, uri),
    remove: (id, options) => removeItem(at(), id, options),
    seedStarter: (content) => seedStarterContent(at(), content),
  };
}
