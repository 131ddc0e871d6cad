/**
 * A convergence run over a cluster of the service: three devices of one account, each on the
 * client's own sync engine and operations, make random changes on a seeded schedule while one of
 * them at a time is cut off from the balancer and one instance is killed. Once healed, every
 * device, a freshly pulled one and the service's feed hold the same rows, and every change the
 * service acknowledged is still there (or overwritten by a later one).
 *
 * QUOMA_CONVERGENCE_SEED picks another schedule; the seed is printed at the start.
 */
import {
  BUILD_ID,
  SYNCED_TABLES,
  SyncEngine,
  createHeading,
  createItem,
  createProject,
  removeItem,
  updateItem,
  type AppEngine,
  type SyncChange,
  type SyncTransport,
} from '@core';
import { createFakeClock, useTestEngines, type TestEngine } from '@core/testing';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { TestSession } from './testing/localService';
import { startServiceCluster, type ClusterInstance, type ServiceCluster } from './testing/serviceCluster';
import { HttpSyncTransport } from './transport/httpSyncTransport';

const SEED = Number(process.env.QUOMA_CONVERGENCE_SEED ?? 20261217);
const STEPS = 700;
/** The random changes stop here even when the schedule is not through (a loaded machine). */
const WORK_DEADLINE_MS = 30_000;
const QUIET_DEADLINE_MS = 90_000;

let cluster: ServiceCluster | null = null;
beforeAll(async () => {
  cluster = await startServiceCluster(3);
}, 120_000);
afterAll(async () => {
  await cluster?.stop();
}, 30_000);
const makeEngine = useTestEngines();

/** mulberry32: a small seeded generator, the same schedule on every machine. */
function seededRandom(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
  };
  return {
    next,
    below: (count: number) => Math.floor(next() * count),
    pick<T>(list: readonly T[]): T | undefined {
      return list.length === 0 ? undefined : list[Math.floor(next() * list.length)];
    },
  };
}

interface Device {
  name: string;
  engine: TestEngine;
  sync: SyncEngine;
  /** Steps of the schedule the device stays cut off for; 0 when it reaches the balancer. */
  cutOffFor: number;
  /** While cut off: requests still reach the service and only the answers are lost. */
  losesAnswers: boolean;
  running: Promise<void> | null;
  failures: number;
  /** Every change a push of this device had answered. */
  acknowledged: SyncChange[];
}

const cutOff = () => new TypeError('fetch failed: the device is cut off');

/**
 * The device's own requests: its session's tokens, pinned to one instance; while cut off, refused
 * or sent with their answers lost.
 */
function deviceFetch(session: TestSession, instance: ClusterInstance, device: () => Device) {
  return async (input: RequestInfo | URL, init?: RequestInit) => {
    const cutOffBefore = device().cutOffFor > 0;
    if (cutOffBefore && !device().losesAnswers) throw cutOff();
    const headers = new Headers(init?.headers);
    headers.set('Authorization', 'QuomaSession ' + session.token);
    headers.set('Cookie', `quoma_instance=${instance.name}`);
    if (init?.method !== undefined && init.method !== 'GET') headers.set('x-csrf-token', session.csrfToken);
    const response = await fetch(input, { ...init, headers, credentials: 'omit' });
    if (cutOffBefore || device().cutOffFor > 0) {
      await response.body?.cancel();
      throw cutOff();
    }
    return response;
  };
}

async function newDevice(running: ServiceCluster, email: string, name: string, instance: ClusterInstance) {
  const session = await running.control<TestSession>('POST', '/__test/sessions', { email });
  const engine = makeEngine({ clock: createFakeClock(Date.now()) });
  const acknowledged: SyncChange[] = [];
  const http = new HttpSyncTransport({
    baseUrl: running.url,
    fetch: deviceFetch(session, instance, () => device),
    getCsrfToken: () => session.csrfToken,
    scopeId: session.workspaceId,
    clientBuild: BUILD_ID,
  });
  const transport: SyncTransport = {
    async push(request) {
      const result = await http.push(request);
      acknowledged.push(...request.changes);
      return result;
    },
    pull: (since, epoch) => http.pull(since, epoch),
  };
  const device: Device = {
    name,
    engine,
    sync: new SyncEngine(engine.ctx, transport),
    cutOffFor: 0,
    losesAnswers: false,
    running: null,
    failures: 0,
    acknowledged,
  };
  return { device, workspaceId: session.workspaceId };
}

