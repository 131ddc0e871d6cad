/**
 * The shared store of the live items of the installed engine, with the
 * lists the screens show. Its time "now" changes only at reloads and through
 * refreshTime(), so Today, Evening and Overdue follow the clock without any
 * write when a screen refreshes it.
 */

import { defineStore } from 'pinia';
import { computed, shallowRef } from 'vue';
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
import {
  belongsToToday,
  isEveningItem,
  isInbox,
  isOverdue,
  isTopLevelIn,
  type Moment,
  momentOf,
} from '../kernel/predicates';
import { useProjectsStore } from './projects';
import { groupRows, indexById, NO_ROWS, sortedByOrder, sortGroupsByOrder, useTableState } from './tableState';

export interface ProjectProgress {
  done: number;
  total: number;
}

function isOpen(item: Item): boolean {
  return !item.completedAt;
}

function isSomeday(item: Item): boolean {
  return item.someday === true;
}

function isSetText(value: unknown): boolean {
  return typeof value === 'string' && value !== '';
}

/** Newest completion first; equal times by id, the later id first. */
function byCompletionDescending(a: Item, b: Item): number {
  const x = a.completedAt ?? '';
  const y = b.completedAt ?? '';
  if (x !== y) return x < y ? 1 : -1;
  return a.id < b.id ? 1 : a.id > b.id ? -1 : 0;
}

function countBy(
  items: readonly Item[],
  keyOf: (item: Item) => string | null | undefined,
): Map<string, number> {
  const counts = new Map<string, number>();
  for (const item of items) {
    const key = keyOf(item);
    if (typeof key === 'string' && key !== '') counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return counts;
}

export const useItemsStore = defineStore('items', () => {
  const engine = getEngine();
  const projectsStore = useProjectsStore();
  const now = shallowRef<Date>(engine.ctx.clock.now());
  const refreshNow = (): void => {
    now.value = engine.ctx.clock.now();
  };
  const { rows: items, loaded, reload } = useTableState(engine, () => engine.ctx.items.all(), refreshNow);

  const byId = computed(() => indexById(items.value));
  const isTopLevel = computed(() => {
    const rowsById = byId.value;
    return (item: Item): boolean => isTopLevelIn(item, rowsById);
  });
  const topLevel = computed(() => {
    const rowsById = byId.value;
    return items.value.filter((item) => isTopLevelIn(item, rowsById));
  });
  const moment = computed(() => momentOf(now.value));
  const notSomeday = computed(() => items.value.filter((item) => !isSomeday(item)));
  /** The items that are not someday and pass the rule at the store's time, by order key. */
  const datedList = (rule: (item: Item, at: Moment) => boolean) =>
    computed(() => {
      const at = moment.value;
      return sortedByOrder(notSomeday.value.filter((item) => rule(item, at)));
    });

  const today = datedList(belongsToToday);
  const evening = datedList(isEveningItem);
  const overdue = datedList(isOverdue);
  const inbox = computed(() =>
    sortedByOrder(notSomeday.value.filter((item) => isOpen(item) && isInbox(item))),
  );
  const anytime = computed(() => {
    const parked = projectsStore.parkedIds;
    return sortedByOrder(
      topLevel.value.filter(
        (item) =>
          isOpen(item) &&
          !isSomeday(item) &&
          !isInbox(item) &&
          !isSetText(item.scheduledFor) &&
          !isSetText(item.startAt) &&
          !(typeof item.projectId === 'string' && parked.has(item.projectId)),
      ),
    );
  });
  const someday = computed(() =>
    sortedByOrder(items.value.filter((item) => isSomeday(item) && isOpen(item))),
  );
  const logbook = computed(() =>
    items.value.filter((item) => Boolean(item.completedAt)).sort(byCompletionDescending),
  );

  const projectGroups = computed(() =>
    sortGroupsByOrder(groupRows(items.value, (item) => item.projectId ?? undefined)),
  );
  /** The project's items, completed ones and subtasks included, by order key. */
  const byProject = computed(
    () =>
      (projectId: string): readonly Item[] =>
        projectGroups.value.get(projectId) ?? NO_ROWS,
  );
  const byParent = computed(() => groupRows(items.value, (item) => item.parentId ?? undefined));

  const openTopLevel = computed(() => topLevel.value.filter(isOpen));
  const openByProject = computed(() => countBy(openTopLevel.value, (item) => item.projectId));
  const openByArea = computed(() => countBy(openTopLevel.value, (item) => item.areaId));
  const progressByProject = computed(() => {
    const progress = new Map<string, ProjectProgress>();
    for (const item of topLevel.value) {
      if (!isSetText(item.projectId)) continue;
      const entry = progress.get(item.projectId as string) ?? { done: 0, total: 0 };
      entry.total += 1;
      if (!isOpen(item)) entry.done += 1;
      progress.set(item.projectId as string, entry);
    }
    return progress;
  });

  return {
    items,
    loaded,
    now,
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
