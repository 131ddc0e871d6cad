/**
 * What the Todoist readers hand to the import: groups (one per Todoist project) holding trees of
 * tasks, the error of the token road, and the caps every read is held to.
 */
import type { ItemPriority, RecurrenceRule } from '@core';

export interface TodoistTask {
  title: string;
  /** The description first, then the comments, then a due text that was not understood. */
  notes: string[];
  tags: string[];
  children: TodoistTask[];
  priority?: Exclude<ItemPriority, 'low'>;
  /** A date key. */
  scheduledFor?: string;
  /** An ISO instant later than the reading instant. */
  remindAt?: string;
  recurrence?: RecurrenceRule;
}

export interface TodoistSection {
  name: string;
  tasks: TodoistTask[];
}

export interface TodoistGroup {
  name: string;
  inbox: boolean;
  /** The Todoist project id (token road only). */
  key?: string;
  /** The Todoist id of the parent project (token road only; never under the Inbox). */
  parentKey?: string;
  tasks: TodoistTask[];
  sections: TodoistSection[];
}

export type TodoistErrorReason = 'network' | 'token' | 'todoist';

export class TodoistImportError extends Error {
  readonly reason: TodoistErrorReason;

  constructor(reason: TodoistErrorReason) {
    super(`todoist: ${reason}`);
    this.name = 'TodoistImportError';
    this.reason = reason;
  }
}

const MIB = 1024 * 1024;

/** What one pick of files or one account may hold; over a cap nothing is imported. */
export const TODOIST_LIMITS = {
  /** The largest picked file. */
  fileBytes: 64 * MIB,
  /** The largest entry of a ZIP file, by its declared size. */
  entryBytes: 64 * MIB,
  /** All entries of all ZIP files of one pick together, by their declared sizes. */
  totalBytes: 256 * MIB,
  /** CSV entries of all ZIP files of one pick. */
  csvEntries: 1000,
  /** Tasks of one pick or one account, children included. */
  tasks: 100_000,
  /** The deepest nesting kept: deeper tasks hang under their deepest allowed ancestor. */
  depth: 32,
} as const;

export type TodoistLimits = { readonly [K in keyof typeof TODOIST_LIMITS]: number };

/** A read stopped because it went over one of the caps. */
export class TodoistLimitError extends Error {
  constructor(what: keyof TodoistLimits) {
    super(`todoist: over the ${what} limit`);
    this.name = 'TodoistLimitError';
  }
}

/** Every task counts one plus all its descendants, over the groups' own tasks and their sections'. */
export function countTodoistTasks(groups: readonly TodoistGroup[]): number {
  let count = 0;
  const pending: TodoistTask[] = [];
  for (const group of groups) {
    pending.push(...group.tasks);
    for (const section of group.sections) pending.push(...section.tasks);
  }
  while (pending.length > 0) {
    const task = pending.pop() as TodoistTask;
    count += 1;
    pending.push(...task.children);
  }
  return count;
}

/** Throws when the groups hold more tasks than allowed. */
export function checkTaskCount(groups: readonly TodoistGroup[], limit: number): void {
  if (countTodoistTasks(groups) > limit) throw new TodoistLimitError('tasks');
}

/** Groups with tasks or sections, the Inbox groups first, the rest keeping their order. */
export function inboxFirst(groups: readonly TodoistGroup[]): TodoistGroup[] {
  return [...groups.filter((group) => group.inbox), ...groups.filter((group) => !group.inbox)];
}

/** Whitespace runs become one space, the ends trimmed; "—" when nothing is left. */
export function collapsedTitle(text: string): string {
  return text.replace(/\s+/gu, ' ').trim() || '—';
}
