/**
 * The lists the screens show over the live items, built once from all rows
 * and then patched row by row: a patch takes each changed row out of the
 * lists it was in and puts its new version into the lists it now belongs
 * to, at its place by the list's own order. Lists a patch does not touch
 * keep their identity. The lists that follow the clock are built again
 * when the day changes or a due time has passed since they were built.
 */

import { dueDayOf, isInbox, isTopLevelIn, type Moment, startDayOf } from '../kernel/predicates';
import type { Item } from '../model/records';
import {
  byIdOrder,
  byOrderKey,
  groupRows,
  MapView,
  patchGroups,
  patchSorted,
  type RowOrder,
} from './sortedRows';

export interface ProjectProgress {
  done: number;
  total: number;
}

/** The lists and maps derived from the items. */
export interface ItemListValues {
  rows: readonly Item[];
  byId: ReadonlyMap<string, Item>;
  today: readonly Item[];
  evening: readonly Item[];
  overdue: readonly Item[];
  inbox: readonly Item[];
  anytime: readonly Item[];
  someday: readonly Item[];
  logbook: readonly Item[];
  projectGroups: ReadonlyMap<string, readonly Item[]>;
  byParent: ReadonlyMap<string, readonly Item[]>;
  /** The open items by sibling key (see siblingKeyOf), each group by order key. */
  openSiblings: ReadonlyMap<string, readonly Item[]>;
  openByProject: ReadonlyMap<string, number>;
  openByArea: ReadonlyMap<string, number>;
  progressByProject: ReadonlyMap<string, ProjectProgress>;
}

/** What the lists are built against besides the rows: the store's time and the parked projects. */
export interface ListContext {
  moment: Moment;
  parked: ReadonlySet<string>;
}

function isOpen(item: Item): boolean {
  return !item.completedAt;
}

function isSomeday(item: Item): boolean {
  return item.someday === true;
}

function isSetText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

/** Newest completion first; equal times by id, the later id first. */
export function byCompletionDescending(a: Item, b: Item): number {
  const x = a.completedAt ?? '';
  const y = b.completedAt ?? '';
  if (x !== y) return x < y ? 1 : -1;
  return a.id < b.id ? 1 : a.id > b.id ? -1 : 0;
}

/**
 * The completions of the local calendar day of `now`, from a list newest first (the Logbook's
 * order), so the walk ends at the first completion before the day began.
 */
export function completedOnDayOf(logbook: readonly Item[], now: Date): Item[] {
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const end = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1).getTime();
  const done: Item[] = [];
  for (const item of logbook) {
    const at = typeof item.completedAt === 'string' ? Date.parse(item.completedAt) : Number.NaN;
    if (at < start) break;
    if (at < end) done.push(item);
  }
  return done;
}

/** One item as a rule sees it: the row and whether it is top level among the rows. */
interface Placed {
  item: Item;
  topLevel: boolean;
}

type Rule = (placed: Placed, context: ListContext) => boolean;

/** The days and the due instant of an item, worked out once per row object. */
interface Dates {
  start: string | null;
  due: string | null;
  dueMs: number | null;
}

const datesOfRows = new WeakMap<Item, Dates>();

function datesOf(item: Item): Dates {
  let dates = datesOfRows.get(item);
  if (dates === undefined) {
    dates = { start: startDayOf(item), due: dueDayOf(item), dueMs: dueMs(item) };
    datesOfRows.set(item, dates);
  }
  return dates;
}

function isClosed(item: Item): boolean {
  return Boolean(item.completedAt) || Boolean(item.deletedAt);
}

/** The rule of belongsToToday (predicates.ts) over the cached days. */
function isToday(item: Item, { today }: Moment): boolean {
  if (isClosed(item)) return false;
  const { start, due } = datesOf(item);
  return (start !== null && start <= today) || (due !== null && due <= today);
}

/** The rule of isOverdue (predicates.ts) over the cached days. */
function isLate(item: Item, { today, ms }: Moment): boolean {
  if (isClosed(item)) return false;
  const { start, dueMs } = datesOf(item);
  return (start !== null && start < today) || (dueMs !== null && dueMs < ms);
}

const TIME_LISTS = ['today', 'evening', 'overdue'] as const;
const OTHER_LISTS = ['inbox', 'anytime', 'someday', 'logbook'] as const;
type ListName = (typeof TIME_LISTS)[number] | (typeof OTHER_LISTS)[number];

