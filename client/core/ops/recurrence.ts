/**
 * Recurrence: the dates of the next occurrence of a repeating item, computed
 * in the rule's time zone so that the wall-clock time stays the same across
 * daylight-saving changes, and the next occurrence row made when a repeating
 * item is completed. Occurrence ids are derived from a SHA-256 digest, so
 * every device makes the same id for the same occurrence.
 */

import type { AppEngine } from '../engine/engine';
import {
  dateKeyInZone,
  dateKeyToLocalDate,
  dateKeyToZonedMidnight,
  isDateKey,
  localDateKey,
  zonedParts,
  zoneOffsetMs,
} from '../kernel/dateKeys';
import type { DateKey, EmbeddedReminder, IsoTime, Item, RecurrenceRule } from '../model/records';
import { isLive } from '../repo/repositories';
import { sha256Hex } from '../util/crypto';
import { copyOwn, hasOwn, isPlainObject, setOwn } from '../util/json';
import { appendedOrder, initialStateFor } from './itemPlacement';

/** The largest interval times steps that a computation accepts. */
export const MAX_RECURRENCE_STEPS = 100_000_000;

const MS_PER_DAY = 86_400_000;
const SAMPLE_SPAN_MS = 36 * 3_600_000;
const AFTER_COMPLETION = 'after-completion';

/** A calendar date and a time of day as shown in a zone (24-hour clock, whole seconds). */
export interface WallParts {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
}

type CalendarDate = Pick<WallParts, 'year' | 'month' | 'day'>;

/** The milliseconds the wall parts would denote in UTC; used for calendar arithmetic only. */
function naiveValue(parts: CalendarDate & Partial<WallParts>): number {
  const date = new Date(0);
  date.setUTCFullYear(parts.year, parts.month - 1, parts.day);
  date.setUTCHours(parts.hour ?? 0, parts.minute ?? 0, parts.second ?? 0, 0);
  return date.getTime();
}

function calendarDateOf(naive: number): CalendarDate {
  const date = new Date(naive);
  return { year: date.getUTCFullYear(), month: date.getUTCMonth() + 1, day: date.getUTCDate() };
}

/** The wall parts of an instant in a zone; an unknown zone or an invalid instant raises the platform's error. */
export function wallPartsOf(instant: number, zone: string): WallParts {
  const parts = zonedParts(new Date(instant), zone);
  return {
    year: Number(parts.year),
    month: Number(parts.month),
    day: Number(parts.day),
    hour: Number(parts.hour),
    minute: Number(parts.minute),
    second: Number(parts.second),
  };
}

function wallValueAt(instant: number, zone: string): number {
  return naiveValue(wallPartsOf(instant, zone));
}

/**
 * The instant at which the zone shows the wall parts. In the hour repeated
 * when clocks go back the earlier instant wins; a wall time inside a gap
 * when clocks go forward moves to the first later wall time the zone
 * shows (02:30 becomes 03:30 with a one-hour gap).
 */
export function resolveWallTime(wall: WallParts, zone: string): number {
  const wanted = naiveValue(wall);
  const offsets = new Set(
    [wanted - SAMPLE_SPAN_MS, wanted, wanted + SAMPLE_SPAN_MS].map((t) => zoneOffsetMs(t, zone)),
  );
  const candidates = [...offsets].map((offset) => wanted - offset).sort((a, b) => a - b);
  const exact = candidates.find((t) => wallValueAt(t, zone) === wanted);
  if (exact !== undefined) return exact;
  const later = candidates.find((t) => wallValueAt(t, zone) > wanted);
  if (later !== undefined) return later;
  throw new Error('Cannot resolve recurrence time');
}

/** The rule's zone, "UTC" when it has none. */
export function ruleZone(rule: RecurrenceRule): string {
  return typeof rule.timeZone === 'string' && rule.timeZone !== '' ? rule.timeZone : 'UTC';
}

function isAfterCompletion(rule: RecurrenceRule): boolean {
  return rule.mode === AFTER_COMPLETION;
}

function isPresent(rule: RecurrenceRule, name: string): boolean {
  return hasOwn(rule, name) && rule[name] !== undefined;
}

function isIntegerIn(value: unknown, low: number, high: number): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= low && value <= high;
}

function intervalOf(rule: RecurrenceRule): unknown {
  return rule.interval ?? 1;
}

/** Weekly fixed rules with a non-empty list of weekdays. */
function hasFixedWeekdays(rule: RecurrenceRule): boolean {
  return (
    rule.freq === 'weekly' &&
    !isAfterCompletion(rule) &&
    Array.isArray(rule.weekdays) &&
    rule.weekdays.length > 0
  );
}

