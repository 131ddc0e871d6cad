import { describe, expect, it } from 'vitest';
import type { AppEngine, Item } from '@core';
import { useTestEngines } from '@core/testing';
import { importSummary, importTodoistGroups, notesToBody } from './importGroups';
import type { TodoistGroup, TodoistTask } from './todoistModel';

const engines = useTestEngines();

const task = (title: string, more: Partial<TodoistTask> = {}): TodoistTask => ({
  title,
  notes: [],
  tags: [],
  children: [],
  ...more,
});

const REMIND_AT = '2030-01-02T08:00:00.000Z';

/** An account with an Inbox (tasks and a section), a project with sections and its subproject. */
function account(): TodoistGroup[] {
  return [
    {
      name: 'Work',
      inbox: false,
      key: 'w',
      tasks: [task('Loose', { priority: 'normal' })],
      sections: [
        {
          name: 'Now',
          tasks: [
            task('Plan', {
              tags: ['work', 'q1'],
              notes: ['Line one\r\nline two'],
              children: [task('Step', { children: [task('Tiny step')] })],
            }),
          ],
        },
        { name: 'Later', tasks: [] },
      ],
    },
    { name: 'Clients', inbox: false, key: 'c', parentKey: 'w', tasks: [task('Call')], sections: [] },
    {
      name: 'Inbox',
      inbox: true,
      key: 'in',
      tasks: [
        task('Buy milk', {
          scheduledFor: '2026-03-12',
          priority: 'urgent',
          remindAt: REMIND_AT,
          recurrence: { freq: 'weekly', weekdays: [1], timeZone: 'Europe/Berlin' },
        }),
      ],
      sections: [{ name: 'Errands', tasks: [task('Post office')] }],
    },
  ];
}

async function liveItems(engine: AppEngine): Promise<Item[]> {
  return (await engine.ctx.items.all()).filter((item) => !item.deletedAt);
}

