/**
 * What the list toolbar shows and changes, as pure functions over a view's live options: option
 * labels, the filter facet it opens on, the comparison with the defaults, and the reset.
 */
import type { ItemType } from '@core';
import type { TextFunction, TextKey } from '@i18n';
import { DISPLAY_PROPS, defaultGroupBy, isBoardGroupable } from '../listView/defaults';
import type {
  DisplayProp,
  ListFilter,
  ListGroupBy,
  ListSort,
  ListViewCaps,
  ListViewState,
  PriorityFilter,
} from '../listView/types';

export interface ToolbarOption {
  id: string;
  label: string;
}

/** An entry of the toolbar's searchable list. */
export interface SearchOption extends ToolbarOption {
  color?: string;
  icon?: unknown;
}

export const GROUP_LABELS: Readonly<Record<ListGroupBy, TextKey>> = {
  none: 'listView.groupNone',
  type: 'listView.groupType',
  project: 'listView.groupProject',
  area: 'listView.groupArea',
  place: 'listView.groupPlace',
  priority: 'listView.groupPriority',
  status: 'listView.groupStatus',
  day: 'listView.groupDay',
  heading: 'listView.groupHeading',
};

export const SORT_LABELS: Readonly<Record<ListSort, TextKey>> = {
  manual: 'listView.sortManual',
  title: 'listView.sortTitle',
  created: 'listView.sortCreated',
  due: 'listView.sortDue',
  completed: 'listView.sortCompleted',
  priority: 'listView.sortPriority',
};

export const FACET_LABELS: Readonly<Record<ListFilter, TextKey>> = {
  type: 'itemDetail.type',
  priority: 'quickAdd.priority',
};

/** The grouping choices: the offered ones, and in a board only those a board can show as columns. */
export function groupOptions(caps: ListViewCaps, board: boolean, t: TextFunction): ToolbarOption[] {
  return caps.groupBy
    .filter((entry) => !board || isBoardGroupable(entry, caps))
    .map((entry) => ({ id: entry, label: t(GROUP_LABELS[entry]) }));
}

export function sortOptions(caps: ListViewCaps, t: TextFunction): ToolbarOption[] {
  return caps.sort.map((entry) => ({ id: entry, label: t(SORT_LABELS[entry]) }));
}

/** The facet the filter popover opens on: the only offered filter, else none. */
export function presetFacet(caps: ListViewCaps): ListFilter | null {
  return caps.filters.length === 1 ? (caps.filters[0] ?? null) : null;
}

/** Sets the facet's filter to the chosen value, or clears it when that value is already the filter. */
export function chooseFilter(state: ListViewState, facet: ListFilter, id: string): void {
  if (facet === 'type') state.filterType = state.filterType === id ? null : id;
  else state.filterPriority = state.filterPriority === id ? null : (id as PriorityFilter);
}

/** Adds or removes a row property, keeping the stored list in the canonical order. */
export function toggleDisplayProp(shown: readonly DisplayProp[], prop: DisplayProp): DisplayProp[] {
  const next = new Set(shown);
  if (!next.delete(prop)) next.add(prop);
  return DISPLAY_PROPS.filter((entry) => next.has(entry));
}

const DEFAULT_PROPS: readonly DisplayProp[] = DISPLAY_PROPS;

/** The options differ from the view's defaults (filters and layout aside). */
export function differsFromDefaults(state: ListViewState, caps: ListViewCaps): boolean {
  if (state.groupBy !== defaultGroupBy(caps, state.layout)) return true;
  if (state.sort !== 'manual') return true;
  const shown = state.displayProps;
  if (shown.length !== DEFAULT_PROPS.length || DEFAULT_PROPS.some((prop) => !shown.includes(prop)))
    return true;
  return state.layout === 'board' && !state.showEmpty;
}

/** Back to the default grouping, manual order, empty columns shown and every row property. */
export function resetToolbarView(state: ListViewState, caps: ListViewCaps): void {
  state.groupBy = defaultGroupBy(caps, state.layout);
  state.sort = 'manual';
  state.showEmpty = true;
  state.displayProps = [...DEFAULT_PROPS];
}

/** The label an inline select shows: its option's, or the raw value when no option has it. */
export function selectedLabel(options: readonly ToolbarOption[], value: string): string {
  return options.find((option) => option.id === value)?.label ?? value;
}

/**
 * A type's name in the toolbar: the registry's English label in English (the raw id when the type is
 * not offered at the current level), the type's text in Russian.
 */
export function typeName(id: string, offered: readonly ItemType[], locale: string, t: TextFunction): string {
  if (locale === 'ru') return t(`itemType.${id}`);
  return offered.find((type) => type.id === id)?.label ?? id;
}

/** The options whose label holds the trimmed, lower-cased query; all of them for an empty query. */
export function matchOptions<T extends ToolbarOption>(options: readonly T[], query: string): T[] {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return [...options];
  return options.filter((option) => option.label.toLowerCase().includes(wanted));
}
