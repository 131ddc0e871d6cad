/** Record rules of personal reminders, shared by the reminder writers and the backup reader. */

import { isPlainObject } from '../util/json';

const ID_FORM = /^[A-Za-z0-9:_-]{1,200}$/;
const STRICT_INSTANT_FORM = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,3})?Z$/;
const ANCHORS: readonly string[] = ['absolute', 'scheduledFor', 'dueAt'];
/** Ten years of 365 days, in minutes. */
export const MAX_REMINDER_OFFSET_MINUTES = 5_256_000;

/** 1 to 200 characters, each a letter, a digit, ":", "_" or "-". */
export function hasIdForm(value: unknown): value is string {
  return typeof value === 'string' && ID_FORM.test(value);
}

/**
 * A UTC instant text "YYYY-MM-DDTHH:mm:ss[.f{1,3}]Z" that parses and whose
 * first 19 characters survive a round trip through the standard ISO text,
 * so impossible dates such as February 30 fail.
 */
export function isStrictInstant(value: unknown): value is string {
  if (typeof value !== 'string' || !STRICT_INSTANT_FORM.test(value)) return false;
  const time = Date.parse(value);
  if (Number.isNaN(time)) return false;
  return new Date(time).toISOString().slice(0, 19) === value.slice(0, 19);
}

function isAbsentNullOr(value: unknown, test: (v: unknown) => boolean): boolean {
  return value === undefined || value === null || test(value);
}

/** Whether a record satisfies the personal reminder rules; `checkTimes` also checks createdAt and updatedAt. */
export function isValidPersonalReminder(record: unknown, checkTimes = true): boolean {
  if (!isPlainObject(record)) return false;
  if (checkTimes && !(isStrictInstant(record.createdAt) && isStrictInstant(record.updatedAt))) return false;
  if (!isAbsentNullOr(record.deletedAt, isStrictInstant)) return false;
  if (!hasIdForm(record.id) || !hasIdForm(record.itemId)) return false;
  if (!(record.scopeId === null || hasIdForm(record.scopeId))) return false;
  if (!isStrictInstant(record.at)) return false;
  if (record.anchor !== undefined && !ANCHORS.includes(record.anchor as string)) return false;
  const offset = record.offsetMinutes;
  if (
    offset !== undefined &&
    !(
      typeof offset === 'number' &&
      Number.isFinite(offset) &&
      Math.abs(offset) <= MAX_REMINDER_OFFSET_MINUTES
    )
  ) {
    return false;
  }
  return ['itemWorkspaceId', 'deviceId', 'seriesReminderId'].every((name) =>
    isAbsentNullOr(record[name], hasIdForm),
  );
}
