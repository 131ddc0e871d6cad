/**
 * What an item row shows, derived from the item and a few store values. Pure, so the row works
 * them out in one computed and re-renders only when its inputs change.
 */
import { toDateKey, type Item } from '@core';
import type { DisplayProp } from '../listView/types';

export const NOTE_PREVIEW_LIMIT = 160;
export const SHOWN_TAG_LIMIT = 3;

export type DayMark = 'today' | 'evening';

export type RowItem = Pick<
  Item,
  'completedAt' | 'scheduledFor' | 'startAt' | 'evening' | 'someday' | 'dueAt' | 'priority' | 'tags'
>;

export interface RowContext {
  /** Today's local date key. */
  today: string;
  /** The items store's clock, so a midnight refresh updates the marks. */
  now: Date;
  displayProps: readonly DisplayProp[];
  hideMobileDate: boolean;
  /** A completion grace period runs for the item. */
  graceActive: boolean;
}

/** The item's day: its scheduled day, else its start. */
export function dayValueOf(item: RowItem): string | null {
  return item.scheduledFor || item.startAt || null;
}

export function shownAsDone(item: RowItem, graceActive: boolean): boolean {
  return Boolean(item.completedAt) || graceActive;
}

export function datesShown(item: RowItem, displayProps: readonly DisplayProp[]): boolean {
  return displayProps.includes('date') && !item.completedAt;
}

export function dayMarkOf(item: RowItem, context: RowContext): DayMark | null {
  const key = toDateKey(dayValueOf(item));
  if (!key || !datesShown(item, context.displayProps) || context.hideMobileDate || item.someday) return null;
  if (item.evening && key <= context.today) return 'evening';
  return key === context.today ? 'today' : null;
}

export function isOverdueDay(item: RowItem, context: RowContext): boolean {
  const day = toDateKey(item.scheduledFor);
  return !shownAsDone(item, context.graceActive) && day !== null && day < context.today;
}

/** The date chip: "evening" for the evening text, else the day value for the schedule label; null for none. */
export type DateChip = { kind: 'evening' } | { kind: 'day'; value: string };

export function dateChipOf(item: RowItem, context: RowContext): DateChip | null {
  const value = dayValueOf(item);
  if (!value || !datesShown(item, context.displayProps) || dayMarkOf(item, context) !== null) return null;
  return item.evening ? { kind: 'evening' } : { kind: 'day', value };
}

export interface NoteFacts {
  /** Shown under the title: a short single-paragraph note. */
  previewable: boolean;
  /** Shown as a note icon only. */
  long: boolean;
}

/** From the note's plain text (a newline after each block, runs collapsed, trimmed). */
export function noteFactsOf(noteText: string): NoteFacts {
  const previewable =
    noteText.length >= 1 && noteText.length <= NOTE_PREVIEW_LIMIT && !noteText.includes('\n');
  return { previewable, long: noteText.length > 0 && !previewable };
}

export function shownTagsOf(tags: readonly string[] | undefined): { shown: string[]; more: number } {
  const list = tags ?? [];
  return { shown: list.slice(0, SHOWN_TAG_LIMIT), more: Math.max(0, list.length - SHOWN_TAG_LIMIT) };
}

export function deadlineShown(item: RowItem, displayProps: readonly DisplayProp[]): boolean {
  return Boolean(item.dueAt) && datesShown(item, displayProps);
}

/** The deadline is drawn in the danger colour while the item is open and the instant has passed. */
export function deadlineOverdue(item: RowItem, context: RowContext): boolean {
  if (!item.dueAt || shownAsDone(item, context.graceActive)) return false;
  const due = Date.parse(item.dueAt);
  return Number.isFinite(due) && due < context.now.getTime();
}

const DEADLINE_FORMAT: Intl.DateTimeFormatOptions = {
  day: 'numeric',
  month: 'short',
  hour: '2-digit',
  minute: '2-digit',
};
const DEADLINE_LABEL_LIMIT = 2048;
const deadlineFormats = new Map<string, Intl.DateTimeFormat>();
const deadlineLabels = new Map<string, string>();

/**
 * The deadline's day and time in the locale's short words, or "" when it does not parse. Making a
 * formatter costs far more than formatting, and a long list repeats its deadlines, so formatters
 * and labels are kept per locale and zone offset (a formatter keeps the zone it was made in).
 */
export function deadlineLabelOf(dueAt: string | undefined, locale: string): string {
  if (!dueAt) return '';
  const at = new Date(dueAt);
  if (Number.isNaN(at.getTime())) return '';
  const zone = `${locale}|${at.getTimezoneOffset()}`;
  const labelKey = `${zone}|${dueAt}`;
  let label = deadlineLabels.get(labelKey);
  if (label !== undefined) return label;
  let formatter = deadlineFormats.get(zone);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, DEADLINE_FORMAT);
    deadlineFormats.set(zone, formatter);
  }
  label = formatter.format(at);
  if (deadlineLabels.size >= DEADLINE_LABEL_LIMIT) deadlineLabels.clear();
  deadlineLabels.set(labelKey, label);
  return label;
}

export interface MetaFacts {
  longNote: boolean;
  subtasks: boolean;
  tags: boolean;
  priority: boolean;
}

export function metaOf(
  item: RowItem,
  displayProps: readonly DisplayProp[],
  longNote: boolean,
  subtaskTotal: number,
): MetaFacts {
  return {
    longNote,
    subtasks: subtaskTotal > 0 && displayProps.includes('subtasks'),
    tags: (item.tags?.length ?? 0) > 0 && displayProps.includes('tags'),
    priority: Boolean(item.priority) && displayProps.includes('priority'),
  };
}

export function hasMeta(meta: MetaFacts): boolean {
  return meta.longNote || meta.subtasks || meta.tags || meta.priority;
}

/** Whether the row has a meta strip at all. */
export function stripPresent(meta: MetaFacts, dateChip: DateChip | null, deadline: boolean): boolean {
  return hasMeta(meta) || dateChip !== null || deadline;
}

/**
 * On a narrow window the strip is left out when it would only repeat what the title line shows:
 * no date chip of its own, only a note or priority mark (drawn beside the title there), no deadline.
 */
export function stripHiddenOnNarrow(
  meta: MetaFacts,
  dateChip: DateChip | null,
  hideMobileDate: boolean,
  deadline: boolean,
): boolean {
  return (hideMobileDate || dateChip === null) && !meta.subtasks && !meta.tags && !deadline;
}
