/**
 * Patched stores against the model of a full reload: random sequences of
 * writes on two engines that meet through a sync server, and after every
 * step the stores of the first engine must hold exactly what stores made
 * afresh over the same database read.
 */

import fc from 'fast-check';
import { createPinia, type Pinia, setActivePinia } from 'pinia';
import { describe, expect, it, vi } from 'vitest';
import { setEngine } from '../engine/engine';
import type { Item } from '../model/records';
import { changeProjectWorkflow, removeProject, updateProject } from '../ops/containers';
import { completeItem, createItem, removeItem, uncompleteItem, updateItem } from '../ops/items';
import { restoreDeleted } from '../ops/recovery';
import { SyncEngine } from '../sync/syncEngine';
import { createFakeClock } from '../testing/fakeClock';
import { createFakeSyncServer } from '../testing/fakeSyncServer';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import { makeArea, makeItem, makeProject } from '../testing/fixtures/rows';
import { useAreasStore } from './areas';
import { useItemsStore } from './items';
import { useProjectsStore } from './projects';

const testEngine = useTestEngines();

const ITEM_IDS = ['i0', 'i1', 'i2', 'i3', 'i4', 'i5', 'new-0', 'new-1', 'new-2'];
const PROJECT_IDS = ['p0', 'p1', 'p2'];
const AREA_IDS = ['a0', 'a1'];
const DAYS = ['2025-03-08', '2025-03-10', '2025-03-11', null];
const DUES = ['2025-03-10T09:00:00.000Z', '2025-03-10T13:00:00.000Z', '2025-03-12T08:00:00.000Z', undefined];
const ORDERS = ['a', 'c', 'e', 'V'];

const itemId = fc.constantFrom(...ITEM_IDS);
const projectId = fc.constantFrom(...PROJECT_IDS);
const side = fc.constantFrom<'local' | 'remote'>('local', 'local', 'remote');

const itemPatch = fc.record(
  {
    title: fc.constantFrom('x', 'y', 'z'),
    order: fc.constantFrom(...ORDERS),
    scheduledFor: fc.constantFrom(...DAYS),
    dueAt: fc.constantFrom(...DUES),
    someday: fc.boolean(),
    evening: fc.boolean(),
    projectId: fc.constantFrom(...PROJECT_IDS, null),
    areaId: fc.constantFrom(...AREA_IDS, null),
    parentId: fc.constantFrom('i0', 'i1', 'new-0', 'new-1', null),
  },
  { requiredKeys: [] },
);

type Step =
  | { op: 'create'; side: 'local' | 'remote'; id: string; patch: Partial<Item> }
  | { op: 'update'; side: 'local' | 'remote'; id: string; patch: Partial<Item> }
  | { op: 'complete' | 'uncomplete' | 'remove' | 'restore'; side: 'local' | 'remote'; id: string }
  | { op: 'removeProject' | 'restoreProject' | 'park' | 'workflow'; side: 'local' | 'remote'; id: string }
  | { op: 'undo' | 'redo' | 'sync' | 'tick'; side?: undefined };

const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({
    op: fc.constant('create' as const),
    side,
    id: fc.constantFrom('new-0', 'new-1', 'new-2'),
    patch: itemPatch,
  }),
  fc.record({ op: fc.constant('update' as const), side, id: itemId, patch: itemPatch }),
  fc.record({
    op: fc.constantFrom('complete' as const, 'uncomplete' as const, 'remove' as const, 'restore' as const),
    side,
    id: itemId,
  }),
  fc.record({
    op: fc.constantFrom(
      'removeProject' as const,
      'restoreProject' as const,
      'park' as const,
      'workflow' as const,
    ),
    side,
    id: projectId,
  }),
  fc.record({ op: fc.constantFrom('undo' as const, 'redo' as const, 'sync' as const, 'tick' as const) }),
);

interface World {
  local: TestEngine;
  remote: TestEngine;
  syncLocal: SyncEngine;
  syncRemote: SyncEngine;
  clock: ReturnType<typeof createFakeClock>;
  stores: ReturnType<typeof openStores>;
}

function openStores(pinia: Pinia) {
  setActivePinia(pinia);
  return { items: useItemsStore(), projects: useProjectsStore(), areas: useAreasStore() };
}

type Stores = ReturnType<typeof openStores>;

const idsOf = (rows: readonly { id: string }[]): string[] => rows.map((row) => row.id);

function sortedEntries<V>(map: ReadonlyMap<string, V>, value: (v: V) => unknown = (v) => v): unknown[] {
  return [...map.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([k, v]) => [k, value(v)]);
}

/** Everything the screens can read from the three stores. Maps are compared by content, not key order. */
function snapshot({ items, projects, areas }: Stores) {
  return {
    items: items.items,
    lists: {
      today: idsOf(items.today),
      evening: idsOf(items.evening),
      overdue: idsOf(items.overdue),
      inbox: idsOf(items.inbox),
      anytime: idsOf(items.anytime),
      someday: idsOf(items.someday),
      logbook: idsOf(items.logbook),
    },
    byProject: [...PROJECT_IDS, 'gone'].map((id) => idsOf(items.byProject(id))),
    byParent: sortedEntries(items.byParent, idsOf),
    openSiblings: items.items.map((item) => idsOf(items.openSiblingsOf(item))),
    byId: sortedEntries(items.byId),
    topLevel: items.items.filter((item) => items.isTopLevel(item)).map((item) => item.id),
    openByProject: sortedEntries(items.openByProject),
    openByArea: sortedEntries(items.openByArea),
    progressByProject: sortedEntries(items.progressByProject),
    now: items.now.getTime(),
    projects: projects.projects,
    parked: idsOf(projects.parked),
    loose: idsOf(projects.loose),
    byArea: [...AREA_IDS, null].map((id) => idsOf(projects.byArea(id))),
    areas: areas.areas,
  };
}