describe('importTodoistGroups', () => {
  it('creates projects, headings and task trees, the Inbox first, and leaves the undo history alone', async () => {
    const engine = engines();
    const progress: [number, number][] = [];
    const result = await importTodoistGroups(engine, account(), {
      reminders: { engine, scopeId: null },
      onProgress: (done, total) => progress.push([done, total]),
    });

    expect(result).toEqual({ projects: ['Errands', 'Work', 'Clients'], headings: 2, tasks: 7 });
    expect(progress.at(-1)).toEqual([7, 7]);
    expect(progress).toHaveLength(7);
    expect(engine.bus.canUndo).toBe(false);
    expect(engine.bus.latestUndoOrder).toBe(0);

    const projects = await engine.ctx.projects.all();
    const projectId = (name: string) => projects.find((project) => project.name === name)?.id;
    expect(projects.find((project) => project.name === 'Clients')?.parentId).toBe(projectId('Work'));
    expect(projects.find((project) => project.name === 'Errands')?.parentId).toBeNull();
    const headings = await engine.ctx.headings.byProject(projectId('Work') as string);
    expect(headings.map((heading) => heading.title)).toEqual(['Now', 'Later']);

    const items = await liveItems(engine);
    const byTitle = (title: string) => items.find((item) => item.title === title) as Item;
    expect(byTitle('Buy milk')).toMatchObject({
      projectId: null,
      scheduledFor: '2026-03-12',
      priority: 'urgent',
      recurrence: { freq: 'weekly', weekdays: [1], timeZone: 'Europe/Berlin' },
    });
    expect(byTitle('Post office').projectId).toBe(projectId('Errands'));
    expect(byTitle('Post office').headingId).toBeUndefined();
    expect(byTitle('Loose')).toMatchObject({
      projectId: projectId('Work'),
      priority: 'normal',
      inbox: false,
    });
    expect(byTitle('Plan')).toMatchObject({
      projectId: projectId('Work'),
      headingId: headings[0]?.id,
      tags: ['work', 'q1'],
      body: notesToBody(['Line one', 'line two']),
    });
    // Children carry their parent and the project, but no heading.
    expect(byTitle('Step')).toMatchObject({ parentId: byTitle('Plan').id, projectId: projectId('Work') });
    expect(byTitle('Step').headingId).toBeUndefined();
    expect(byTitle('Tiny step').parentId).toBe(byTitle('Step').id);
    expect(byTitle('Call').projectId).toBe(projectId('Clients'));

    const reminders = await engine.ctx.reminders.all();
    expect(reminders).toEqual([
      expect.objectContaining({
        itemId: byTitle('Buy milk').id,
        scopeId: null,
        at: REMIND_AT,
        anchor: 'absolute',
      }),
    ]);
  });

  it('writes reminders to the personal workspace, scoped to the shared workspace the items go to', async () => {
    const shared = engines();
    const personal = engines();
    await importTodoistGroups(shared, account(), { reminders: { engine: personal, scopeId: 'w:team' } });
    const milk = (await liveItems(shared)).find((item) => item.title === 'Buy milk') as Item;
    expect(await shared.ctx.reminders.all()).toEqual([]);
    expect(await personal.ctx.reminders.all()).toEqual([
      expect.objectContaining({ itemId: milk.id, scopeId: 'w:team', anchor: 'absolute' }),
    ]);
    expect(personal.bus.canUndo).toBe(false);
  });

  it('imports the tasks without reminders when no personal workspace is at hand', async () => {
    const engine = engines();
    const result = await importTodoistGroups(engine, account(), { reminders: null });
    expect(result.tasks).toBe(7);
    expect(await engine.ctx.reminders.all()).toEqual([]);
  });

  it('fails midway and keeps what it created before', async () => {
    const engine = engines();
    const groups: TodoistGroup[] = [
      {
        name: 'P',
        inbox: false,
        tasks: [task('First'), task('Broken', { remindAt: 'not an instant' }), task('Never')],
        sections: [],
      },
    ];
    await expect(
      importTodoistGroups(engine, groups, { reminders: { engine, scopeId: null } }),
    ).rejects.toThrow('Invalid reminder');
    expect((await liveItems(engine)).map((item) => item.title).sort()).toEqual(['Broken', 'First']);
    expect((await engine.ctx.projects.all()).map((project) => project.name)).toEqual(['P']);
  });

  it('creates a deep tree depth first, each task before its children', async () => {
    let deepest = task('level 100');
    for (let level = 99; level >= 1; level -= 1) deepest = task(`level ${level}`, { children: [deepest] });
    const engine = engines();
    const result = await importTodoistGroups(
      engine,
      [{ name: 'Deep', inbox: false, tasks: [deepest], sections: [] }],
      {
        reminders: null,
      },
    );
    expect(result.tasks).toBe(100);
    const items = await liveItems(engine);
    const parentTitle = (item: Item) => items.find((other) => other.id === item.parentId)?.title;
    expect(
      items.every(
        (item) =>
          item.title === 'level 1' || parentTitle(item) === `level ${Number(item.title.slice(6)) - 1}`,
      ),
    ).toBe(true);
  });
});

describe('notesToBody', () => {
  it('makes every line of every note a paragraph, untrimmed, blank lines empty paragraphs', () => {
    expect(notesToBody(['  first\r\n\r\nthird ', 'Todoist: every other day'])).toEqual({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: '  first' }] },
        { type: 'paragraph' },
        { type: 'paragraph', content: [{ type: 'text', text: 'third ' }] },
        { type: 'paragraph', content: [{ type: 'text', text: 'Todoist: every other day' }] },
      ],
    });
  });

  it('gives no body without notes', () => {
    expect(notesToBody([])).toBeUndefined();
  });
});

describe('importSummary', () => {
  it('counts Inbox sections as projects and other sections as headings, children included', () => {
    expect(importSummary(account())).toEqual({ projects: 3, headings: 2, tasks: 7 });
  });
});