const RULES: Readonly<Record<ListName, Rule>> = {
  today: ({ item }, { moment }) => !isSomeday(item) && isToday(item, moment),
  evening: ({ item }, { moment }) => !isSomeday(item) && item.evening === true && isToday(item, moment),
  overdue: ({ item }, { moment }) => !isSomeday(item) && isLate(item, moment),
  inbox: ({ item }) => !isSomeday(item) && isOpen(item) && isInbox(item),
  anytime: ({ item, topLevel }, { parked }) =>
    topLevel &&
    isOpen(item) &&
    !isSomeday(item) &&
    !isInbox(item) &&
    !isSetText(item.scheduledFor) &&
    !isSetText(item.startAt) &&
    !(typeof item.projectId === 'string' && parked.has(item.projectId)),
  someday: ({ item }) => isSomeday(item) && isOpen(item),
  logbook: ({ item }) => Boolean(item.completedAt),
};

const ORDERS: Readonly<Record<ListName, RowOrder<Item>>> = {
  today: byOrderKey,
  evening: byOrderKey,
  overdue: byOrderKey,
  inbox: byOrderKey,
  anytime: byOrderKey,
  someday: byOrderKey,
  logbook: byCompletionDescending,
};

const projectKey = (item: Item): string | undefined => item.projectId ?? undefined;
const parentKey = (item: Item): string | undefined => item.parentId ?? undefined;

/** One part of a sibling key: its length before a set id keeps the joined key unambiguous. */
function keyPart(value: string | null | undefined): string {
  if (value === undefined) return 'u';
  if (value === null) return 'n';
  return `${value.length}:${value}`;
}

/**
 * The key shared by the items beside one another: the same project, area and
 * parent (a missing parent counts as none), whether or not the item is open.
 */
export function siblingKeyOf(item: Item): string {
  return keyPart(item.projectId) + keyPart(item.areaId) + keyPart(item.parentId ?? null);
}

const openSiblingKey = (item: Item): string | undefined => (isOpen(item) ? siblingKeyOf(item) : undefined);

/** The due instant of an item in ms, or null. */
function dueMs(item: Item): number | null {
  if (!isSetText(item.dueAt)) return null;
  const ms = Date.parse(item.dueAt);
  return Number.isNaN(ms) ? null : ms;
}

/**
 * The earliest due instant not before `ms` among the open items, Infinity when none: a closed item
 * is in no list that follows the clock, so its deadline passing changes none of them.
 */
function nextDueOf(items: Iterable<Item>, ms: number): number {
  let next = Infinity;
  for (const item of items) {
    if (isClosed(item)) continue;
    const due = datesOf(item).dueMs;
    if (due !== null && due >= ms && due < next) next = due;
  }
  return next;
}

function sameSet(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size) return false;
  for (const id of a) if (!b.has(id)) return false;
  return true;
}

function addCount(counts: Map<string, number>, key: unknown, delta: number): void {
  if (!isSetText(key)) return;
  const next = (counts.get(key) ?? 0) + delta;
  if (next === 0) counts.delete(key);
  else counts.set(key, next);
}

function addProgress(progress: Map<string, ProjectProgress>, placed: Placed, delta: number): void {
  const { item, topLevel } = placed;
  if (!topLevel || !isSetText(item.projectId)) return;
  const entry = progress.get(item.projectId) ?? { done: 0, total: 0 };
  const next = { done: entry.done + (isOpen(item) ? 0 : delta), total: entry.total + delta };
  if (next.total === 0) progress.delete(item.projectId);
  else progress.set(item.projectId, next);
}

/** One row written: the stored row now, or undefined when it is gone or deleted. */
export interface RowWrite {
  id: string;
  row: Item | undefined;
}

const EMPTY: ItemListValues = Object.freeze({
  rows: [],
  byId: new Map(),
  today: [],
  evening: [],
  overdue: [],
  inbox: [],
  anytime: [],
  someday: [],
  logbook: [],
  projectGroups: new Map(),
  byParent: new Map(),
  openSiblings: new Map(),
  openByProject: new Map(),
  openByArea: new Map(),
  progressByProject: new Map(),
});

const ORDER_KEY_LISTS: readonly ListName[] = ['today', 'evening', 'overdue', 'inbox', 'anytime', 'someday'];
const LIST_NAMES: readonly ListName[] = [...TIME_LISTS, ...OTHER_LISTS];
/** The lists whose rule holds only for an open row: every list but the Logbook. */
const OPEN_LISTS: readonly ListName[] = LIST_NAMES.filter((name) => name !== 'logbook');

