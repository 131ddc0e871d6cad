/**
 * The shared store of the live items of the installed engine, with the
 * lists the screens show, patched row by row after each change (see
 * itemLists.ts). Its time "now" changes only when it reads rows and through
 * refreshTime(), so Today, Evening and Overdue follow the clock without any
 * write when a screen refreshes it.
 */

import { defineStore } from 'pinia';
import { computed, shallowRef, watch, type ComputedRef, type ShallowRef } from 'vue';
import { getEngine } from '../engine/engine';
import type { Item } from '../model/records';
import {
  addReminder,
  assignItem,
  completeItem,
  createItem,
  removeItem,
  removeReminder,
  reorderItem,
  scheduleItem,
  setEvening,
  setRecurrence,
  setSomeday,
  uncompleteItem,
  updateItem,
} from '../ops/items';
import { ItemLists, type ItemListValues, type ListContext } from './itemLists';
import { isTopLevelIn, momentOf } from '../kernel/predicates';
import { todayKey } from '../text/dayChoices';
import { useProjectsStore } from './projects';
import { NO_ROWS, repositorySource, type RowKeeper, useTableState } from './tableState';

export type { ProjectProgress } from './itemLists';

export const useItemsStore = defineStore('items', () => {
  const engine = getEngine();
  const projectsStore = useProjectsStore();
  const now = shallowRef<Date>(engine.ctx.clock.now());
  const context = (): ListContext => ({ moment: momentOf(now.value), parked: projectsStore.parkedIds });
  const lists = new ItemLists(context());
  // Each derived value sits in its own ref, set only when a patch gives it a new object, so a
  // change to one list leaves the readers of the others unnotified.
  const parts = new Map<keyof ItemListValues, ShallowRef<unknown>>();
  const show = (values: ItemListValues): readonly Item[] => {
    for (const [name, value] of parts) value.value = values[name];
    return values.rows;
  };
  const keeper: RowKeeper<Item> = {
    replace: (rows) => show(lists.replace(rows, context())),
    patch: (writes) => show(lists.patch(writes, context())),
  };
  const refreshNow = (): void => {
    now.value = engine.ctx.clock.now();
  };
  /** Today's local date key, changing only when the day does. */
  const dayRef = shallowRef(todayKey(now.value));
  const {
    rows: items,
    loaded,
    reload,
  } = useTableState(engine, repositorySource(engine.ctx.items), {
    beforeRead: refreshNow,
    keeper,
  });
  watch(
    now,
    () => {
      dayRef.value = todayKey(now.value);
      show(lists.retime(momentOf(now.value)));
    },
    { flush: 'sync' },
  );
  watch(
    () => projectsStore.parkedIds,
    (parked) => show(lists.repark(parked)),
    { flush: 'sync' },
  );

  /** One derived value, changing only when a patch gives it a new object. */
  const part = <K extends keyof ItemListValues>(name: K): ComputedRef<ItemListValues[K]> => {
    const value = shallowRef<ItemListValues[K]>(lists.current[name]);
    parts.set(name, value as ShallowRef<unknown>);
    return computed(() => value.value);
  };
  const byId = part('byId');
  const isTopLevel = computed(() => {
    const rowsById = byId.value;
    return (item: Item): boolean => isTopLevelIn(item, rowsById);
  });
  const projectGroups = part('projectGroups');
  /** The project's items, completed ones and subtasks included, by order key. */
  const byProject = computed(
    () =>
      (projectId: string): readonly Item[] =>
        projectGroups.value.get(projectId) ?? NO_ROWS,
  );
  const today = part('today');
  const evening = part('evening');
  const overdue = part('overdue');
  const inbox = part('inbox');
  const anytime = part('anytime');
  const someday = part('someday');
  const logbook = part('logbook');
  const byParent = part('byParent');
  const openByProject = part('openByProject');
  const progressByProject = part('progressByProject');
  const openByArea = part('openByArea');

  return {
    items,
    loaded,
    now,
    currentDay: computed(() => dayRef.value),
    byId,
    isTopLevel,
    today,
    evening,
    overdue,
    inbox,
    anytime,
    someday,
    logbook,
    byProject,
    byParent,
    openByProject,
    progressByProject,
    openByArea,
    reload,
    refreshTime: refreshNow,
    transaction: (): string => engine.ctx.ids.next(),
    undo: () => engine.bus.undo(),
    redo: () => engine.bus.redo(),
    create: (input: Parameters<typeof createItem>[1], options?: Parameters<typeof createItem>[2]) =>
      createItem(engine, input, options),
    update: (id: string, patch: Partial<Item>, options?: Parameters<typeof updateItem>[3]) =>
      updateItem(engine, id, patch, options),
    complete: (id: string, order?: string, options?: Parameters<typeof completeItem>[3]) =>
      completeItem(engine, id, order, options),
    uncomplete: (id: string) => uncompleteItem(engine, id),
    assign: (id: string, assigneeId: string | null, assignerId?: string | null) =>
      assignItem(engine, id, assigneeId, assignerId),
    schedule: (id: string, day: string | null, options?: Parameters<typeof scheduleItem>[3]) =>
      scheduleItem(engine, id, day, options),
    reorder: (id: string, before: string | null, after: string | null) =>
      reorderItem(engine, id, before, after),
    setSomeday: (id: string, flag: boolean, options?: Parameters<typeof setSomeday>[3]) =>
      setSomeday(engine, id, flag, options),
    setEvening: (id: string, flag: boolean, options?: Parameters<typeof setEvening>[3]) =>
      setEvening(engine, id, flag, options),
    setRecurrence: (
      id: string,
      rule: Parameters<typeof setRecurrence>[2],
      options?: Parameters<typeof setRecurrence>[3],
    ) => setRecurrence(engine, id, rule, options),
    addReminder: (id: string, at: string) => addReminder(engine, id, at),
    removeReminder: (id: string, reminderId: string) => removeReminder(engine, id, reminderId),
    remove: (id: string, options?: Parameters<typeof removeItem>[2]) => removeItem(engine, id, options),
  };
});
