/**
 * The activity recorder: after a command has committed, writes one
 * ActivityEvent per created, changed, deleted or restored item, project or
 * area, naming the tracked fields that changed. Undo and redo are not
 * recorded.
 */

import type {
  ActionRecord,
  ActivityEvent,
  ActivityOp,
  ActivitySubjectType,
  CommandDescriptor,
  FieldChange,
  JsonValue,
} from '../model/records';
import { isLive } from '../repo/repositories';
import { compactJson, hasOwn, isPlainObject } from '../util/json';
import type { ActivityRecorder } from './commandBus';

/** The tracked fields per subject type, in the order they are compared. */
export const ACTIVITY_FIELDS: Readonly<Record<ActivitySubjectType, readonly string[]>> = Object.freeze({
  item: Object.freeze([
    'title',
    'state',
    'completedAt',
    'scheduledFor',
    'dueAt',
    'startAt',
    'endAt',
    'someday',
    'priority',
    'projectId',
    'headingId',
    'areaId',
    'parentId',
    'type',
    'recurrence',
    'body',
    'reminders',
    'assigneeId',
    'links',
  ]),
  project: Object.freeze(['name', 'areaId', 'parentId', 'workflowId', 'completedAt', 'archived']),
  area: Object.freeze(['name', 'parentId', 'color', 'icon', 'archived']),
});

/** Fields recorded without their values. */
const VALUELESS_FIELDS = new Set(['body']);

const SUBJECT_TABLES: ReadonlyMap<string, ActivitySubjectType> = new Map([
  ['items', 'item'],
  ['projects', 'project'],
  ['areas', 'area'],
]);

export interface ActivityAction {
  kind: string;
  payload: JsonValue;
  inverse: CommandDescriptor;
}

export interface DerivedActivity {
  subjectType: ActivitySubjectType;
  subjectId: string;
  op: ActivityOp;
  changes: FieldChange[];
}

export interface ActivityStamp {
  id: string;
  at: string;
  actorId: string | null;
  actor: string;
  transactionId?: string;
}

type Row = Record<string, unknown>;

function isSubjectType(noun: string): noun is ActivitySubjectType {
  return noun === 'item' || noun === 'project' || noun === 'area';
}

function valueOf(row: Row | undefined, name: string): JsonValue {
  if (row === undefined || !hasOwn(row, name)) return null;
  const value = row[name];
  return value === undefined ? null : (value as JsonValue);
}

function sameValue(a: JsonValue, b: JsonValue): boolean {
  if (a === b) return true;
  if (a === null || b === null || typeof a === 'object' || typeof b === 'object') {
    return compactJson(a) === compactJson(b);
  }
  return false;
}

/** The change entries of the tracked fields that differ between two rows. */
export function activityChanges(
  subjectType: ActivitySubjectType,
  before: Row | undefined,
  after: Row | undefined,
): FieldChange[] {
  const changes: FieldChange[] = [];
  for (const field of ACTIVITY_FIELDS[subjectType]) {
    const from = valueOf(before, field);
    const to = valueOf(after, field);
    if (sameValue(from, to)) continue;
    changes.push(VALUELESS_FIELDS.has(field) ? { field, from: null, to: null } : { field, from, to });
  }
  return changes;
}