/** Starts a sync in the background unless one runs; a failed one (cut off, killed instance) is counted. */
function syncInBackground(device: Device): void {
  if (device.running !== null) return;
  device.running = device.sync
    .sync()
    .then(
      () => undefined,
      () => void (device.failures += 1),
    )
    .finally(() => {
      device.running = null;
    });
}

type Rows = Record<string, Array<Record<string, unknown>>>;

async function rowsOf(engine: AppEngine): Promise<Rows> {
  const rows: Rows = {};
  for (const table of SYNCED_TABLES) {
    const stored = await engine.ctx.db.table<Record<string, unknown>, string>(table).toArray();
    rows[table] = stored.sort((a, b) => String(a.id).localeCompare(String(b.id)));
  }
  return rows;
}

const live = <T extends { deletedAt?: string | null }>(rows: T[]) => rows.filter((row) => !row.deletedAt);

/** One random step of a device's user: create, edit, move, delete or undo. */
async function userStep(device: Device, random: ReturnType<typeof seededRandom>, step: number) {
  const { engine } = device;
  // The device's clock follows the wall clock: a real device stamps its writes with its own time.
  engine.clock.advance(Math.max(0, Date.now() - engine.clock.now().getTime()));
  const projects = live(await engine.ctx.db.projects.toArray());
  const items = live(await engine.ctx.db.items.toArray());
  const headingsOf = async (projectId: string) =>
    live(await engine.ctx.db.headings.where('projectId').equals(projectId).toArray());
  const label = `${device.name}-${step}`;
  const roll = random.below(100);
  const item = random.pick(items);
  if (roll < 8 || (roll < 20 && projects.length < 2)) {
    await createProject(engine, { name: `Project ${label}` });
  } else if (roll < 16) {
    const project = random.pick(projects);
    if (project) await createHeading(engine, { projectId: project.id, title: `Heading ${label}` });
  } else if (roll < 40 || item === undefined) {
    const project = random.next() < 0.7 ? random.pick(projects) : undefined;
    const heading = project ? random.pick(await headingsOf(project.id)) : undefined;
    await createItem(engine, {
      title: `Item ${label}`,
      ...(project ? { projectId: project.id, headingId: heading?.id ?? null } : { inbox: true }),
    });
  } else if (roll < 60) {
    await updateItem(
      engine,
      item.id,
      random.next() < 0.5 ? { title: `Title ${label}` } : { notes: `Notes ${label}` },
    );
  } else if (roll < 75) {
    const project = random.pick(projects);
    if (project) {
      const heading = random.pick(await headingsOf(project.id));
      await updateItem(engine, item.id, {
        projectId: project.id,
        headingId: heading?.id ?? null,
        inbox: false,
      });
    }
  } else if (roll < 85) {
    await removeItem(engine, item.id);
  } else {
    await engine.bus.undo();
  }
}

