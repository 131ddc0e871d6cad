/**
 * Change stamping and the field merge rule. Every member of a synced row has
 * a change time in `_fieldTimes`; the merge decides each member by its own
 * time, so concurrent edits of different members on two devices both survive.
 */

import { compactJson, copyOwn, deepEqual, hasOwn, isPlainObject, setOwn } from '../util/json';

const FIELD_TIMES = '_fieldTimes';
const UPDATED_AT = 'updatedAt';

type Row = Record<string, unknown>;

/** The value of an own member, or undefined when the row lacks it. */
function member(row: Row | undefined, name: string): unknown {
  return row !== undefined && hasOwn(row, name) ? row[name] : undefined;
}

function has(row: Row, name: string): boolean {
  return member(row, name) !== undefined;
}

function textOrEmpty(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Names of the members with a value, in order: those of the first row, then the rest. */
function memberUnion(...rows: (Row | undefined)[]): string[] {
  const names = new Set<string>();
  for (const row of rows) {
    if (row === undefined) continue;
    for (const name of Object.keys(row)) if (row[name] !== undefined) names.add(name);
  }
  return [...names];
}

function fieldTimesOf(row: Row | undefined): Record<string, unknown> {
  const times = member(row, FIELD_TIMES);
  return isPlainObject(times) ? copyOwn(times) : {};
}

/** A high surrogate without its low half, or a low one without its high half. */
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

function wellFormedText(text: string): string {
  return text.replace(LONE_SURROGATE, '\uFFFD');
}

/**
 * The value with every lone surrogate in its texts and member names replaced
 * by U+FFFD (a text cut in the middle of an emoji), so its JSON text is valid
 * Unicode for the server and equal on every device. Parts without one are
 * returned as they are.
 */
export function wellFormedValue<T>(value: T): T {
  if (typeof value === 'string') return wellFormedText(value) as T;
  if (Array.isArray(value)) {
    const elements = value.map((element: unknown) => wellFormedValue(element));
    return elements.some((element, index) => element !== value[index]) ? (elements as T) : value;
  }
  if (!isPlainObject(value)) return value;
  let changed = false;
  const result: Row = {};
  for (const name of Object.keys(value)) {
    const original = value[name];
    const cleanName = wellFormedText(name);
    const cleanValue = wellFormedValue(original);
    if (cleanName !== name || cleanValue !== original) changed = true;
    setOwn(result, cleanName, cleanValue);
  }
  return changed ? (result as T) : value;
}

/**
 * `next` with a stamped `updatedAt` (never older than the stored one and
 * strictly newer when something changed) and `_fieldTimes` giving each
 * changed, new or removed member that time, and texts made well-formed
 * (`wellFormedValue`). A row without `updatedAt` is returned unchanged.
 */
export function stampRow<T extends object>(stored: object | null | undefined, next: T): T {
  let t = textOrEmpty(member(next as Row, UPDATED_AT));
  if (t === '') return next;
  const nextRow = wellFormedValue(next as Row);
  const storedRow = (stored ?? undefined) as Row | undefined;

  const names = memberUnion(storedRow, nextRow).filter((name) => name !== FIELD_TIMES);
  const storedUpdatedAt = textOrEmpty(member(storedRow, UPDATED_AT));
  const changed = names.some(
    (name) => name !== UPDATED_AT && !deepEqual(member(storedRow, name), member(nextRow, name)),
  );
  if (storedRow !== undefined && changed && !(t > storedUpdatedAt)) {
    const storedTime = Date.parse(storedUpdatedAt);
    if (!Number.isNaN(storedTime)) t = new Date(storedTime + 1).toISOString();
  }
  if (storedUpdatedAt !== '' && t < storedUpdatedAt) t = storedUpdatedAt;

  const result = copyOwn(nextRow);
  setOwn(result, UPDATED_AT, t);
  const times = fieldTimesOf(storedRow);
  for (const name of names) {
    const hasTime = typeof member(times, name) === 'string';
    if (storedRow === undefined || !deepEqual(member(storedRow, name), member(result, name)) || !hasTime) {
      setOwn(times, name, t);
    }
  }
  setOwn(result, FIELD_TIMES, times);
  return result as T;
}

/** The change time of a member: its `_fieldTimes` entry, else the row's `updatedAt` when the row has the member. */
export function fieldTimeOf(row: object, name: string): string {
  const r = row as Row;
  const times = member(r, FIELD_TIMES);
  if (isPlainObject(times)) {
    const time = member(times, name);
    if (typeof time === 'string') return time;
  }
  const updatedAt = member(r, UPDATED_AT);
  return has(r, name) && typeof updatedAt === 'string' ? updatedAt : '';
}

/**
 * The text exact ties compare: compact JSON with the members of every object
 * in name order (UTF-16 code units), so that equal objects in another member
 * order write one text, on every device and on the service alike.
 */
export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map((element) => canonicalJson(element)).join(',')}]`;
  if (isPlainObject(value)) {
    const names = Object.keys(value)
      .filter((name) => value[name] !== undefined)
      .sort();
    return `{${names.map((name) => `${JSON.stringify(name)}:${canonicalJson(value[name])}`).join(',')}}`;
  }
  return compactJson(value);
}

/** The value that wins an exact time tie: the greater canonical JSON text, the local one when equal. */
export function tieBreakValue<T>(local: T, other: T): T {
  return canonicalJson(other) > canonicalJson(local) ? other : local;
}

/**
 * Merges a pulled row into a stored one member by member: the newer change
 * time wins (a newer removal included), exact ties go to `tieBreakValue`.
 * Members that both rows lack keep their removal time, so a later merge
 * with an older copy of the member cannot bring it back.
 */
export function mergeRows<T extends object>(local: T, incoming: T): T {
  const localRow = local as Row;
  const incomingRow = incoming as Row;
  const result: Row = {};
  const times: Row = {};
  const removalNames = [...Object.keys(fieldTimesOf(localRow)), ...Object.keys(fieldTimesOf(incomingRow))];
  for (const name of new Set([...memberUnion(localRow, incomingRow), ...removalNames])) {
    if (name === FIELD_TIMES) continue;
    const a = fieldTimeOf(localRow, name);
    const b = fieldTimeOf(incomingRow, name);
    const localHas = has(localRow, name);
    const incomingHas = has(incomingRow, name);
    let winner: Row | undefined;
    if (a > b) winner = localRow;
    else if (b > a) winner = incomingRow;
    else if (localHas && incomingHas) {
      setOwn(result, name, tieBreakValue(localRow[name], incomingRow[name]));
    } else winner = localHas ? localRow : incomingRow;
    if (winner !== undefined && has(winner, name)) setOwn(result, name, winner[name]);
    const time = a > b ? a : b;
    if (time !== '') setOwn(times, name, time);
  }
  setOwn(result, FIELD_TIMES, times);
  const localUpdatedAt = textOrEmpty(member(localRow, UPDATED_AT));
  const incomingUpdatedAt = textOrEmpty(member(incomingRow, UPDATED_AT));
  const updatedAt = incomingUpdatedAt > localUpdatedAt ? incomingUpdatedAt : localUpdatedAt;
  if (updatedAt !== '') setOwn(result, UPDATED_AT, updatedAt);
  return result as T;
}
