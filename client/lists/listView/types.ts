import type { Item } from '@core';

export type ListLayout = 'list' | 'board';
export type ListGroupBy =
  'none' | 'type' | 'project' | 'area' | 'place' | 'priority' | 'status' | 'day' | 'heading';
export type ListSort = 'manual' | 'title' | 'created' | 'due' | 'completed' | 'priority';
export type ListFilter = 'type' | 'priority';
export type PriorityFilter = 'urgent' | 'high' | 'normal' | 'low';
export type DisplayProp = 'priority' | 'date' | 'subtasks' | 'tags';

/**
 * The options of one list view as stored on the device. Stored fields this build does not know are
 * kept as they are, so the index signature admits them.
 */
export interface ListViewState {
  layout: ListLayout;
  groupBy: ListGroupBy;
  sort: ListSort;
  filterType: string | null;
  filterPriority: PriorityFilter | null;
  showEmpty: boolean;
  displayProps: DisplayProp[];
  knownProps?: string[];
  listGroupBy?: ListGroupBy;
  boardGroupBy?: ListGroupBy;
  [unknownField: string]: unknown;
}

/** What a screen offers in its toolbar; given by the screen, never stored. */
export interface ListViewCaps {
  layouts: ListLayout[];
  groupBy: ListGroupBy[];
  sort: ListSort[];
  filters: ListFilter[];
  defaults?: { list?: ListGroupBy; board?: ListGroupBy };
}

/** The item fields the sort and group engine reads. */
export type ListItem = Pick<
  Item,
  | 'type'
  | 'title'
  | 'state'
  | 'order'
  | 'projectId'
  | 'areaId'
  | 'headingId'
  | 'priority'
  | 'createdAt'
  | 'completedAt'
  | 'scheduledFor'
>;

export interface ListGroup<T> {
  key: string;
  items: T[];
}
