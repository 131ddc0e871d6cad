/**
 * The shared store of the live items of the installed engine, with the
 * lists the screens show, patched row by row after each change (see
 * itemLists.ts). Its time "now" changes only when it reads rows and through
 * refreshTime(), so Today, Evening and Overdue follow the clock without any
 * write when a screen refreshes it.
 *
 * Its first load reads Today's rows through the indexes and shows Today's
 * lists from them (Today, Evening, Overdue, Done today, and the rows and
 * sub-items behind them by id); the whole table follows once the page has
 * drawn them, and only then the other lists, the rows and `loaded`.
 */

import { defineStore } from 'pinia';
import { computed, shallowRef, watch, type ComputedRef, type ShallowRef } from 'vue';
import { getEngine } from '../engine/engine';
import type { Item } from '../model/records';
import { itemWriter } from '../ops/itemWriter';
import {
  completedOnDayOf,
  ItemLists,
  siblingKeyOf,
  type ItemListValues,
  type ListContext,
} from './itemLists';
import { isTopLevelIn, momentOf } from '../kernel/predicates';
import { todayKey } from '../text/dayChoices';
import { useProjectsStore } from './projects';
import { NO_ROWS, repositorySource, type RowKeeper, useTableState } from './tableState';
import { readTodayRows } from './todayRows';

export type { ProjectProgress } from './itemLists';

/**
 * What a first read of Today's rows makes complete: Today's own lists, and the rows and sub-items
 * behind them by id, which their rows show. Every other list waits for the whole table.
 */
const FROM_TODAY_ROWS: ReadonlySet<keyof ItemListValues> = new Set([
  'byId',
  'byParent',
  'today',
  'evening',
  'overdue',
]);

export const useItemsStore = defineStore('items', () => {
  const engine = getEngine();
  const projectsStore = useProjectsStore();
  const now = shallowRef<Date>(engine.ctx.clock.now());
  const context = (): ListContext => ({ moment: momentOf(now.value), parked: projectsStore.parkedIds });
  const lists = new ItemLists(context());
  // Each derived value sits in its own ref, set only when a patch gives it a new object, so a
  // change to one list leaves the readers of the others unnotified.
  const parts = new Map<keyof ItemListValues, ShallowRef<unknown>>();
  /** Every completion newest first, also while only Today's rows are read: Done today comes from it. */
  const completions = shallowRef<readonly Item[]>(NO_ROWS);
  // While only Today's rows are read, only what is complete from them is shown.
  let partOnly = false;
  const show = (values: ItemListValues): readonly Item[] => {
    completions.value = values.logbook;
    for (const [name, value] of parts) if (!partOnly || FROM_TODAY_ROWS.has(name)) value.value = values[name];
    return partOnly ? NO_ROWS : values.rows;
  };
  const keeper: RowKeeper<Item> = {
    replace: (rows) => {
      partOnly = false;
      return show(lists.replace(rows, context()));
    },
    replacePart: (rows) => {
      partOnly = true;
      return show(lists.replace(rows, context()));
    },
    patch: (writes) => show(lists.patch(writes, context())),
    get: (id) => lists.current.byId.get(id),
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
    firstRows: () => readTodayRows(engine.ctx.db, now.value),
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
  /** The completions of the store's current day, newest first. */
  const doneToday = computed(() => completedOnDayOf(completions.value, now.value));
  const byParent = part('byParent');
  const openSiblingGroups = part('openSiblings');
  /** The open items beside the item (itself included when open): same project, area and parent, by order key. */
  const openSiblingsOf = computed(() => {
    const groups = openSiblingGroups.value;
    return (item: Item): readonly Item[] => groups.get(siblingKeyOf(item)) ?? NO_ROWS;
  });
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
    doneToday,
    byProject,
    byParent,
    openSiblingsOf,
    openByProject,
    progressByProject,
    openByArea,
    reload,
    refreshTime: refreshNow,
    ...itemWriter(engine),
  };
});
