/**
 * One Todoist CSV export file (one project) read into a group: sections, tasks nested by their
 * INDENT, note rows as comments of the task above them.
 */
import { parseCsvRows } from './csvRows';
import { parseCsvDue } from './todoistDue';
import { collapsedTitle, TODOIST_LIMITS, type TodoistGroup, type TodoistTask } from './todoistModel';

const LABEL = /(^|\s)@([\p{L}\p{Nd}_-]+)/gu;
const INBOX_NAMES = ['inbox', 'входящие'];

/** The project name a file name gives: its last segment without ".csv" and a trailing "[123]". */
export function projectNameFromFile(fileName: string): string {
  const segment = fileName.split(/[/\\]/u).pop() ?? '';
  const name = segment
    .replace(/\.csv$/iu, '')
    .replace(/\s*\[\d+\]\s*$/u, '')
    .trim();
  return name || 'Todoist';
}

const CSV_PRIORITIES: Record<string, TodoistTask['priority']> = { '1': 'urgent', '2': 'high', '3': 'normal' };

type CsvRecord = (column: string) => string;

/** A task of a "task" row: labels taken out of the text as tags, the due read, the description first. */
export function csvTaskFromRow(cell: CsvRecord, now: Date): TodoistTask {
  const tags: string[] = [];
  const text = cell('CONTENT').replace(LABEL, (_match, before: string, label: string) => {
    tags.push(label);
    return before;
  });
  const due = parseCsvDue(cell('DATE'), cell('TIMEZONE').trim(), now);
  const description = cell('DESCRIPTION').trim();
  const priority = CSV_PRIORITIES[cell('PRIORITY').trim()];
  return {
    title: collapsedTitle(text),
    notes: [
      ...(description === '' ? [] : [description]),
      ...(due.unrecognised === undefined ? [] : [`Todoist: ${due.unrecognised}`]),
    ],
    tags,
    children: [],
    ...(priority ? { priority } : {}),
    ...(due.scheduledFor ? { scheduledFor: due.scheduledFor } : {}),
    ...(due.remindAt ? { remindAt: due.remindAt } : {}),
    ...(due.recurrence ? { recurrence: due.recurrence } : {}),
  };
}

/** The nesting level of a task row: 1 at the top, never deeper than the allowed depth. */
function levelOf(indent: string, depth: number): number {
  const level = Number.parseInt(indent.trim(), 10);
  return Math.min(Number.isFinite(level) && level > 0 ? level : 1, depth);
}

/** The group of one CSV file, named by its file name. */
export function parseTodoistCsv(
  fileName: string,
  text: string,
  now: Date = new Date(),
  depth: number = TODOIST_LIMITS.depth,
): TodoistGroup {
  const name = projectNameFromFile(fileName);
  const group: TodoistGroup = {
    name,
    inbox: INBOX_NAMES.includes(name.toLowerCase()),
    tasks: [],
    sections: [],
  };
  const [header, ...rows] = parseCsvRows(text);
  if (header === undefined) return group;
  const columns = new Map(header.map((title, index) => [title.trim().toUpperCase(), index] as const));

  let list = group.tasks;
  let ancestors: TodoistTask[] = [];
  let last: TodoistTask | null = null;
  for (const row of rows) {
    const cell: CsvRecord = (column) => {
      const index = columns.get(column);
      return index === undefined ? '' : (row[index] ?? '');
    };
    const kind = cell('TYPE').trim().toLowerCase();
    if (kind === 'section') {
      const section = { name: cell('CONTENT').trim() || '—', tasks: [] };
      group.sections.push(section);
      list = section.tasks;
      ancestors = [];
      last = null;
    } else if (kind === 'task') {
      const task = csvTaskFromRow(cell, now);
      const level = levelOf(cell('INDENT'), depth);
      ancestors = ancestors.slice(0, level - 1);
      const parent = ancestors.length === level - 1 ? ancestors.at(-1) : undefined;
      (parent ? parent.children : list).push(task);
      ancestors.push(task);
      last = task;
    } else if (kind === 'note' && last !== null) {
      const note = cell('CONTENT').trim();
      if (note !== '') last.notes.push(note);
    }
  }
  return group;
}