/** The maps of groups the lists hold, each changed in place by patches behind a new view. */
const GROUPS = {
  projectGroups: { keyOf: projectKey, order: byOrderKey },
  byParent: { keyOf: parentKey, order: byIdOrder },
  openSiblings: { keyOf: openSiblingKey, order: byOrderKey },
} as const;
type GroupName = keyof typeof GROUPS;
const GROUP_NAMES = Object.keys(GROUPS) as GroupName[];

export class ItemLists {
  private values: ItemListValues = EMPTY;
  private context: ListContext;
  /** The rows by id, changed in place by patches (copying 50,000 entries for one edit would cost a frame). */
  private byId = new Map<string, Item>();
  private groups: Record<GroupName, Map<string, readonly Item[]>> = {
    projectGroups: new Map(),
    byParent: new Map(),
    openSiblings: new Map(),
  };
  /**
   * Every row by order key as of the last time it was needed: the lists in that order are built
   * from it without sorting, which only a new day, a passed due time or a change of the parked
   * projects asks for. The rows written since wait beside it and are merged in when it is needed,
   * so an edit does not copy it.
   */
  private ordered: readonly Item[] = [];
  private orderedSince = { removed: new Set<Item>(), added: new Set<Item>() };
  /** The earliest due instant not yet passed when the time lists were built. */
  private nextDue = Infinity;

  constructor(context: ListContext) {
    this.context = context;
  }

  get current(): ItemListValues {
    return this.values;
  }

  /**
   * Builds every list from the rows, which come in primary-key order, in one walk over them by
   * order key. A long history is mostly completed rows, and a completed row belongs to the Logbook
   * alone: the rules of the other lists all ask for an open row, so they are not asked.
   */
  replace(rows: readonly Item[], context: ListContext): ItemListValues {
    this.context = context;
    this.byId = new Map(rows.map((row) => [row.id, row]));
    this.ordered = rows.slice().sort(byOrderKey);
    this.orderedSince = { removed: new Set(), added: new Set() };
    this.groups = {
      projectGroups: groupRows(this.ordered, projectKey),
      byParent: groupRows(rows, parentKey),
      openSiblings: groupRows(this.ordered, openSiblingKey),
    };
    const lists = {} as Record<ListName, Item[]>;
    for (const name of LIST_NAMES) lists[name] = [];
    const maps = {
      openByProject: new Map<string, number>(),
      openByArea: new Map<string, number>(),
      progressByProject: new Map<string, ProjectProgress>(),
    };
    for (const item of this.ordered) {
      const placed = this.placed(item);
      this.count(placed, 1, maps);
      if (!isOpen(item)) lists.logbook.push(item);
      else for (const name of OPEN_LISTS) if (RULES[name](placed, context)) lists[name].push(item);
    }
    lists.logbook.sort(ORDERS.logbook);
    this.nextDue = nextDueOf(rows, context.moment.ms);
    const { openByProject, openByArea, progressByProject } = maps;
    this.values = {
      rows,
      byId: new MapView(this.byId),
      ...lists,
      projectGroups: new MapView(this.groups.projectGroups),
      byParent: new MapView(this.groups.byParent),
      openSiblings: new MapView(this.groups.openSiblings),
      openByProject,
      openByArea,
      progressByProject,
    };
    return this.values;
  }

  /**
   * Applies the written rows (each id once) to the rows and every list.
   * Rows not written keep their object; lists and maps that do not change
   * keep theirs.
   */
  patch(writes: readonly RowWrite[], context: ListContext): ItemListValues {
    const before = this.values;
    const rebuildTime = this.timeListsStale(context.moment);
    const rebuildAnytime = !sameSet(this.context.parked, context.parked);
    this.context = context;

    const affected = new Map<string, Item | undefined>();
    for (const { id, row } of writes) affected.set(id, row);
    // A row that appears or goes changes whether its children are top level.
    for (const { id, row } of writes) {
      if (this.byId.has(id) === (row !== undefined)) continue;
      for (const child of before.byParent.get(id) ?? []) {
        if (!affected.has(child.id)) affected.set(child.id, this.byId.get(child.id));
      }
    }
    const oldPlaced: Placed[] = [];
    for (const id of affected.keys()) {
      const old = this.byId.get(id);
      if (old !== undefined) oldPlaced.push(this.placed(old));
    }
    for (const [id, row] of affected) {
      if (row === undefined) this.byId.delete(id);
      else this.byId.set(id, row);
    }
    const newPlaced: Placed[] = [];
    for (const row of affected.values()) if (row !== undefined) newPlaced.push(this.placed(row));
    const removed = oldPlaced.map((one) => one.item);
    const added = newPlaced.map((one) => one.item);

    const rows = patchSorted(before.rows, removed, added, byIdOrder);
    this.orderLater(removed, added);
    const next: ItemListValues = { ...before, rows, byId: new MapView(this.byId) };
    let ordered: Placed[] | null = null;
    for (const name of LIST_NAMES) {
      const rebuild =
        name === 'anytime' ? rebuildAnytime : rebuildTime && (TIME_LISTS as readonly string[]).includes(name);
      if (rebuild) next[name] = this.build(name, (ordered ??= this.orderedPlaced()));
      else {
        const members = newPlaced.filter((one) => RULES[name](one, context)).map((one) => one.item);
        next[name] = patchSorted(before[name], removed, members, ORDERS[name]);
      }
    }
    if (rebuildTime) this.nextDue = nextDueOf(rows, context.moment.ms);
    else {
      const pending = nextDueOf(added, context.moment.ms);
      if (pending < this.nextDue) this.nextDue = pending;
    }
    for (const name of GROUP_NAMES) {
      const { keyOf, order } = GROUPS[name];
      const groups = this.groups[name];
      if (patchGroups(groups, removed, added, keyOf, order)) next[name] = new MapView(groups);
    }
    this.patchCounts(next, before, oldPlaced, newPlaced);
    this.values = next;
    return next;
  }

