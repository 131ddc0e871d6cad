/**
 * The groups read from Todoist written into the database: projects, sections as headings, tasks
 * with their notes, repeats and reminders. No write of an import goes on the undo stack: the
 * import leaves the undo history as it was.
 */
import {
  type AppEngine,
  createHeading,
  createItem,
  createProject,
  type NewItemInput,
  putPersonalReminder,
  type RichTextDoc,
  type RichTextNode,
  setRecurrence,
} from '@core';
import { countTodoistTasks, inboxFirst, type TodoistGroup, type TodoistTask } from './todoistModel';

export interface TodoistImportResult {
  /** The names of the projects created, in order. */
  projects: string[];
  headings: number;
  tasks: number;
}

/** Where the reminders of imported tasks go: the personal workspace's engine and the items' workspace. */
export interface ReminderTarget {
  engine: AppEngine;
  /** The workspace the items are written to; null for the personal workspace. */
  scopeId: string | null;
}

export interface ImportOptions {
  /** Null when no personal workspace is at hand: the tasks are imported without reminders. */
  reminders: ReminderTarget | null;
  /** After each task created: how many are done and how many there are. */
  onProgress?: (done: number, total: number) => void;
}

const OFF_THE_UNDO_STACK = { undoable: false } as const;

/** The notes as one document: every line of every note a paragraph, blank lines empty ones. */
export function notesToBody(notes: readonly string[]): RichTextDoc | undefined {
  if (notes.length === 0) return undefined;
  const content: RichTextNode[] = notes
    .flatMap((note) => note.split(/\r?\n/u))
    .map((line) =>
      line.trim() === ''
        ? { type: 'paragraph' }
        : { type: 'paragraph', content: [{ type: 'text', text: line }] },
    );
  return { type: 'doc', content };
}

/** What the confirmation names: projects (Inbox sections become projects), headings and tasks. */
export function importSummary(groups: readonly TodoistGroup[]): {
  projects: number;
  headings: number;
  tasks: number;
} {
  let projects = 0;
  let headings = 0;
  for (const group of groups) {
    if (group.inbox) projects += group.sections.length;
    else {
      projects += 1;
      headings += group.sections.length;
    }
  }
  return { projects, headings, tasks: countTodoistTasks(groups) };
}

interface Place {
  projectId: string | null;
  headingId?: string;
}

function itemInput(task: TodoistTask, projectId: string | null): NewItemInput {
  const body = notesToBody(task.notes);
  return {
    title: task.title,
    projectId,
    ...(task.priority ? { priority: task.priority } : {}),
    ...(task.tags.length > 0 ? { tags: [...task.tags] } : {}),
    ...(task.scheduledFor ? { scheduledFor: task.scheduledFor } : {}),
    ...(body ? { body } : {}),
  };
}

/** Creates everything the groups hold on the engine and answers what was made. */
export async function importTodoistGroups(
  engine: AppEngine,
  groups: readonly TodoistGroup[],
  options: ImportOptions,
): Promise<TodoistImportResult> {
  const result: TodoistImportResult = { projects: [], headings: 0, tasks: 0 };
  const total = countTodoistTasks(groups);
  const projectOfKey = new Map<string, string>();

  const newProject = async (name: string, parentId: string | null): Promise<string> => {
    const project = await createProject(engine, { name, parentId }, OFF_THE_UNDO_STACK);
    result.projects.push(project.name);
    return project.id;
  };

  // Depth first, each task before its children, without recursion however deep the tree.
  const createTasks = async (tasks: readonly TodoistTask[], place: Place): Promise<void> => {
    const pending: { task: TodoistTask; parentId?: string }[] = [...tasks]
      .reverse()
      .map((task) => ({ task }));
    while (pending.length > 0) {
      const { task, parentId } = pending.pop() as { task: TodoistTask; parentId?: string };
      const input = itemInput(task, place.projectId);
      if (parentId !== undefined) input.parentId = parentId;
      else if (place.headingId !== undefined) input.headingId = place.headingId;
      const item = await createItem(engine, input, OFF_THE_UNDO_STACK);
      if (task.recurrence) await setRecurrence(engine, item.id, task.recurrence, OFF_THE_UNDO_STACK);
      if (task.remindAt && options.reminders) {
        const { engine: personal, scopeId } = options.reminders;
        await putPersonalReminder(
          personal,
          { id: personal.ctx.ids.next(), itemId: item.id, scopeId, at: task.remindAt, anchor: 'absolute' },
          OFF_THE_UNDO_STACK,
        );
      }
      result.tasks += 1;
      options.onProgress?.(result.tasks, total);
      for (const child of [...task.children].reverse()) pending.push({ task: child, parentId: item.id });
    }
  };

  for (const group of inboxFirst(groups)) {
    if (group.inbox) {
      await createTasks(group.tasks, { projectId: null });
      for (const section of group.sections) {
        await createTasks(section.tasks, { projectId: await newProject(section.name, null) });
      }
      continue;
    }
    const parentId = group.parentKey === undefined ? null : (projectOfKey.get(group.parentKey) ?? null);
    const projectId = await newProject(group.name, parentId);
    if (group.key !== undefined) projectOfKey.set(group.key, projectId);
    await createTasks(group.tasks, { projectId });
    for (const section of group.sections) {
      const heading = await createHeading(engine, { projectId, title: section.name }, OFF_THE_UNDO_STACK);
      result.headings += 1;
      await createTasks(section.tasks, { projectId, headingId: heading.id });
    }
  }
  return result;
}
