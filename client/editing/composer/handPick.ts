/**
 * The composer's choices made by hand, as pure rules: applying them over what the text says, the
 * when chip, the when strip and its active entry, and the tag tool's insertion.
 */
import { addDaysToKey, localDateKey, weekendKey, type ItemPriority, type NewItemInput } from '@core';
import type { CaptureParse } from '../capture/captureTypes';

export interface ComposerPick {
  /** The when was chosen by hand: the text is no longer read for it. */
  touched: boolean;
  /** A date key, or a calendar day's local midnight as the date popover gives it. */
  day: string | null;
  evening: boolean;
  someday: boolean;
  priority: ItemPriority | null;
}

export function freshPick(): ComposerPick {
  return { touched: false, day: null, evening: false, someday: false, priority: null };
}

/** The hand pick over an input: a touched when replaces the parsed and the context's when whole. */
export function applyPick(input: NewItemInput, pick: ComposerPick): NewItemInput {
  const result: NewItemInput = { ...input };
  if (pick.touched) {
    delete result.scheduledFor;
    delete result.someday;
    delete result.evening;
    if (pick.someday) result.someday = true;
    else if (pick.day) result.scheduledFor = pick.day;
    if (pick.evening) result.evening = true;
    if (result.scheduledFor || result.someday) delete result.inbox;
  }
  if (pick.priority) result.priority = pick.priority;
  return result;
}

export type WhenStripId = 'today' | 'evening' | 'tomorrow' | 'weekend' | 'someday';

export const WHEN_STRIP: readonly { id: WhenStripId; key: string }[] = Object.freeze([
  { id: 'today', key: 'datePick.today' },
  { id: 'evening', key: 'composer.evening' },
  { id: 'tomorrow', key: 'datePick.tomorrow' },
  { id: 'weekend', key: 'datePick.weekend' },
  { id: 'someday', key: 'nav.someday' },
]);

function dayOf(id: WhenStripId, now: Date): string | null {
  const today = localDateKey(now);
  if (id === 'today' || id === 'evening') return today;
  if (id === 'tomorrow') return addDaysToKey(today, 1);
  if (id === 'weekend') return weekendKey(now);
  return null;
}

/** The pick a strip entry sets; the priority is kept. */
export function pickWhen(pick: ComposerPick, id: WhenStripId, now: Date = new Date()): ComposerPick {
  return {
    ...pick,
    touched: true,
    day: dayOf(id, now),
    evening: id === 'evening',
    someday: id === 'someday',
  };
}

export function isWhenActive(pick: ComposerPick, id: WhenStripId, now: Date = new Date()): boolean {
  if (!pick.touched) return false;
  if (id === 'evening') return pick.evening;
  if (id === 'someday') return pick.someday;
  return !pick.evening && !pick.someday && pick.day === dayOf(id, now);
}

/** A touched pick with no day: the item gets no date, whatever the context says. */
export function clearedPick(pick: ComposerPick): ComposerPick {
  return { ...pick, touched: true, day: null, evening: false, someday: false };
}

export type WhenChipIcon = 'someday' | 'moon' | 'calendar';

export interface WhenChip {
  kind: 'when' | 'someday';
  icon: WhenChipIcon;
  label: string;
}

export interface ChipLabels {
  someday: string;
  evening: string;
  scheduleLabel(value: string): string;
  momentLabel(value: string): string;
}

/** What the item will get as its when, or nothing to show (a date only from the context). */
export function whenChip(pick: ComposerPick, parse: CaptureParse, labels: ChipLabels): WhenChip | null {
  if (pick.touched) {
    if (pick.someday) return { kind: 'someday', icon: 'someday', label: labels.someday };
    if (pick.evening) return { kind: 'when', icon: 'moon', label: labels.evening };
    if (pick.day) return { kind: 'when', icon: 'calendar', label: labels.scheduleLabel(pick.day) };
    return null;
  }
  if (parse.someday) return { kind: 'someday', icon: 'someday', label: labels.someday };
  if (!parse.day) return null;
  let label = parse.evening
    ? labels.evening
    : parse.remindAt
      ? labels.momentLabel(parse.remindAt)
      : labels.scheduleLabel(parse.day);
  if (parse.recurrence) label += ' ↻';
  return { kind: 'when', icon: parse.evening ? 'moon' : 'calendar', label };
}

/** A hash at the selection, a blank before it unless at the start or after white space. */
export function insertTag(text: string, start: number, end: number = start): { text: string; caret: number } {
  const before = text.slice(0, start);
  const after = text.slice(end);
  const hash = before !== '' && !/\s$/.test(before) ? ' #' : '#';
  return { text: before + hash + after, caret: before.length + hash.length };
}
