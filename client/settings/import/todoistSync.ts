/**
 * The token road: one full read of a Todoist account through its sync API, and that answer
 * mapped into groups. The token travels in this one request only, to Todoist's API origin: no
 * session header, no account credentials, no redirect followed, nothing logged.
 */
import { parseApiDue, type ApiDue } from './todoistDue';
import {
  checkTaskCount,
  collapsedTitle,
  inboxFirst,
  TODOIST_LIMITS,
  TodoistImportError,
  TodoistLimitError,
  type TodoistGroup,
  type TodoistLimits,
  type TodoistTask,
} from './todoistModel';

/** Todoist's API origin; only this origin ever receives a token. */
export const TODOIST_API_ORIGIN = 'https://api.todoist.com';
const SYNC_PATH = '/api/v1/sync';
const RESOURCE_TYPES = ['projects', 'sections', 'items', 'notes'];

export type PlainFetch = (input: string, init: RequestInit) => Promise<Response>;

export interface SyncRequestOptions {
  /** The page's plain fetch, never the session-aware one. */
  fetch?: PlainFetch;
  origin?: string;
}

/** Todoist's sync answer for a full read of the account, or a `TodoistImportError`. */
export async function fetchTodoistSync(token: string, options: SyncRequestOptions = {}): Promise<unknown> {
  const send = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const body = new URLSearchParams();
  body.append('sync_token', '*');
  body.append('resource_types', JSON.stringify(RESOURCE_TYPES));
  let response: Response;
  try {
    response = await send(`${options.origin ?? TODOIST_API_ORIGIN}${SYNC_PATH}`, {
      method: 'POST',
      headers: {
        authorization: `Bearer ${token.trim()}`,
        'content-type': 'application/x-www-form-urlencoded',
      },
      body: body.toString(),
      credentials: 'omit',
      cache: 'no-store',
      redirect: 'error',
      referrerPolicy: 'no-referrer',
    });
  } catch {
    throw new TodoistImportError('network');
  }
  if (response.status === 401 || response.status === 403) throw new TodoistImportError('token');
  if (!response.ok) throw new TodoistImportError('todoist');
  try {
    return JSON.parse(await response.text()) as unknown;
  } catch {
    throw new TodoistImportError('todoist');
  }
}

type Row = Record<string, unknown>;

