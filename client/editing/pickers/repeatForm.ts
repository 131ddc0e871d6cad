import {
  dateKeyToIso,
  isDateKey,
  localDateKey,
  nextOccurrence,
  occurrenceStepsAfter,
  withAnchorDefaults,
  type RecurrenceRule,
} from '@core';

/** What the repeat editor's fields hold. */
export interface RepeatForm {
  /** The number field's value: a number, or the empty text while the field is empty. */
  interval: number | string;
  /** The end date as YYYY-MM-DD, or empty. */
  until: string;
  lastDay: boolean;
  /** ISO weekdays, Monday 1 to Sunday 7, ascending. */
  weekdays: number[];
}

/** The anchor of a rule here: the item's day (a date key) or else its deadline (an instant). */
export type RepeatAnchor = string | null | undefined;

/** A monthly "last day of the month" is stored as this day; the core clamps it to each month. */
export const LAST_DAY_OF_MONTH = 31;
export const MAX_INTERVAL = 365;

const WEEKDAY_NUMBERS: Readonly<Record<string, number>> = {
  Mon: 1,
  Tue: 2,
  Wed: 3,
  Thu: 4,
  Fri: 5,
  Sat: 6,
  Sun: 7,
};

export const isAfterCompletion = (rule: RecurrenceRule): boolean => rule.mode === 'after-completion';

/** Whether the weekday group shows: a weekly rule on a fixed schedule. */
export const showsWeekdays = (rule: RecurrenceRule): boolean =>
  rule.freq === 'weekly' && !isAfterCompletion(rule);

/** Whether "Last day of the month" shows: a monthly rule on a fixed schedule. */
export const showsLastDay = (rule: RecurrenceRule): boolean =>
  rule.freq === 'monthly' && !isAfterCompletion(rule);

/** The anchor as an instant: itself when it is one, the local midnight of a date key. */
export function anchorInstant(anchor: RepeatAnchor): string | null {
  if (!anchor) return null;
  if (isDateKey(anchor)) return dateKeyToIso(anchor);
  return Number.isNaN(Date.parse(anchor)) ? null : anchor;
}

/** The ISO weekday of an instant in a zone (UTC without one); 1 when it cannot be told. */
export function weekdayIn(instant: string, timeZone: string | undefined): number {
  try {
    const parts = new Intl.DateTimeFormat('en-US', {
      weekday: 'short',
      timeZone: timeZone ?? 'UTC',
    }).formatToParts(new Date(instant));
    const name = parts.find((part) => part.type === 'weekday')?.value ?? '';
    return WEEKDAY_NUMBERS[name] ?? 1;
  } catch {
    return 1;
  }
}

/** The form a rule opens with. */
export function loadRepeatForm(rule: RecurrenceRule, anchor: RepeatAnchor, now: Date): RepeatForm {
  const until = rule.until ? new Date(rule.until) : null;
  const weekdays =
    Array.isArray(rule.weekdays) && rule.weekdays.length > 0
      ? [...rule.weekdays].sort((a, b) => a - b)
      : [weekdayIn(anchorInstant(anchor) ?? now.toISOString(), rule.timeZone)];
  return {
    interval: typeof rule.interval === 'number' ? rule.interval : 1,
    until: until && !Number.isNaN(until.getTime()) ? localDateKey(until) : '',
    lastDay: rule.dayOfMonth === LAST_DAY_OF_MONTH,
    weekdays,
  };
}

/** A weekday turned on or off, the list kept ascending. */
export function toggleWeekday(weekdays: readonly number[], day: number): number[] {
  return weekdays.includes(day)
    ? weekdays.filter((d) => d !== day)
    : [...weekdays, day].sort((a, b) => a - b);
}

function intervalOf(form: RepeatForm): number | null {
  if (form.interval === '' || form.interval === null) return null;
  const value = Number(form.interval);
  return Number.isInteger(value) && value >= 1 && value <= MAX_INTERVAL ? value : null;
}

/** Whether Save may run and the preview may be computed. */
export function validRepeatForm(rule: RecurrenceRule, form: RepeatForm): boolean {
  if (intervalOf(form) === null) return false;
  if (showsWeekdays(rule) && form.weekdays.length === 0) return false;
  return form.until === '' || /^\d{4}-\d{2}-\d{2}$/.test(form.until);
}

/** The last moment of a local day: 23:59:59.999 local time, as an ISO instant. */
export function endOfLocalDay(dateKey: string): string {
  const [year, month, day] = dateKey.split('-').map(Number) as [number, number, number];
  return new Date(year, month - 1, day, 23, 59, 59, 999).toISOString();
}

/** The rule Save stores: the current rule with the form's fields written over it. */
export function draftRule(rule: RecurrenceRule, form: RepeatForm): RecurrenceRule {
  const draft: RecurrenceRule = { ...rule, interval: Number(form.interval) };
  if (rule.freq === 'weekly') {
    if (form.weekdays.length > 0) draft.weekdays = [...form.weekdays];
    else delete draft.weekdays;
  }
  if (form.until) draft.until = endOfLocalDay(form.until);
  else delete draft.until;
  if (rule.freq === 'monthly') {
    if (form.lastDay) draft.dayOfMonth = LAST_DAY_OF_MONTH;
    else delete draft.dayOfMonth;
  }
  return draft;
}

export type RepeatPreview =
  { kind: 'none' } | { kind: 'finished' } | { kind: 'day'; at: string } | { kind: 'moment'; at: string };

/** The next occurrence shown after "Next:", as what to label: a day, a moment, or none left. */
export function nextPreview(
  rule: RecurrenceRule,
  form: RepeatForm,
  anchor: RepeatAnchor,
  now: Date,
): RepeatPreview {
  if (!validRepeatForm(rule, form)) return { kind: 'none' };
  try {
    const nowIso = now.toISOString();
    const afterCompletion = isAfterCompletion(rule);
    const base = afterCompletion ? nowIso : (anchorInstant(anchor) ?? nowIso);
    const draft = withAnchorDefaults(base, draftRule(rule, form));
    const steps = afterCompletion ? 1 : occurrenceStepsAfter(base, draft, nowIso);
    const next = nextOccurrence(base, draft, steps);
    if (next === null) return { kind: 'finished' };
    const dayLabel = !anchor || isDateKey(anchor);
    return { kind: dayLabel ? 'day' : 'moment', at: next };
  } catch {
    return { kind: 'none' };
  }
}

/** The unit after the interval; English drops its final "s" at exactly 1, Russian never changes. */
export function unitText(plural: string, interval: number | string, locale: string): string {
  return locale === 'en' && Number(interval) === 1 && plural.endsWith('s') ? plural.slice(0, -1) : plural;
}

/** Short and long weekday names, Monday first, in the interface language. */
export function weekdayNames(locale: string): { day: number; short: string; long: string }[] {
  const short = new Intl.DateTimeFormat(locale, { weekday: 'short', timeZone: 'UTC' });
  const long = new Intl.DateTimeFormat(locale, { weekday: 'long', timeZone: 'UTC' });
  return Array.from({ length: 7 }, (_, i) => {
    const date = new Date(Date.UTC(2026, 8, 7 + i, 12));
    return { day: i + 1, short: short.format(date), long: long.format(date) };
  });
}
