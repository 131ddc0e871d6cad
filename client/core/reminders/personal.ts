/**
 * Personal reminders: their effective time, the two writes, and the rules that
 * say which workspace is the user's own and which engine holds a reminder's item.
 * Reminders are rows of the personal workspace's database, also for items of
 * shared workspaces.
 */

import { engineForScope } from '../accounts/scopeEngines';
import type { CommandFlags } from '../ops/rowCommands';
import { commandFlags } from '../ops/rowCommands';
import { type AppEngine, getEngine } from '../engine/engine';
import { dateKeyToLocalDate, isDateKey } from '../kernel/dateKeys';
import type { Item, PersonalReminder } from '../model/records';
import { isValidPersonalReminder } from '../model/reminderRules';
import { type AccountSessionView, type AccountWorkspace, accountPort } from '../ports/account';

export const INVALID_REMINDER = 'Invalid reminder';
export const PERSONAL_WORKSPACE_UNAVAILABLE = 'Personal workspace unavailable';
export const DEVICE_STORAGE_UNAVAILABLE = 'Device storage unavailable';

const MS_PER_MINUTE = 60_000;

/** A reminder as a writer hands it over: the stamps are set on writing. */
export type NewPersonalReminder = Pick<PersonalReminder, 'id' | 'itemId' | 'scopeId' | 'at'> &
  Partial<PersonalReminder>;

/** A boolean is the undoable flag; an object gives it (true unless said) and a transaction id. */
export type PutReminderOptions = boolean | CommandFlags;

type ReminderTimes = Pick<PersonalReminder, 'at' | 'anchor' | 'offsetMinutes'>;
type DatedFields = Partial<Pick<Item, 'scheduledFor' | 'dueAt'>>;

function instantOf(value: string): number {
  return isDateKey(value) ? dateKeyToLocalDate(value).getTime() : Date.parse(value);
}

/**
 * When the reminder rings for that item: its own `at` when absolute, else the
 * item's anchored date (a date key meaning local midnight) plus the offset, or
 * null when the item has no such date yet.
 */
export function reminderTime(reminder: ReminderTimes, item: DatedFields | null | undefined): string | null {
  if (reminder.anchor === undefined || reminder.anchor === 'absolute') return reminder.at;
  const base: unknown = item?.[reminder.anchor];
  const offset = reminder.offsetMinutes;
  if (typeof base !== 'string' || base === '' || typeof offset !== 'number' || !Number.isFinite(offset)) {
    return null;
  }
  const start = instantOf(base);
  if (Number.isNaN(start)) return null;
  const time = new Date(start + offset * MS_PER_MINUTE);
  return Number.isNaN(time.getTime()) ? null : time.toISOString();
}

function flagsOf(options: PutReminderOptions | undefined): CommandFlags {
  if (typeof options === 'boolean') return { undoable: options };
  return { undoable: options?.undoable ?? true, transactionId: options?.transactionId };
}

/**
 * Writes a reminder over its stored row (a deleted one included). Undo puts the
 * stored row back or, for a new reminder, leaves it deleted, so a reminder id is
 * never reused by the embedded-reminder migration.
 */
export async function putPersonalReminder(
  engine: AppEngine,
  reminder: NewPersonalReminder,
  options?: PutReminderOptions,
): Promise<PersonalReminder> {
  if (!isValidPersonalReminder(reminder, false)) throw new Error(INVALID_REMINDER);
  let written: PersonalReminder | undefined;
  await engine.bus.dispatchPrepared(async () => {
    const now = engine.ctx.clock.nowIso();
    const stored = await engine.ctx.reminders.get(reminder.id);
    const row = {
      ...stored,
      ...reminder,
      createdAt: stored?.createdAt ?? now,
      updatedAt: now,
    };
    written = row as PersonalReminder;
    return {
      kind: 'reminder.put',
      payload: row,
      inverse: { kind: 'reminder.put', payload: stored ?? { ...row, deletedAt: now } },
      ...commandFlags(flagsOf(options)),
    };
  });
  return written as PersonalReminder;
}

/** Soft-deletes a reminder, undoable; nothing when it is missing or deleted already. */
export async function removePersonalReminder(engine: AppEngine, id: string): Promise<void> {
  const stored = await engine.ctx.reminders.get(id);
  if (stored === undefined || stored.deletedAt) return;
  await putPersonalReminder(engine, { ...stored, deletedAt: engine.ctx.clock.nowIso() }, true);
}

function session(): AccountSessionView {
  return accountPort().session;
}

export function isSignedIn(view: AccountSessionView = session()): boolean {
  return view.status === 'authenticated';
}

/** The session's workspace of kind "personal" that the user owns. */
export function personalWorkspace(view: AccountSessionView = session()): AccountWorkspace | undefined {
  return view.workspaces.find((workspace) => workspace.kind === 'personal' && workspace.role === 'owner');
}

function listed(view: AccountSessionView, id: string): AccountWorkspace | undefined {
  return view.workspaces.find((workspace) => workspace.id === id);
}

/** The engine of a listed workspace: the installed one for the current workspace, else its scope engine. */
function engineOfListed(view: AccountSessionView, id: string): AppEngine {
  return view.workspaceId === id ? getEngine() : engineForScope(id);
}

/** The engine of the personal workspace's database, or null when a signed-in session lists none. */
export function personalEngine(view: AccountSessionView = session()): AppEngine | null {
  if (!isSignedIn(view)) return getEngine();
  const personal = personalWorkspace(view);
  return personal === undefined ? null : engineOfListed(view, personal.id);
}

/** The scope id of a workspace: null for the personal workspace, else the id. */
export function scopeIdOf(workspaceId: string | null, view: AccountSessionView = session()): string | null {
  if (workspaceId === null || workspaceId === personalWorkspace(view)?.id) return null;
  return workspaceId;
}

/**
 * The key that names a workspace's data (null meaning the personal workspace):
 * the source workspace of a mirror, else the id, or null when there is none.
 */
export function workspaceKey(
  workspaceId: string | null,
  view: AccountSessionView = session(),
): string | null {
  const id = workspaceId ?? personalWorkspace(view)?.id ?? null;
  if (id === null) return null;
  return listed(view, id)?.sourceWorkspaceId || id;
}

/** The workspace key of the workspace a reminder's item lives in. */
export function itemWorkspaceOf(
  reminder: Pick<PersonalReminder, 'scopeId' | 'itemWorkspaceId'>,
  view: AccountSessionView = session(),
): string | null {
  if (reminder.scopeId === null) return workspaceKey(null, view);
  return reminder.itemWorkspaceId || workspaceKey(reminder.scopeId, view);
}

/** The engine holding the items of a reminder's scope, or null when the session does not list it. */
export function engineForReminderScope(
  scopeId: string | null,
  view: AccountSessionView = session(),
): AppEngine | null {
  const id = scopeId ?? personalWorkspace(view)?.id ?? null;
  if (id === null) return isSignedIn(view) ? null : getEngine();
  return listed(view, id) === undefined ? null : engineOfListed(view, id);
}