function isRow(value: unknown): value is Row {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A list of the answer; missing counts as empty, anything else than a list of objects fails. */
function listOf(answer: Row, name: string): Row[] {
  const list = answer[name];
  if (list === undefined || list === null) return [];
  if (!Array.isArray(list) || !list.every(isRow)) throw new TodoistImportError('todoist');
  return list;
}

/** An id as Todoist writes it (a text, or a number in older answers); nothing when absent. */
function idOf(value: unknown): string | undefined {
  if (typeof value === 'string' && value !== '') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

function requiredId(row: Row): string {
  const id = idOf(row.id);
  if (id === undefined) throw new TodoistImportError('todoist');
  return id;
}

function requiredText(row: Row, field: string): string {
  const value = row[field];
  if (typeof value !== 'string') throw new TodoistImportError('todoist');
  return value;
}

const isOn = (value: unknown) => value === true || value === 1;
const orderOf = (row: Row, field: string) => (typeof row[field] === 'number' ? (row[field] as number) : 0);
const byOrder = (field: string) => (a: Row, b: Row) => orderOf(a, field) - orderOf(b, field);

const API_PRIORITIES: Record<number, TodoistTask['priority']> = { 4: 'urgent', 3: 'high', 2: 'normal' };

function apiTaskFromItem(item: Row, comments: readonly string[], now: Date): TodoistTask {
  const content = requiredText(item, 'content');
  const description = typeof item.description === 'string' ? item.description.trim() : '';
  const due = isRow(item.due) ? parseApiDue(item.due as ApiDue, now) : {};
  const labels = Array.isArray(item.labels) ? item.labels : [];
  const priority = API_PRIORITIES[typeof item.priority === 'number' ? item.priority : 1];
  return {
    title: collapsedTitle(content),
    notes: [
      ...(description === '' ? [] : [description]),
      ...comments,
      ...(due.unrecognised === undefined ? [] : [`Todoist: ${due.unrecognised}`]),
    ],
    tags: labels.filter((label): label is string => typeof label === 'string' && label !== ''),
    children: [],
    ...(priority ? { priority } : {}),
    ...(due.scheduledFor ? { scheduledFor: due.scheduledFor } : {}),
    ...(due.remindAt ? { remindAt: due.remindAt } : {}),
    ...(due.recurrence ? { recurrence: due.recurrence } : {}),
  };
}

/**
 * Parent links (child id to parent id) made into a forest: a link that would close a cycle is
 * cut, and a child deeper than `depth` levels hangs under its ancestor at the deepest allowed level.
 * Walks chains iteratively, so no depth of nesting can overflow the stack.
 */
export function treeLinks(links: ReadonlyMap<string, string>, depth: number): Map<string, string> {
  const parents = new Map(links);
  // Each chain is walked once: a walk that meets its own path cuts the link that closed it, and
  // stops where an earlier walk finished.
  const finished = new Set<string>();
  for (const start of links.keys()) {
    const path = new Set<string>();
    let at = start;
    while (!finished.has(at)) {
      path.add(at);
      const next = parents.get(at);
      if (next === undefined) break;
      if (path.has(next)) {
        parents.delete(at);
        break;
      }
      at = next;
    }
    for (const visited of path) finished.add(visited);
  }
  const levels = new Map<string, number>();
  const levelOf = (id: string): number => {
    const chain: string[] = [];
    let at: string | undefined = id;
    while (at !== undefined && !levels.has(at)) {
      chain.push(at);
      at = parents.get(at);
    }
    let level = at === undefined ? 0 : (levels.get(at) as number);
    for (const link of chain.reverse()) levels.set(link, (level += 1));
    return levels.get(id) as number;
  };
  // Levels count from 1 at the top. Top-down, each child sees its parent already placed: a child
  // of a parent at the deepest allowed level moves up to that parent's own parent.
  const placed = new Map<string, number>();
  for (const id of [...parents.keys()].sort((a, b) => levelOf(a) - levelOf(b))) {
    const parent = parents.get(id) as string;
    const parentLevel = placed.get(parent) ?? 1;
    const grandparent = parents.get(parent);
    if (parentLevel < depth) placed.set(id, parentLevel + 1);
    else if (grandparent === undefined) {
      parents.delete(id);
      placed.set(id, 1);
    } else {
      parents.set(id, grandparent);
      placed.set(id, depth);
    }
  }
  return parents;
}

/** The parent links of rows whose `parent_id` names another taken row. */
function parentIds(rows: readonly Row[], taken: ReadonlySet<string>): Map<string, string> {
  const links = new Map<string, string>();
  for (const row of rows) {
    const parent = idOf(row.parent_id);
    if (parent !== undefined && taken.has(parent)) links.set(requiredId(row), parent);
  }
  return links;
}

/** The groups of the account's active projects, sections and tasks, the Inbox first. */
export function mapTodoistSync(
  answer: unknown,
  now: Date = new Date(),
  limits: TodoistLimits = TODOIST_LIMITS,
): TodoistGroup[] {
  if (!isRow(answer)) throw new TodoistImportError('todoist');
  const projects = listOf(answer, 'projects').filter((p) => !isOn(p.is_deleted) && !isOn(p.is_archived));
  const projectIds = new Set(projects.map(requiredId));
  const sections = listOf(answer, 'sections').filter(
    (s) => !isOn(s.is_deleted) && !isOn(s.is_archived) && projectIds.has(idOf(s.project_id) ?? ''),
  );
  const sectionIds = new Set(sections.map(requiredId));
  const items = listOf(answer, 'items').filter((item) => {
    const section = idOf(item.section_id);
    return (
      !isOn(item.is_deleted) &&
      !isOn(item.checked) &&
      projectIds.has(idOf(item.project_id) ?? '') &&
      (section === undefined || sectionIds.has(section))
    );
  });
  if (items.length > limits.tasks) throw new TodoistLimitError('tasks');

  const comments = new Map<string, string[]>();
  for (const note of listOf(answer, 'notes')) {
    const itemId = idOf(note.item_id);
    const content = typeof note.content === 'string' ? note.content.trim() : '';
    if (itemId === undefined || isOn(note.is_deleted) || content === '') continue;
    comments.set(itemId, [...(comments.get(itemId) ?? []), content]);
  }

  const taken = new Map(items.map((item) => [requiredId(item), item] as const));
  const tasks = new Map<string, TodoistTask>();
  for (const [id, item] of taken) tasks.set(id, apiTaskFromItem(item, comments.get(id) ?? [], now));
  const parents = treeLinks(parentIds(items, new Set(taken.keys())), limits.depth);

  const listKey = (project: string, section: string | undefined) => `${project}\u0000${section ?? ''}`;
  const lists = new Map<string, TodoistTask[]>();
  for (const item of [...items].sort(byOrder('child_order'))) {
    const id = requiredId(item);
    const task = tasks.get(id) as TodoistTask;
    const parent = parents.get(id);
    if (parent !== undefined) {
      (tasks.get(parent) as TodoistTask).children.push(task);
      continue;
    }
    const key = listKey(idOf(item.project_id) as string, idOf(item.section_id));
    lists.set(key, [...(lists.get(key) ?? []), task]);
  }

  const projectParents = treeLinks(parentIds(projects, projectIds), limits.depth);
  const parentOf = (project: Row) => projectParents.get(requiredId(project));
  const childrenOf = new Map<string | undefined, Row[]>();
  for (const project of projects) {
    const parent = parentOf(project);
    childrenOf.set(parent, [...(childrenOf.get(parent) ?? []), project]);
  }

  const groups: TodoistGroup[] = [];
  const pending: { project: Row; underInbox: boolean }[] = [...(childrenOf.get(undefined) ?? [])]
    .sort(byOrder('child_order'))
    .reverse()
    .map((project) => ({ project, underInbox: false }));
  while (pending.length > 0) {
    const { project, underInbox } = pending.pop() as { project: Row; underInbox: boolean };
    const id = requiredId(project);
    const parent = parentOf(project);
    const inbox = isOn(project.inbox_project);
    const name = typeof project.name === 'string' ? project.name.trim() : '';
    groups.push({
      name: name || 'Todoist',
      inbox,
      key: id,
      ...(parent !== undefined && !underInbox ? { parentKey: parent } : {}),
      tasks: lists.get(listKey(id, undefined)) ?? [],
      sections: sections
        .filter((section) => idOf(section.project_id) === id)
        .sort(byOrder('section_order'))
        .map((section) => ({
          name: (typeof section.name === 'string' ? section.name.trim() : '') || '—',
          tasks: lists.get(listKey(id, requiredId(section))) ?? [],
        })),
    });
    const children = [...(childrenOf.get(id) ?? [])].sort(byOrder('child_order')).reverse();
    for (const child of children) pending.push({ project: child, underInbox: underInbox || inbox });
  }

  const staying = new Set<string>();
  const kept: TodoistGroup[] = [];
  for (let i = groups.length - 1; i >= 0; i -= 1) {
    const group = groups[i] as TodoistGroup;
    if (group.tasks.length > 0 || group.sections.length > 0 || staying.has(group.key as string)) {
      kept.unshift(group);
      if (group.parentKey !== undefined) staying.add(group.parentKey);
    }
  }
  const answerGroups = inboxFirst(kept);
  checkTaskCount(answerGroups, limits.tasks);
  return answerGroups;
}
