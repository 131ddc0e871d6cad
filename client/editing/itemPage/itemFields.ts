/**
 * What the item page's property fields read: the status, when, reminder, repeat, place, type and
 * priority labels, the before-deadline offer, and which fields each layout shows.
 */
import {
  isInbox,
  itemTypesForLevel,
  normalizeWorkflowId,
  workflowRegistry,
  type Area,
  type Heading,
  type Item,
  type Project,
  type RecurrenceRule,
  type WorkflowState,
} from '@core';
import type { LocaleCode, TextFunction } from '@i18n';
import { frequencyLabelKey, modeLabelKey } from '../pickers/repeatMenus';

/** The reminder fields the page reads from the item's reminder list. */
export interface ReminderView {
  id: string;
  at: string;
  anchor?: string;
  offsetMinutes?: number;
  waitingForDate: boolean;
}

/** The labelling functions of the interface language. */
export interface FieldTexts {
  t: TextFunction;
  locale: LocaleCode;
  scheduleLabel: (value: unknown) => string;
  momentLabel: (value: unknown) => string;
}

/** The before-deadline reminder: 15 minutes before the deadline, following it when it moves. */
export const BEFORE_DEADLINE_OFFSET_MINUTES = -15;
export const BEFORE_DEADLINE_MS = 15 * 60 * 1000;

/** The states of the workflow of the item's project; none without a project. */
export function workflowStatesOf(project: Project | undefined): WorkflowState[] {
  if (!project) return [];
  return workflowRegistry.get(normalizeWorkflowId(project.workflowId))?.states ?? [];
}

export function statusLabel(
  item: Item,
  states: readonly WorkflowState[],
  done: boolean,
  t: TextFunction,
): string {
  if (states.length > 0) return t(`workflowState.${item.state}`);
  return t(done ? 'itemDetail.statusDone' : 'itemDetail.statusOpen');
}

export function hasWhen(item: Item): boolean {
  return Boolean(item.scheduledFor) || item.evening === true || item.someday === true;
}

export type WhenIcon = 'someday' | 'evening' | 'calendar';

export function whenIcon(item: Item): WhenIcon {
  if (item.someday) return 'someday';
  return item.evening ? 'evening' : 'calendar';
}

/** The When field's text; empty without a when. */
export function whenLabel(item: Item, texts: FieldTexts): string {
  if (item.someday) return texts.t('nav.someday');
  if (item.evening) return texts.t('datePick.thisEvening');
  return item.scheduledFor ? texts.scheduleLabel(item.scheduledFor) : '';
}

export function reminderLabel(reminder: ReminderView, texts: FieldTexts): string {
  return reminder.waitingForDate ? texts.t('reliability.needsDate') : texts.momentLabel(reminder.at);
}

/** The first reminder's label, then " +" and how many more there are. */
export function reminderSummary(reminders: readonly ReminderView[], texts: FieldTexts): string {
  const [first, ...others] = reminders;
  if (!first) return '';
  const label = reminderLabel(first, texts);
  return others.length > 0 ? `${label} +${others.length}` : label;
}

export function hasBeforeDeadlineReminder(reminders: readonly ReminderView[]): boolean {
  return reminders.some(
    (reminder) => reminder.anchor === 'dueAt' && reminder.offsetMinutes === BEFORE_DEADLINE_OFFSET_MINUTES,
  );
}

/** Offer "15 minutes before deadline" for an open item with a deadline and no such reminder. */
export function offersBeforeDeadline(item: Item, reminders: readonly ReminderView[], done: boolean): boolean {
  return Boolean(item.dueAt) && !done && !hasBeforeDeadlineReminder(reminders);
}

/** The instant of the before-deadline reminder. */
export function beforeDeadlineAt(dueAt: string): string {
  return new Date(Date.parse(dueAt) - BEFORE_DEADLINE_MS).toISOString();
}

export function repeatLabel(rule: RecurrenceRule | null | undefined, t: TextFunction): string {
  const key = frequencyLabelKey(rule);
  return key === null ? '' : t(key);
}

export function repeatModeLabel(rule: RecurrenceRule, t: TextFunction): string {
  return t(modeLabelKey(rule));
}

/** Where the item lives, for its place field and the Undo of a move. */
export interface PlaceSources {
  project: Project | undefined;
  area: Area | undefined;
  heading: Heading | undefined;
}

/** Whether the item has no place at all: no project, no area and not in the Inbox. */
export function hasNoPlace(item: Item): boolean {
  return !item.projectId && !item.areaId && !isInbox(item);
}

export function placeLabel(item: Item, sources: PlaceSources, t: TextFunction): string {
  const { project, area, heading } = sources;
  if (project && heading) return `${project.name} › ${heading.title || t('heading.untitled')}`;
  if (project) return project.name;
  if (area) return area.name;
  return t(isInbox(item) ? 'quickAdd.inbox' : 'planning.standalone');
}

/** A type's name: the registry's English label, else the raw id; the translated name elsewhere. */
export function typeLabel(typeId: string, level: string, texts: Pick<FieldTexts, 't' | 'locale'>): string {
  if (texts.locale !== 'en') return texts.t(`itemType.${typeId}`);
  return itemTypesForLevel(level).find((entry) => entry.id === typeId)?.label ?? typeId;
}

export function priorityLabel(priority: string | undefined, t: TextFunction): string {
  return priority ? t(`priority.${priority}`) : '';
}

export type FieldId =
  | 'status'
  | 'when'
  | 'deadline'
  | 'reminder'
  | 'beforeDeadline'
  | 'repeat'
  | 'repeatMode'
  | 'repeatSettings'
  | 'place'
  | 'process'
  | 'priority'
  | 'tags'
  | 'type';

/** What decides which fields a layout shows. */
export interface FieldFacts {
  workflowStates: number;
  hasProject: boolean;
  actionable: boolean;
  inbox: boolean;
  done: boolean;
  hasRule: boolean;
  offerBeforeDeadline: boolean;
}

export type FieldLayout = 'wide' | 'phone';

/** The fields a layout shows, in no particular order; each layout places its own. */
export function visibleFields(facts: FieldFacts, layout: FieldLayout): ReadonlySet<FieldId> {
  const shown = new Set<FieldId>([
    'when',
    'deadline',
    'reminder',
    'repeat',
    'place',
    'priority',
    'tags',
    'type',
  ]);
  const status = layout === 'wide' ? facts.workflowStates > 2 : facts.hasProject || facts.actionable;
  if (status) shown.add('status');
  if (facts.hasRule) shown.add('repeatMode');
  if (facts.hasRule && layout === 'phone') shown.add('repeatSettings');
  if (facts.inbox && !facts.done) shown.add('process');
  // Wide screens offer it inside the reminder popover.
  if (facts.offerBeforeDeadline && layout === 'phone') shown.add('beforeDeadline');
  return shown;
}