/** What an action did to its item, project or area, or undefined when it records nothing. */
export function deriveActivity(action: ActivityAction): DerivedActivity | undefined {
  const point = action.kind.lastIndexOf('.');
  const noun = point < 0 ? action.kind : action.kind.slice(0, point);
  if (!isSubjectType(noun)) return undefined;
  const payload = isPlainObject(action.payload) ? action.payload : undefined;
  const subjectId = payload !== undefined && typeof payload.id === 'string' ? payload.id : undefined;
  if (action.kind.endsWith('.remove')) {
    return subjectId === undefined ? undefined : { subjectType: noun, subjectId, op: 'delete', changes: [] };
  }
  if (!action.kind.endsWith('.put') || payload === undefined || subjectId === undefined) return undefined;
  if (action.inverse.kind.endsWith('.remove')) {
    return { subjectType: noun, subjectId, op: 'create', changes: [] };
  }
  const before = isPlainObject(action.inverse.payload) ? action.inverse.payload : {};
  const wasDeleted = !isLive(before);
  const isDeleted = !isLive(payload);
  if (!wasDeleted && isDeleted) return { subjectType: noun, subjectId, op: 'delete', changes: [] };
  if (wasDeleted && !isDeleted) return { subjectType: noun, subjectId, op: 'restore', changes: [] };
  const changes = activityChanges(noun, before, payload);
  return changes.length === 0 ? undefined : { subjectType: noun, subjectId, op: 'update', changes };
}

/** The ActivityEvent row of a derived activity. */
export function buildActivityEvent(activity: DerivedActivity, stamp: ActivityStamp): ActivityEvent {
  const event: ActivityEvent = {
    id: stamp.id,
    subjectType: activity.subjectType,
    subjectId: activity.subjectId,
    actorId: stamp.actorId,
    actor: stamp.actor,
    op: activity.op,
    changes: activity.changes,
    createdAt: stamp.at,
    updatedAt: stamp.at,
  };
  if (stamp.transactionId !== undefined) event.transactionId = stamp.transactionId;
  return event;
}

function rowOf(entry: unknown): { table: unknown; row: Row } | undefined {
  if (!isPlainObject(entry) || !isPlainObject(entry.row)) return undefined;
  return { table: entry.table, row: entry.row };
}

function entryKey(table: unknown, id: unknown): string {
  return JSON.stringify([table, id]);
}

/** The subject actions of a record: one per entry of a recovery, the item of a series, else the record. */
function subjectActions(record: ActionRecord): ActivityAction[] {
  if (record.kind === 'recovery.put') {
    const before = new Map<string, Row>();
    for (const raw of Array.isArray(record.inverse.payload) ? record.inverse.payload : []) {
      const entry = rowOf(raw);
      if (entry !== undefined) before.set(entryKey(entry.table, entry.row.id), entry.row);
    }
    const actions: ActivityAction[] = [];
    for (const raw of Array.isArray(record.payload) ? record.payload : []) {
      const entry = rowOf(raw);
      const subjectType = typeof entry?.table === 'string' ? SUBJECT_TABLES.get(entry.table) : undefined;
      if (entry === undefined || subjectType === undefined) continue;
      const previous = before.get(entryKey(entry.table, entry.row.id));
      if (previous === undefined) continue;
      const kind = `${subjectType}.put`;
      actions.push({
        kind,
        payload: entry.row as JsonValue,
        inverse: { kind, payload: previous as JsonValue },
      });
    }
    return actions;
  }
  if (record.kind === 'item.series') {
    const item = isPlainObject(record.payload) ? record.payload.item : undefined;
    const previous = isPlainObject(record.inverse.payload) ? record.inverse.payload.item : undefined;
    return [
      {
        kind: 'item.put',
        payload: (item ?? null) as JsonValue,
        inverse: { kind: 'item.put', payload: (previous ?? null) as JsonValue },
      },
    ];
  }
  return [record];
}

/** The recorder installed on every engine's bus. */
export function createActivityRecorder(): ActivityRecorder {
  return async (record, ctx, actorId) => {
    const events: ActivityEvent[] = [];
    for (const action of subjectActions(record)) {
      const activity = deriveActivity(action);
      if (activity === undefined) continue;
      const stamp: ActivityStamp = {
        id: ctx.ids.next(),
        at: ctx.clock.nowIso(),
        actorId,
        actor: record.actor,
      };
      if (record.transactionId !== undefined) stamp.transactionId = record.transactionId;
      events.push(buildActivityEvent(activity, stamp));
    }
    if (events.length > 0) await ctx.activity.putMany(events, { fresh: true });
  };
}