function checkedWeekdays(rule: RecurrenceRule): number[] {
  const days = rule.weekdays ?? [];
  if (!days.every((day) => isIntegerIn(day, 1, 7))) throw new Error('Invalid recurrence weekdays');
  return [...new Set(days)].sort((a, b) => a - b);
}

/** 1 = Monday to 7 = Sunday. */
function isoWeekday(date: CalendarDate): number {
  return new Date(naiveValue(date)).getUTCDay() || 7;
}

function addDays(date: CalendarDate, days: number): CalendarDate {
  return calendarDateOf(naiveValue(date) + days * MS_PER_DAY);
}

/** Calendar days from one date to another; times of day are left out. */
function daysBetween(from: CalendarDate, to: CalendarDate): number {
  const start = naiveValue({ year: from.year, month: from.month, day: from.day });
  const end = naiveValue({ year: to.year, month: to.month, day: to.day });
  return Math.round((end - start) / MS_PER_DAY);
}

function monthLength(year: number, month: number): number {
  return calendarDateOf(naiveValue({ year, month: month + 1, day: 0 })).day;
}

/** The date of the n-th occurrence of a weekly rule on fixed weekdays. */
function weekdayDate(anchor: CalendarDate, days: number[], interval: number, n: number): CalendarDate {
  const w = isoWeekday(anchor);
  const later = days.filter((day) => day > w);
  const inAnchorWeek = later[n - 1];
  if (inAnchorWeek !== undefined) return addDays(anchor, inAnchorWeek - w);
  const j = n - later.length - 1;
  const weeks = Math.floor(j / days.length) + 1;
  return addDays(anchor, weeks * interval * 7 + (days[j % days.length] ?? 0) - w);
}

function monthlyDate(anchor: CalendarDate, rule: RecurrenceRule, months: number): CalendarDate {
  const startMonth =
    rule.freq === 'yearly' && !isAfterCompletion(rule) && typeof rule.monthOfYear === 'number'
      ? rule.monthOfYear
      : anchor.month;
  const first = calendarDateOf(naiveValue({ year: anchor.year, month: startMonth + months, day: 1 }));
  const wanted =
    !isAfterCompletion(rule) && typeof rule.dayOfMonth === 'number' ? rule.dayOfMonth : anchor.day;
  return { ...first, day: Math.min(wanted, monthLength(first.year, first.month)) };
}

function occurrenceDate(
  anchor: CalendarDate,
  rule: RecurrenceRule,
  interval: number,
  n: number,
): CalendarDate {
  const k = interval * n;
  if (hasFixedWeekdays(rule)) return weekdayDate(anchor, checkedWeekdays(rule), interval, n);
  switch (rule.freq) {
    case 'daily':
      return addDays(anchor, k);
    case 'weekly':
      return addDays(anchor, 7 * k);
    case 'monthly':
      return monthlyDate(anchor, rule, k);
    case 'yearly':
      return monthlyDate(anchor, rule, 12 * k);
    default:
      throw new Error('Invalid recurrence frequency');
  }
}

function checkRule(anchorMs: number, rule: RecurrenceRule, n: number): number {
  const interval = intervalOf(rule);
  if (!isIntegerIn(interval, 1, Infinity) || !isIntegerIn(n, 1, Infinity)) {
    throw new Error('Invalid recurrence interval');
  }
  if (Number.isNaN(anchorMs) || !isIntegerIn(interval * n, 1, MAX_RECURRENCE_STEPS)) {
    throw new Error('Invalid recurrence');
  }
  if (isPresent(rule, 'dayOfMonth') && !isIntegerIn(rule.dayOfMonth, 1, 31)) {
    throw new Error('Invalid recurrence day');
  }
  if (isPresent(rule, 'monthOfYear') && !isIntegerIn(rule.monthOfYear, 1, 12)) {
    throw new Error('Invalid recurrence month');
  }
  return interval;
}

function parseInstant(value: unknown): number {
  return typeof value === 'string' ? Date.parse(value) : Number.NaN;
}

/** Integer milliseconds 0..999 of an instant. */
function millisecondPart(instant: number): number {
  return ((instant % 1000) + 1000) % 1000;
}

/**
 * The n-th occurrence after the anchor, at the anchor's wall-clock time in
 * the rule's zone; null when it lies after the rule's `until` (or `until`
 * does not parse). Every occurrence is counted from the anchor itself.
 */
