import { describe, expect, it } from 'vitest';
import { useItemsStore, useProjectsStore } from '@core';
import { makeItem, makeProject, useStoreEngines } from '@core/testing';
import { countSections, useSidebarNav } from './useSidebarNav';

const storeEngine = useStoreEngines();

// The engine clock reads 2025-01-01 10:00 UTC (11:00 in Berlin).
const FIXTURE = [
  makeItem('inbox-plain'),
  makeItem('inbox-dated', { scheduledFor: '2025-01-01' }),
  makeItem('inbox-done', { completedAt: '2025-01-01T08:00:00.000Z' }),
  makeItem('sub', { parentId: 'inbox-plain', inbox: false, projectId: 'p1', scheduledFor: '2024-12-30' }),
  makeItem('evening', { projectId: 'p1', scheduledFor: '2025-01-01', evening: true }),
  makeItem('overdue', { projectId: 'p1', startAt: '2024-12-20' }),
  makeItem('deadline-only', { areaId: 'a1', dueAt: '2025-01-01T20:00:00.000Z' }),
  makeItem('deadline-later', { areaId: 'a1', dueAt: '2025-01-05T20:00:00.000Z' }),
  makeItem('someday-dated', { someday: true, scheduledFor: '2025-01-01' }),
  makeItem('someday-inbox', { someday: true }),
  makeItem('parked', { projectId: 'parked', scheduledFor: '2025-01-01' }),
  makeItem('tomorrow', { projectId: 'p1', scheduledFor: '2025-01-02' }),
  makeItem('done-today', {
    projectId: 'p1',
    scheduledFor: '2025-01-01',
    completedAt: '2025-01-01T09:00:00.000Z',
  }),
];

async function seeded() {
  const engine = storeEngine();
  await engine.ctx.projects.putMany([makeProject('p1'), makeProject('parked', { someday: true })]);
  await engine.ctx.items.putMany(FIXTURE);
  const projects = useProjectsStore();
  const items = useItemsStore();
  await projects.reload();
  await items.reload();
  return { engine, items };
}

describe('useSidebarNav counts', () => {
  it('equal the lengths of the store’s Today and Inbox lists', async () => {
    const { items } = await seeded();
    const { counts } = useSidebarNav();
    expect(items.today.length).toBeGreaterThan(0);
    expect(items.inbox.length).toBeGreaterThan(0);
    expect(counts.value).toEqual({ today: items.today.length, inbox: items.inbox.length });
    expect(counts.value).toEqual({ today: 6, inbox: 1 });
  });

  it('move at midnight once the store’s time is renewed', async () => {
    const { engine, items } = await seeded();
    const { counts } = useSidebarNav();
    const before = counts.value.today;
    engine.clock.set('2025-01-01T23:30:00.000Z');
    expect(counts.value.today).toBe(before);
    items.refreshTime();
    expect(counts.value).toEqual({ today: items.today.length, inbox: items.inbox.length });
    expect(counts.value.today).toBe(before + 1);
  });

  it('count without the store as a pure pass', () => {
    expect(countSections(FIXTURE, new Date('2025-01-01T10:00:00.000Z'))).toEqual({ today: 6, inbox: 1 });
  });
});
