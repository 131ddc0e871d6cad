import type { DisplayProp, ListGroupBy, ListViewCaps, ListViewState, PriorityFilter } from './types';

/** The canonical order of every `displayProps` list. */
export const DISPLAY_PROPS: readonly DisplayProp[] = ['priority', 'date', 'subtasks', 'tags'];

/** The order of priority columns; the empty key stands for no priority. */
export const PRIORITY_GROUP_ORDER: readonly (PriorityFilter | '')[] = ['urgent', 'high', 'normal', 'low', ''];

export const LIST_VIEW_DEFAULTS: Readonly<ListViewState> = Object.freeze({
  layout: 'list',
  groupBy: 'none',
  sort: 'manual',
  filterType: null,
  filterPriority: null,
  showEmpty: true,
  displayProps: [...DISPLAY_PROPS],
});

export const DEFAULT_CAPS: ListViewCaps = {
  layouts: ['list'],
  groupBy: ['none', 'type', 'project', 'area', 'priority'],
  sort: ['manual', 'title', 'created', 'due', 'priority'],
  filters: ['type', 'priority'],
};

export interface ViewOptions {
  caps: ListViewCaps;
  initial: Partial<ListViewState>;
}

const BOTH_LAYOUTS: ListViewCaps['layouts'] = ['list', 'board'];
const PLACE_SORTS: ListViewCaps['sort'] = ['manual', 'title', 'created', 'due', 'priority'];

function options(caps: Partial<ListViewCaps>, initial: Partial<ListViewState> = {}): ViewOptions {
  return { caps: { ...DEFAULT_CAPS, ...caps }, initial };
}

const FIXED_VIEWS: Record<string, ViewOptions> = {
  inbox: options({ layouts: BOTH_LAYOUTS, groupBy: ['none', 'type', 'priority'] }),
  anytime: options(
    { layouts: BOTH_LAYOUTS, groupBy: ['place', 'none', 'type', 'priority'], filters: ['priority'] },
    { groupBy: 'place' },
  ),
  someday: options({ layouts: BOTH_LAYOUTS }),
  'logbook:days': options(
    {
      groupBy: ['day', 'none', 'project', 'area', 'type'],
      sort: ['completed', 'title', 'created'],
      filters: ['type'],
    },
    { sort: 'completed', groupBy: 'day' },
  ),
  tag: options({ layouts: BOTH_LAYOUTS, groupBy: ['none', 'project', 'priority'] }),
};

const PREFIXED_VIEWS: [prefix: string, options: ViewOptions][] = [
  [
    'area:',
    options(
      { layouts: BOTH_LAYOUTS, groupBy: ['none', 'status', 'priority', 'type'], sort: PLACE_SORTS },
      { groupBy: 'none' },
    ),
  ],
  [
    'project:',
    options(
      {
        layouts: BOTH_LAYOUTS,
        groupBy: ['heading', 'status', 'priority', 'type', 'none'],
        sort: PLACE_SORTS,
        defaults: { list: 'heading', board: 'status' },
      },
      { groupBy: 'heading' },
    ),
  ],
  [
    'shared:',
    options(
      { layouts: BOTH_LAYOUTS, groupBy: ['status', 'priority', 'type'], sort: PLACE_SORTS },
      { groupBy: 'status' },
    ),
  ],
];

/** What a view offers and the initial view its screen passes; the item list's defaults otherwise. */
export function viewOptions(viewId: string): ViewOptions {
  const fixed = FIXED_VIEWS[viewId];
  if (fixed) return fixed;
  const prefixed = PREFIXED_VIEWS.find(([prefix]) => viewId.startsWith(prefix));
  return prefixed ? prefixed[1] : options({});
}

/** A grouping a board can show as columns: never "none" or "place", and only one the view offers. */
export function isBoardGroupable(groupBy: ListGroupBy | undefined | null, caps: ListViewCaps): boolean {
  if (!groupBy || groupBy === 'none' || groupBy === 'place') return false;
  return caps.groupBy.includes(groupBy);
}

export function defaultGroupBy(caps: ListViewCaps, layout: ListViewState['layout']): ListGroupBy {
  if (layout === 'list') return caps.defaults?.list ?? 'none';
  const preferred = caps.defaults?.board;
  if (isBoardGroupable(preferred, caps)) return preferred as ListGroupBy;
  return caps.groupBy.find((entry) => isBoardGroupable(entry, caps)) ?? 'none';
}