export function nextOccurrence(anchor: IsoTime, rule: RecurrenceRule, n = 1): IsoTime | null {
  const anchorMs = parseInstant(anchor);
  const interval = checkRule(anchorMs, rule, n);
  const zone = ruleZone(rule);
  const wall = wallPartsOf(anchorMs, zone);
  const date = occurrenceDate(wall, rule, interval, n);
  const result =
    resolveWallTime({ ...date, hour: wall.hour, minute: wall.minute, second: wall.second }, zone) +
    millisecondPart(anchorMs);
  if (rule.until !== undefined && rule.until !== null) {
    const until = parseInstant(rule.until);
    if (Number.isNaN(until) || result > until) return null;
  }
  return new Date(result).toISOString();
}

/**
 * A monthly or yearly fixed rule with its day of the month (and, when
 * yearly, its month) filled from the anchor, so that a series anchored on
 * the 31st keeps the 31st after a shorter month. Other rules unchanged.
 */
export function withAnchorDefaults(anchor: IsoTime, rule: RecurrenceRule): RecurrenceRule {
  if (isAfterCompletion(rule) || (rule.freq !== 'monthly' && rule.freq !== 'yearly')) return rule;
  const wall = (): WallParts => wallPartsOf(parseInstant(anchor), ruleZone(rule));
  const result = copyOwn(rule);
  setOwn(result, 'dayOfMonth', rule.dayOfMonth ?? wall().day);
  if (rule.freq === 'yearly') setOwn(result, 'monthOfYear', rule.monthOfYear ?? wall().month);
  return result;
}

/**
 * The step count of the first occurrence found after `after`: starts from
 * an estimate of the steps between the two dates and walks on one step at a
 * time. Also returned when the occurrence at that count ends the series.
 */
export function occurrenceStepsAfter(anchor: IsoTime, rule: RecurrenceRule, after: IsoTime): number {
  const zone = ruleZone(rule);
  const afterMs = parseInstant(after);
  const from = wallPartsOf(parseInstant(anchor), zone);
  const to = wallPartsOf(afterMs, zone);
  const days = daysBetween(from, to);
  let estimate: number;
  switch (rule.freq) {
    case 'daily':
      estimate = days;
      break;
    case 'weekly':
      estimate = days / 7;
      break;
    case 'monthly':
      estimate = 12 * (to.year - from.year) + (to.month - from.month);
      break;
    default:
      estimate = to.year - from.year;
  }
  const per = hasFixedWeekdays(rule) ? new Set(rule.weekdays).size : 1;
  let steps = Math.max(1, Math.floor(estimate / Number(intervalOf(rule))) * per);
  for (;;) {
    const occurrence = nextOccurrence(anchor, rule, steps);
    if (occurrence === null || Date.parse(occurrence) > afterMs) return steps;
    steps += 1;
  }
}

/**
 * Moves x along with an anchor that moved from `from` to `to`: the same
 * number of calendar days after `to` as x was after `from`, at x's wall
 * time in the zone (whole seconds).
 */
export function shiftByLocalDays(from: IsoTime, x: IsoTime, to: IsoTime, zone = 'UTC'): IsoTime {
  const fromWall = wallPartsOf(parseInstant(from), zone);
  const xWall = wallPartsOf(parseInstant(x), zone);
  const toWall = wallPartsOf(parseInstant(to), zone);
  const date = addDays(toWall, daysBetween(fromWall, xWall));
  const wall = { ...date, hour: xWall.hour, minute: xWall.minute, second: xWall.second };
  return new Date(resolveWallTime(wall, zone)).toISOString();
}

/** The dates of a series' next occurrence. */
export interface SeriesDates {
  /** The rule to store on the next occurrence. */
  rule: RecurrenceRule;
  scheduledFor: DateKey | null;
  dueAt: IsoTime | null;
  /** Moves an instant of the completed occurrence (a reminder) to the next one. */
  shift(instant: IsoTime): IsoTime;
}

function setText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/**
 * The start, due date and rule of the occurrence after a completion, or
 * null when the series has ended. A fixed series continues with its first
 * occurrence after the completion, skipping the missed ones; an
 * after-completion series counts from the completion time.
 */