  /** Builds the lists that follow the clock again when the new moment makes them stale. */
  retime(moment: Moment): ItemListValues {
    if (!this.timeListsStale(moment)) {
      this.context = { ...this.context, moment };
      return this.values;
    }
    return this.patch([], { ...this.context, moment });
  }

  /** Builds Anytime again when the parked projects changed. */
  repark(parked: ReadonlySet<string>): ItemListValues {
    if (sameSet(this.context.parked, parked)) return this.values;
    return this.patch([], { ...this.context, parked });
  }

  /** Whether a list that follows the clock may differ at the moment given. */
  private timeListsStale(moment: Moment): boolean {
    const built = this.context.moment;
    return moment.today !== built.today || moment.ms < built.ms || moment.ms > this.nextDue;
  }

  private placed(item: Item): Placed {
    return { item, topLevel: isTopLevelIn(item, this.byId) };
  }

  /** Notes the rows written for the order-key list, which takes them when next needed. */
  private orderLater(removed: readonly Item[], added: readonly Item[]): void {
    const since = this.orderedSince;
    for (const row of removed) {
      if (!since.added.delete(row)) since.removed.add(row);
    }
    for (const row of added) since.added.add(row);
  }

  /** Every row by order key, as the rules see it, with the rows written since it was last needed. */
  private orderedPlaced(): Placed[] {
    const { removed, added } = this.orderedSince;
    if (removed.size > 0 || added.size > 0) {
      this.ordered = patchSorted(this.ordered, [...removed], [...added], byOrderKey);
      this.orderedSince = { removed: new Set(), added: new Set() };
    }
    return this.ordered.map((item) => this.placed(item));
  }

  /** One list from every row (by order key): the lists in that order need no sort, the logbook does. */
  private build(name: ListName, ordered: readonly Placed[]): Item[] {
    const rule = RULES[name];
    const context = this.context;
    const members: Item[] = [];
    for (const one of ordered) if (rule(one, context)) members.push(one.item);
    return ORDER_KEY_LISTS.includes(name) ? members : members.sort(ORDERS[name]);
  }

  private count(
    placed: Placed,
    delta: number,
    maps: {
      openByProject: Map<string, number>;
      openByArea: Map<string, number>;
      progressByProject: Map<string, ProjectProgress>;
    },
  ): void {
    const { item, topLevel } = placed;
    if (topLevel && isOpen(item)) {
      addCount(maps.openByProject, item.projectId, delta);
      addCount(maps.openByArea, item.areaId, delta);
    }
    addProgress(maps.progressByProject, placed, delta);
  }

  private patchCounts(
    next: ItemListValues,
    before: ItemListValues,
    oldPlaced: readonly Placed[],
    newPlaced: readonly Placed[],
  ): void {
    if (oldPlaced.length === 0 && newPlaced.length === 0) return;
    const maps = {
      openByProject: new Map(before.openByProject),
      openByArea: new Map(before.openByArea),
      progressByProject: new Map(before.progressByProject),
    };
    for (const one of oldPlaced) this.count(one, -1, maps);
    for (const one of newPlaced) this.count(one, 1, maps);
    next.openByProject = maps.openByProject;
    next.openByArea = maps.openByArea;
    next.progressByProject = maps.progressByProject;
  }
}