/**
 * What stores made afresh over the same database hold after their first
 * reload, their time set to `now` (the time the patched stores last read).
 */
async function freshSnapshot(now: Date): Promise<ReturnType<typeof snapshot>> {
  const pinia = createPinia();
  try {
    const fresh = openStores(pinia);
    await Promise.all([fresh.projects.reload(), fresh.areas.reload()]);
    await fresh.items.reload();
    fresh.items.now = now;
    return snapshot(fresh);
  } finally {
    pinia._e.stop();
  }
}

async function makeWorld(): Promise<World> {
  const clock = createFakeClock('2025-03-10T10:00:00.000Z');
  const local = testEngine({ clock });
  const remote = testEngine({ clock });
  const server = createFakeSyncServer({ pageSize: 4 });
  for (const id of AREA_IDS) server.insert('areas', id, makeArea(id, { order: id }));
  PROJECT_IDS.forEach((id, index) =>
    server.insert('projects', id, makeProject(id, { areaId: AREA_IDS[index % 2] ?? null, order: id })),
  );
  ITEM_IDS.slice(0, 6).forEach((id, index) =>
    server.insert(
      'items',
      id,
      makeItem(id, {
        order: ORDERS[index % ORDERS.length] ?? 'V',
        projectId: index % 3 === 0 ? 'p0' : null,
        parentId: index === 2 ? 'i0' : null,
        scheduledFor: DAYS[index % DAYS.length] ?? null,
        dueAt: DUES[(index + 1) % DUES.length],
      }),
    ),
  );
  const syncOf = (engine: TestEngine) =>
    new SyncEngine(engine.ctx, server.transport(), {
      notify: (notice) => engine.bus.notifyChange(notice),
      chunkSize: 3,
    });
  const syncLocal = syncOf(local);
  const syncRemote = syncOf(remote);
  await syncRemote.sync();
  setEngine(local);
  const stores = openStores(createPinia());
  await syncLocal.sync();
  await Promise.all([stores.projects.reload(), stores.areas.reload(), stores.items.reload()]);
  return { local, remote, syncLocal, syncRemote, clock, stores };
}

/** The steps that belong to no engine in particular. */
async function runShared(world: World, op: 'undo' | 'redo' | 'sync' | 'tick'): Promise<void> {
  if (op === 'undo') return world.local.bus.undo();
  if (op === 'redo') return world.local.bus.redo();
  if (op === 'tick') {
    world.clock.advance(3 * 3_600_000);
    world.stores.items.refreshTime();
    return;
  }
  await world.syncRemote.sync();
  await world.syncLocal.sync();
}

async function run(world: World, next: Step): Promise<void> {
  if (next.side === undefined) return runShared(world, next.op);
  const engine = next.side === 'local' ? world.local : world.remote;
  world.clock.advance(20 * 60_000);
  switch (next.op) {
    case 'create':
      await createItem(engine, { title: next.id, id: next.id, ...next.patch });
      return;
    case 'update':
      await updateItem(engine, next.id, next.patch);
      return;
    case 'complete':
      await completeItem(engine, next.id);
      return;
    case 'uncomplete':
      await uncompleteItem(engine, next.id);
      return;
    case 'remove':
      await removeItem(engine, next.id);
      return;
    case 'restore':
      await restoreDeleted(engine, 'items', next.id);
      return;
    case 'removeProject':
      await removeProject(engine, next.id);
      return;
    case 'restoreProject':
      await restoreDeleted(engine, 'projects', next.id);
      return;
    case 'park': {
      const stored = await engine.ctx.projects.get(next.id);
      await updateProject(engine, next.id, { someday: stored?.someday !== true });
      return;
    }
    case 'workflow': {
      const stored = await engine.ctx.projects.get(next.id);
      const linear = stored?.workflowId === 'linear';
      await changeProjectWorkflow(
        engine,
        next.id,
        linear ? 'simple' : 'linear',
        linear ? {} : { todo: 'backlog' },
      );
      return;
    }
  }
}

describe('patched stores', () => {
  it('always hold what a full reload of the same database gives', async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(step, { minLength: 1, maxLength: 14 }), async (steps) => {
        const world = await makeWorld();
        for (const next of steps) {
          // Operations on rows that do not exist, or that cannot be restored, fail as they would for a user.
          await run(world, next).catch(() => undefined);
          await vi.waitFor(
            async () => {
              const expected = await freshSnapshot(world.stores.items.now);
              expect(snapshot(world.stores)).toEqual(expected);
            },
            { timeout: 2_000 },
          );
        }
      }),
      { numRuns: 60 },
    );
  }, 240_000);
});