export function nextSeriesDates(item: Item, completedAt: IsoTime, fallbackZone?: string): SeriesDates | null {
  const rule = item.recurrence;
  if (!isPlainObject(rule)) return null;
  const zone = setText(rule.timeZone) ?? setText(fallbackZone);
  let start: IsoTime | undefined;
  if (isDateKey(item.scheduledFor)) {
    const midnight =
      zone === undefined
        ? dateKeyToLocalDate(item.scheduledFor)
        : dateKeyToZonedMidnight(item.scheduledFor, zone);
    start = midnight.toISOString();
  } else {
    start = setText(item.scheduledFor);
  }
  const due = setText(item.dueAt);
  const anchor = start ?? due ?? completedAt;
  const next = withAnchorDefaults(anchor, rule);
  const afterCompletion = isAfterCompletion(rule);
  const steps = afterCompletion ? 1 : occurrenceStepsAfter(anchor, next, completedAt);
  const nextZone = ruleZone(next);

  const leadsByStart = start !== undefined || due === undefined;
  const nextStart = leadsByStart ? nextOccurrence(afterCompletion ? completedAt : anchor, next, steps) : null;
  let nextDue: IsoTime | null = null;
  if (due !== undefined) {
    nextDue =
      start !== undefined && nextStart !== null
        ? shiftByLocalDays(start, due, nextStart, nextZone)
        : nextOccurrence(afterCompletion ? completedAt : due, next, steps);
  }
  // An undated series ends at `until` as well: its next start is the occurrence that would lie after it.
  const lead = leadsByStart ? nextStart : nextDue;
  if (lead === null) return null;
  let scheduledFor: DateKey | null = null;
  if (nextStart !== null) {
    scheduledFor = zone === undefined ? localDateKey(nextStart) : dateKeyInZone(nextStart, zone);
  }
  return {
    rule: next,
    scheduledFor,
    dueAt: nextDue,
    shift: (instant) => shiftByLocalDays(anchor, instant, lead, nextZone),
  };
}

const OCCURRENCE_ID_PREFIX = 'quoma-occurrence-v1:';
const CROCKFORD_BASE32 = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
const OCCURRENCE_ID_LENGTH = 26;

/**
 * The id of an occurrence derived from its key: the first 16 bytes of the
 * SHA-256 of "quoma-occurrence-v1:" and the key, as a big-endian integer in
 * 26 Crockford base32 digits. The digest is computed synchronously, so the
 * id can be derived inside a database transaction.
 */
export function occurrenceId(key: string): string {
  let value = BigInt(`0x${sha256Hex(OCCURRENCE_ID_PREFIX + key).slice(0, 32)}`);
  let id = '';
  for (let i = 0; i < OCCURRENCE_ID_LENGTH; i += 1) {
    id = CROCKFORD_BASE32.charAt(Number(value & 31n)) + id;
    value >>= 5n;
  }
  return id;
}

/**
 * An occurrence withdrawn by the undo of a completion: soft-deleted without
 * a deletion group. Completing again revives it; one the user deleted
 * (with a group) stays deleted and ends the series.
 */
function isWithdrawnOccurrence(row: Item): boolean {
  return !isLive(row) && !row.deletionGroup;
}

function occurrenceReminder(
  entry: EmbeddedReminder,
  occurrence: string,
  dates: SeriesDates,
): EmbeddedReminder {
  const seriesReminderId = entry.seriesReminderId || entry.id;
  const reminder = copyOwn(entry);
  setOwn(reminder, 'id', occurrenceId(`${occurrence}:${seriesReminderId}`));
  setOwn(reminder, 'seriesReminderId', seriesReminderId);
  setOwn(reminder, 'at', dates.shift(entry.at));
  return reminder;
}

/**
 * The row of the occurrence after a completed repeating item: a copy with
 * the derived id, the next dates, the project workflow's first state and an
 * order after its siblings. None when the series ended or the occurrence
 * exists already, unless it was only withdrawn by an undo.
 */
export async function nextOccurrenceItem(engine: AppEngine, completed: Item): Promise<Item | undefined> {
  const { ctx } = engine;
  const now = ctx.clock.nowIso();
  const dates = nextSeriesDates(completed, completed.completedAt || now);
  if (dates === null) return undefined;
  const id = occurrenceId(completed.id);
  const existing = await ctx.items.get(id);
  if (existing !== undefined && !isWithdrawnOccurrence(existing)) return undefined;

  const row = copyOwn(completed);
  delete row.completedAt;
  setOwn(row, 'id', id);
  setOwn(row, 'recurrenceParentId', completed.id);
  setOwn(row, 'recurrence', dates.rule);
  if (Array.isArray(completed.reminders)) {
    setOwn(
      row,
      'reminders',
      completed.reminders.map((entry) => occurrenceReminder(entry, id, dates)),
    );
  }
  setOwn(row, 'state', await initialStateFor(ctx, completed.projectId));
  setOwn(row, 'order', await appendedOrder(ctx, completed));
  setOwn(row, 'createdAt', now);
  setOwn(row, 'updatedAt', now);
  if (dates.scheduledFor !== null) setOwn(row, 'scheduledFor', dates.scheduledFor);
  if (dates.dueAt !== null) setOwn(row, 'dueAt', dates.dueAt);
  return row;
}
