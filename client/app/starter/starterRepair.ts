/**
 * The once-per-database repair of starter tasks an earlier build wrote: an untouched task gets the
 * current note, and loses a date it was given on its creation day. The meta entry marks the
 * database as repaired, also when nothing matched; a failed write leaves it unmarked.
 */
import {
  localDateKey,
  updateItem,
  type AppEngine,
  type Item,
  type Project,
  type StarterContent,
} from '@core';

export const STARTER_REPAIR_KEY = 'starter-coherence-v1';

type NoteBody = Item['body'];

function bodyOf(note: string): NoteBody {
  return { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: note }] }] };
}

const sameBody = (a: unknown, b: unknown) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
const isLive = (row: { deletedAt?: unknown }) => !row.deletedAt;

function untouched(item: Item, project: Project, taskType: string, accepted: readonly NoteBody[]): boolean {
  return (
    item.createdAt === project.createdAt &&
    item.updatedAt === item.createdAt &&
    !item.completedAt &&
    !item.deletedAt &&
    !item.parentId &&
    !item.reminders?.length &&
    !item.links?.length &&
    !item.priority &&
    !item.recurrence &&
    item.type === taskType &&
    accepted.some((body) => sameBody(item.body, body))
  );
}

export async function repairStarterTasks(
  engine: AppEngine,
  template: StarterContent,
  legacyNotes: ReadonlyMap<string, readonly string[]>,
): Promise<void> {
  const { db } = engine.ctx;
  if (await db.meta.get(STARTER_REPAIR_KEY)) return;
  const tasks = new Map(template.tasks.map((task) => [task.title, task]));
  const projects = (await db.projects.toArray()).filter(
    (project) =>
      isLive(project) && project.name === template.projectName && !project.parentId && !project.areaId,
  );
  const items = projects.length > 0 ? (await db.items.toArray()).filter(isLive) : [];
  for (const project of projects) {
    const own = items.filter((item) => item.projectId === project.id);
    const titles = new Set(own.map((item) => item.title));
    if (
      own.length !== tasks.size ||
      titles.size !== own.length ||
      ![...titles].every((title) => tasks.has(title))
    )
      continue;
    for (const item of own) {
      const task = tasks.get(item.title)!;
      const current = bodyOf(task.note ?? '');
      const accepted = [current, ...(legacyNotes.get(item.title) ?? []).map(bodyOf)];
      if (!untouched(item, project, task.type ?? 'task', accepted)) continue;
      if (item.scheduledFor && item.createdAt && item.scheduledFor !== localDateKey(item.createdAt)) continue;
      if (item.scheduledFor || !sameBody(item.body, current))
        await updateItem(engine, item.id, { scheduledFor: null, body: current });
    }
  }
  await db.meta.put({ key: STARTER_REPAIR_KEY, value: true });
}
