import { describe, expect, it, vi } from 'vitest';
import { useTestEngines } from '../testing/fixtures/engines';
import { makeArea, makeProject, richTextDoc } from '../testing/fixtures/rows';
import { seedStarterContent, seedStarterIfEmpty, type StarterContent } from './starter';

const engine = useTestEngines();

const content: StarterContent = {
  projectName: ' Welcome ',
  tasks: [
    { title: 'Read me', note: 'Start here', today: true },
    { title: 'An idea', type: 'idea' },
    { title: 'Last' },
  ],
};

describe('seedStarterContent', () => {
  it('writes the project and its tasks in order, without a command, and tells the listeners', async () => {
    // 23:30 UTC is already the next day in Berlin.
    const made = engine();
    made.clock.set('2025-05-01T23:30:00.000Z');
    const listener = vi.fn();
    made.bus.onChange(listener);
    const seeded = await seedStarterContent(made, content);
    const project = await made.ctx.projects.get(seeded.projectId);
    expect(project).toMatchObject({
      name: ' Welcome ',
      areaId: null,
      parentId: null,
      workflowId: 'simple',
      order: 'V',
    });
    const items = await Promise.all(seeded.itemIds.map((id) => made.ctx.items.get(id)));
    expect(items.map((item) => [item?.title, item?.type, item?.state, item?.projectId])).toEqual([
      ['Read me', 'task', 'todo', seeded.projectId],
      ['An idea', 'idea', 'todo', seeded.projectId],
      ['Last', 'task', 'todo', seeded.projectId],
    ]);
    expect(items[0]).toMatchObject({ body: richTextDoc('Start here'), scheduledFor: '2025-05-02' });
    expect(items[1]?.body).toBeUndefined();
    expect(items[1]?.scheduledFor).toBeUndefined();
    const orders = items.map((item) => item?.order ?? '');
    expect(orders[0]).toBe('V');
    expect([...orders].sort()).toEqual(orders);
    expect(await made.ctx.db.actions.count()).toBe(0);
    expect(await made.ctx.db.activity.count()).toBe(0);
    expect(made.bus.canUndo).toBe(false);
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe('seedStarterIfEmpty', () => {
  it('writes the starter content when the only project is deleted', async () => {
    const made = engine();
    await made.ctx.projects.put(makeProject('old', { deletedAt: '2025-01-01T00:00:00.000Z' }));
    const seeded = await seedStarterIfEmpty(made, content);
    expect(seeded?.itemIds).toHaveLength(3);
  });

  it('writes nothing when a live area exists', async () => {
    const made = engine();
    await made.ctx.areas.put(makeArea('a'));
    expect(await seedStarterIfEmpty(made, content)).toBeNull();
    expect(await made.ctx.db.projects.count()).toBe(0);
  });
});
