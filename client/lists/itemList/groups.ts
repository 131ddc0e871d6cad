/**
 * Which groups a list shows and in which order: the key lists handed to the sort and group engine,
 * heading sections, and the rule for group headers. Pure; the list keeps each result in a computed.
 */
import { normalizeWorkflowId, workflowRegistry, type Area, type Heading, type Project } from '@core';
import { applyListView } from '../listView/applyListView';
import { PRIORITY_GROUP_ORDER } from '../listView/defaults';
import type { ListGroup, ListItem, ListViewState } from '../listView/types';

export type PlaceProject = Pick<Project, 'id' | 'areaId'>;
export type PlaceArea = Pick<Area, 'id' | 'order'>;

/** The state ids of a workflow in its order; an unknown id (or none) reads as "simple". */
export function statusKeys(workflowId: string | null | undefined): string[] {
  const workflow = workflowRegistry.get(normalizeWorkflowId(workflowId));
  return workflow ? workflow.states.map((state) => state.id) : [];
}

function byOrderKey(a: PlaceArea, b: PlaceArea): number {
  return a.order < b.order ? -1 : a.order > b.order ? 1 : 0;
}

export interface GroupSources {
  /** The projects store's list (non-deleted). */
  projects: readonly PlaceProject[];
  areas: readonly PlaceArea[];
  /** Ids of the item types of the current interface level, in registry order. */
  typeIds: readonly string[];
  statusWorkflowId?: string | null;
}

/** The columns of a board for a grouping; undefined where the board follows its items. */
export function boardKeys(groupBy: ListViewState['groupBy'], sources: GroupSources): string[] | undefined {
  switch (groupBy) {
    case 'status':
      return statusKeys(sources.statusWorkflowId);
    case 'priority':
      return [...PRIORITY_GROUP_ORDER];
    case 'type':
      return [...sources.typeIds];
    case 'project':
      return [...sources.projects.map((project) => project.id).sort(), ''];
    case 'area':
      return [...[...sources.areas].sort(byOrderKey).map((area) => area.id), ''];
    default:
      return undefined;
  }
}

/** No place first, then loose projects, then each area followed by its projects. */
export function placeKeys(projects: readonly PlaceProject[], areas: readonly PlaceArea[]): string[] {
  const keys = [''];
  for (const project of projects) if (!project.areaId) keys.push(`p:${project.id}`);
  for (const area of [...areas].sort(byOrderKey)) {
    keys.push(`a:${area.id}`);
    for (const project of projects) if (project.areaId === area.id) keys.push(`p:${project.id}`);
  }
  return keys;
}

export interface ShownGroupsInput<T extends ListItem> {
  items: readonly T[];
  state: ListViewState;
  board: boolean;
  /** The project's headings, in order; given only by project screens. */
  sections?: readonly Pick<Heading, 'id' | 'title'>[];
  sources: GroupSources;
  locale: string;
}

export interface ShownGroups<T> {
  groups: ListGroup<T>[];
  /** Grouped by heading with `sections` given. */
  headingMode: boolean;
  /** Heading mode in the list with at least one heading. */
  listSections: boolean;
  /** Items were given, yet the filters left none. */
  noMatches: boolean;
}

function filtersActive(state: ListViewState): boolean {
  return Boolean(state.filterType) || Boolean(state.filterPriority);
}

export function shownGroups<T extends ListItem>(input: ShownGroupsInput<T>): ShownGroups<T> {
  const { items, state, board, sections, sources, locale } = input;
  const headingMode = state.groupBy === 'heading' && sections !== undefined;
  let groups: ListGroup<T>[];
  if (headingMode) {
    groups = headingSections(items, state, sections, locale).filter((group) => {
      if (board) return state.showEmpty || group.items.length > 0;
      if (group.key === '') return group.items.length > 0;
      return group.items.length > 0 || !filtersActive(state);
    });
  } else {
    const keys = board
      ? boardKeys(state.groupBy, sources)
      : state.groupBy === 'status'
        ? statusKeys(sources.statusWorkflowId)
        : state.groupBy === 'place'
          ? placeKeys(sources.projects, sources.areas)
          : undefined;
    groups = applyListView(items, state, keys, locale);
    if (!(board && state.showEmpty) && state.groupBy !== 'none')
      groups = groups.filter((group) => group.items.length > 0);
  }
  const noMatches = items.length > 0 && groups.every((group) => group.items.length === 0);
  return {
    groups,
    headingMode,
    listSections: headingMode && !board && (sections?.length ?? 0) > 0,
    noMatches,
  };
}

function headingSections<T extends ListItem>(
  items: readonly T[],
  state: ListViewState,
  sections: readonly Pick<Heading, 'id' | 'title'>[],
  locale: string,
): ListGroup<T>[] {
  const [all] = applyListView(items, { ...state, groupBy: 'none' }, undefined, locale);
  const known = new Set(sections.map((section) => section.id));
  const groups: ListGroup<T>[] = [
    { key: '', items: [] },
    ...sections.map((section) => ({ key: section.id, items: [] as T[] })),
  ];
  const byKey = new Map(groups.map((group) => [group.key, group]));
  for (const item of all?.items ?? []) {
    const key = item.headingId && known.has(item.headingId) ? item.headingId : '';
    byKey.get(key)?.items.push(item);
  }
  return groups;
}

/** Whether the list draws a header above each group (place groups and sections decide their own). */
export function groupHeadersShown(groupBy: ListViewState['groupBy'], groupCount: number): boolean {
  if (groupBy === 'day' || groupBy === 'place') return true;
  return groupBy !== 'none' && groupCount > 1;
}

/** The drag group of a row: place groups reorder only inside themselves. */
export function rowDragGroup(viewId: string, groupBy: ListViewState['groupBy'], groupKey: string): string {
  return groupBy === 'place' ? `${viewId}:${groupKey}` : viewId;
}

/** Manual reordering needs a writer, the manual sort, a flat, place or heading grouping, and the list. */
export function reorderAllowed(state: ListViewState, hasReorder: boolean, board: boolean): boolean {
  return (
    hasReorder &&
    !board &&
    state.sort === 'manual' &&
    (state.groupBy === 'none' || state.groupBy === 'place' || state.groupBy === 'heading')
  );
}