it('three devices converge through partitions and a killed instance, losing no acknowledged change', async () => {
  const running = cluster;
  if (running === null) throw new Error('the service cluster is not running');
  expect(running.instances).toHaveLength(3);
  console.log(`convergence run: seed ${SEED} (set QUOMA_CONVERGENCE_SEED to replay another)`);
  const random = seededRandom(SEED);
  const email = `converge.${Date.now()}@example.test`;
  await running.control('POST', '/__test/users', { email });
  const devices: Device[] = [];
  let workspaceId = '';
  for (const [index, instance] of running.instances.entries()) {
    const made = await newDevice(running, email, `d${index + 1}`, instance);
    devices.push(made.device);
    workspaceId = made.workspaceId;
  }

  const killAt = Math.floor(STEPS / 3) + random.below(Math.floor(STEPS / 3));
  const victim = running.instances[random.below(running.instances.length)]!;
  const started = Date.now();
  let steps = 0;
  let killedAt: number | null = null;
  let cutOffs = 0;
  for (; steps < STEPS && Date.now() - started < WORK_DEADLINE_MS; steps += 1) {
    const device = devices[random.below(devices.length)]!;
    for (const each of devices) if (each.cutOffFor > 0) each.cutOffFor -= 1;
    // On a slow machine the deadline may come first: the kill then comes halfway to it.
    if (killedAt === null && (steps === killAt || Date.now() - started > WORK_DEADLINE_MS / 2)) {
      running.kill(victim);
      killedAt = steps;
    }
    const roll = random.below(100);
    if (roll < 5 && devices.every((each) => each.cutOffFor === 0)) {
      device.cutOffFor = 10 + random.below(30);
      device.losesAnswers = random.next() < 0.5;
      cutOffs += 1;
    } else if (roll < 30) syncInBackground(device);
    else await userStep(device, random, steps);
    // The schedule's own pacing: users and syncs interleave rather than run in one burst.
    await new Promise((resolve) => setTimeout(resolve, 5 + random.below(40)));
  }
  console.log(
    `convergence run: ${steps} steps in ${Date.now() - started} ms, ${victim.name} killed at step ${killedAt}, ${cutOffs} cut-offs, ` +
      `failed syncs ${devices.map((d) => `${d.name} ${d.failures}`).join(', ')}`,
  );
  expect(killedAt).not.toBeNull();
  expect(cutOffs).toBeGreaterThan(0);

  // Heal, then sync round after round until a whole round moves nothing.
  for (const device of devices) device.cutOffFor = 0;
  await Promise.all(devices.map((device) => device.running));
  const quietBy = Date.now() + QUIET_DEADLINE_MS;
  let quiet = false;
  let lastFailure: unknown = null;
  while (!quiet) {
    if (Date.now() > quietBy) {
      throw new Error(`the devices did not settle within ${QUIET_DEADLINE_MS} ms`, { cause: lastFailure });
    }
    quiet = true;
    for (const device of devices) {
      const result = await device.sync.sync().catch((error: unknown) => {
        lastFailure = error;
        return null;
      });
      if (result === null || result.pushed > 0 || result.pulled > 0) quiet = false;
    }
  }

  const expected = await rowsOf(devices[0]!.engine);
  for (const device of devices.slice(1)) expect(await rowsOf(device.engine), device.name).toEqual(expected);
  expect(live(expected.items ?? []).length).toBeGreaterThan(0);

  const fresh = await newDevice(
    running,
    email,
    'fresh',
    running.instances.find((i) => i !== victim)!,
  );
  await fresh.device.sync.sync();
  expect(await rowsOf(fresh.device.engine)).toEqual(expected);

  const feed = await running.control<{
    rows: Array<{ table: string; id: string; data: Record<string, unknown> }>;
  }>('GET', '/__test/feed', { workspaceId });
  const feedIds = (table: string) =>
    feed.rows
      .filter((row) => row.table === table)
      .map((row) => row.id)
      .sort();
  for (const table of SYNCED_TABLES) {
    expect(feedIds(table), table).toEqual((expected[table] ?? []).map((row) => String(row.id)).sort());
  }

  // Each acknowledged change holds in the end: every member it wrote has that value, or a later
  // write of that member replaced it, or one of the same instant won the tie.
  const byKey = new Map(feed.rows.map((row) => [`${row.table}/${row.id}`, row.data]));
  const acknowledged = devices.flatMap((device) =>
    device.acknowledged.map((change) => ({ device: device.name, change })),
  );
  const writtenAt = new Map<string, unknown[]>();
  const writes = acknowledged.flatMap(({ device, change }) => {
    const pushed = change.data as Record<string, unknown>;
    const times = (pushed._fieldTimes ?? {}) as Record<string, string>;
    return Object.entries(times).map(([field, time]) => {
      const key = `${change.table}/${change.id}`;
      const instant = `${key}.${field}@${time}`;
      writtenAt.set(instant, [...(writtenAt.get(instant) ?? []), pushed[field]]);
      return { device, key, field, time, value: pushed[field], instant };
    });
  });
  for (const write of writes) {
    const final = byKey.get(write.key);
    const where = `${write.key}.${write.field} acknowledged to ${write.device}`;
    expect(final, where).toBeDefined();
    const finalTime = ((final?._fieldTimes ?? {}) as Record<string, string>)[write.field] ?? '';
    expect(finalTime >= write.time, `${where}: not replaced by a later write`).toBe(true);
    if (finalTime === write.time)
      expect(writtenAt.get(write.instant), where).toContainEqual(final?.[write.field]);
  }
  expect(writes.length).toBeGreaterThan(0);
}, 180_000);
