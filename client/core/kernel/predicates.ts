/**
 * Pure rules over rows that the stores and screens share: which day an item
 * starts or falls due, whether it belongs to Today, is overdue or is an
 * evening item, which heading it shows under, where a hierarchy has cycles,
 * which projects are parked and which items are in the inbox. None of these
 * raises.
 */

import { localDateKey, toDateKey } from '../kernel/dateKeys';
import type { DateKey, Heading, Item, Project } from '../model/records';

/** Only the members the placement rules read. */
export type DatedItem = Pick<Item, 'scheduledFor' | 'startAt' | 'dueAt' | 'completedAt' | 'deletedAt'>;

function isClosed(item: DatedItem): boolean {
  return Boolean(item.completedAt) || Boolean(item.deletedAt);
}

/** The day an item starts: its scheduledFor, or else its startAt, as a local date key. */
export function startDayOf(item: DatedItem): DateKey | null {
  return toDateKey(item.scheduledFor) ?? toDateKey(item.startAt);
}

/** The local day of an item's dueAt. */
export function dueDayOf(item: DatedItem): DateKey | null {
  return toDateKey(item.dueAt);
}

/** The instant the placement rules compare against, with its local day. */
export interface Moment {
  today: DateKey;
  ms: number;
}

export function momentOf(now: Date): Moment {
  return { today: localDateKey(now), ms: now.getTime() };
}

function asMoment(now: Date | Moment): Moment {
  return now instanceof Date ? momentOf(now) : now;
}

/** An open, live item whose start day or due day is today or earlier. */
export function belongsToToday(item: DatedItem, now: Date | Moment): boolean {
  if (isClosed(item)) return false;
  const { today } = asMoment(now);
  const start = startDayOf(item);
  if (start !== null && start <= today) return true;
  const due = dueDayOf(item);
  return due !== null && due <= today;
}

/** An open, live item whose start day lies before today or whose dueAt lies before now. */
export function isOverdue(item: DatedItem, now: Date | Moment): boolean {
  if (isClosed(item)) return false;
  const { today, ms } = asMoment(now);
  const start = startDayOf(item);
  if (start !== null && start < today) return true;
  if (typeof item.dueAt !== 'string' || item.dueAt === '') return false;
  const due = Date.parse(item.dueAt);
  return !Number.isNaN(due) && due < ms;
}

/** An evening item that belongs to Today. */
export function isEveningItem(item: DatedItem & Pick<Item, 'evening'>, now: Date | Moment): boolean {
  return item.evening === true && belongsToToday(item, now);
}

/**
 * The heading an item shows under: its headingId when that heading is in
 * the map, live and of the item's project; null otherwise.
 */
export function validHeadingId(
  item: Pick<Item, 'headingId' | 'projectId'>,
  headingsById: ReadonlyMap<string, Heading>,
): string | null {
  const { headingId, projectId } = item;
  if (
    typeof headingId !== 'string' ||
    headingId === '' ||
    typeof projectId !== 'string' ||
    projectId === ''
  ) {
    return null;
  }
  const heading = headingsById.get(headingId);
  if (heading === undefined || heading.deletedAt || heading.projectId !== projectId) return null;
  return headingId;
}

/** Rows linked upward by parentId. */
export interface ParentLinked {
  parentId?: string | null;
}

/**
 * Whether `candidateId` is `nodeId` or lies below it, walking up from the
 * candidate through parentId; a row met twice ends the walk. Moving the node
 * under the candidate would create a cycle exactly when this is true.
 */
export function isDescendant(
  nodeId: string,
  candidateId: string | null,
  rowsById: ReadonlyMap<string, ParentLinked>,
): boolean {
  const seen = new Set<string>();
  let current: string | null | undefined = candidateId;
  while (typeof current === 'string' && !seen.has(current)) {
    if (current === nodeId) return true;
    seen.add(current);
    current = rowsById.get(current)?.parentId;
  }
  return false;
}

/**
 * The projects that are parked (someday set) or lie below a parked project.
 * Each walk up stops at a project it met before, so cycles end it.
 */
export function parkedProjectIds(projects: readonly Project[]): Set<string> {
  const byId = new Map(projects.map((project) => [project.id, project]));
  const parked = new Set<string>();
  for (const project of projects) {
    const seen = new Set<string>();
    let current: Project | undefined = project;
    while (current !== undefined && !seen.has(current.id)) {
      if (current.someday === true || parked.has(current.id)) {
        parked.add(project.id);
        break;
      }
      seen.add(current.id);
      current = typeof current.parentId === 'string' ? byId.get(current.parentId) : undefined;
    }
  }
  return parked;
}

/** An item with no parent, or whose parent is not among the rows given. */
export function isTopLevelIn(item: Pick<Item, 'parentId'>, itemsById: ReadonlyMap<string, unknown>): boolean {
  const parentId = item.parentId;
  return typeof parentId !== 'string' || parentId === '' || !itemsById.has(parentId);
}

/** A value other than absent, null, the empty text, zero or false. */
export function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '' && value !== 0 && value !== false;
}

/** The members whose setting by an update takes an item out of the inbox. */
export const PLACEMENT_MEMBERS = [
  'projectId',
  'areaId',
  'parentId',
  'scheduledFor',
  'dueAt',
  'someday',
] as const;

/** The members that place a row without its own inbox flag outside the inbox: the above and a start time. */
const PLACED_MEMBERS = [...PLACEMENT_MEMBERS, 'startAt'] as const;

/** The row's own inbox flag, or else whether it has no project, area, parent, date, start or someday. */
export function isInbox(item: Partial<Item>): boolean {
  if (typeof item.inbox === 'boolean') return item.inbox;
  return !PLACED_MEMBERS.some((name) => isSet(item[name]));
}
