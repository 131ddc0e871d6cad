/**
 * The shared stores: a full reload with every derived list (the path of
 * resets and restores), one edit until the stores have caught up (a patch
 * of the changed row), and a burst of commands from a bulk operation.
 */

import { createPinia, setActivePinia } from 'pinia';
import { watch, type WatchSource } from 'vue';
import {
  changeProjectWorkflow,
  setEngine,
  useAreasStore,
  useItemsStore,
  useProjectsStore,
} from '../../../../client/core/index';
import { readAllLists } from '../../../../client/core/testing/fixtures/itemLists';
import { makeItem, makeProject } from '../../../../client/core/testing/fixtures/rows';
import {
  check,
  count,
  type Measurement,
  ms,
  nextFrame,
  percentiles,
  quantile,
  relativeTo,
  type Report,
  timed,
  within,
} from '../measure';
import { getAllOf, singlePuts } from '../references';
import { type BenchEngine, bulkWrite, itemId, range, seedMixedItems, withEngine } from '../seed';

/** One frame at 60 Hz, and two. */
const FRAME_MS = 8;
const TWO_FRAMES_MS = 16;

function freshStores(engine: BenchEngine) {
  setEngine(engine);
  setActivePinia(createPinia());
  return {
    items: useItemsStore(),
    projects: useProjectsStore(),
    areas: useAreasStore(),
  };
}

/** Resolves at the next change of the source (synchronously observed). */
function nextChangeOf(source: WatchSource): Promise<void> {
  return new Promise<void>((resolve) => {
    const stop = watch(
      source,
      () => {
        stop();
        resolve();
      },
      { flush: 'sync' },
    );
  });
}

/** Resolves once the condition holds, checking it at every change of the source. */
function until<T>(source: WatchSource<T>, holds: (value: T) => boolean): Promise<void> {
  return new Promise<void>((resolve) => {
    const stop = watch(
      source,
      (value) => {
        if (!holds(value)) return;
        queueMicrotask(() => stop());
        resolve();
      },
      { flush: 'sync', immediate: true },
    );
  });
}

async function reloadWithLists(count: number, rounds: number, report: Report): Promise<Measurement[]> {
  return withEngine(`reload-${count}`, async (engine) => {
    await seedMixedItems(engine.ctx.db, count);
    const stores = freshStores(engine);
    await stores.projects.reload();
    const reloads: number[] = [];
    const totals: number[] = [];
    for (let round = 0; round < rounds; round += 1) {
      const reload = await timed(() => stores.items.reload());
      const lists = await timed(async () => readAllLists(stores.items));
      check(stores.items.items.length === count && lists.result > 0, 'store holds every seeded row');
      reloads.push(reload.ms);
      totals.push(reload.ms + lists.ms);
    }
    const k = `${count / 1000}k`;
    const getAll = ms(
      `p1.raw.getAll.${k}`,
      `raw getAll of the items table, ${k} rows (median)`,
      await getAllOf(engine.ctx.db, 'items', rounds),
    );
    report(
      `items store reload over ${count} rows: median ${quantile(totals, 0.5).toFixed(1)} ms, raw getAll ${getAll.value} ms`,
    );
    const withLists = relativeTo(
      ms(
        `p1.itemsReloadWithLists.${k}`,
        `items reload + all derived lists, ${k} rows (median)`,
        quantile(totals, 0.5),
      ),
      getAll,
    );
    return [
      getAll,
      relativeTo(
        ms(`p1.itemsReload.${k}`, `items reload, ${k} rows (median)`, quantile(reloads, 0.5)),
        getAll,
      ),
      count === 10_000 ? within(withLists, 120) : withLists,
    ];
  });
}

/** One update (updateItem through the items store) until the items store has caught up and the lists are read. */
async function updateUntilSettled(rows: number, updates: number, report: Report): Promise<Measurement[]> {
  return withEngine('settle', async (engine) => {
    await seedMixedItems(engine.ctx.db, rows);
    const stores = freshStores(engine);
    await Promise.all([stores.items.reload(), stores.projects.reload(), stores.areas.reload()]);
    readAllLists(stores.items);
    const samples: number[] = [];
    for (let i = 0; i < updates; i += 1) {
      const settled = nextChangeOf(() => stores.items.items);
      const { ms: took } = await timed(async () => {
        await stores.items.update(itemId((i * 37) % rows), {
          title: `edited ${i}`,
        });
        await settled;
        readAllLists(stores.items);
      });
      samples.push(took);
    }
    check(
      stores.items.byId.get(itemId(((updates - 1) * 37) % rows))?.title === `edited ${updates - 1}`,
      'last edit visible',
    );
    report(`updateItem until settled over ${rows} rows: p50 ${quantile(samples, 0.5).toFixed(1)} ms`);
    const [p50, p95] = percentiles(
      `p1.updateItemSettled.${rows / 1000}k`,
      `updateItem until stores settle, ${rows / 1000}k rows`,
      samples,
    ) as [Measurement, Measurement];
    return [within(p50, FRAME_MS), within(p95, TWO_FRAMES_MS)];
  });
}

/** Resolves in a task of its own, after every microtask queued before it. */
function macrotask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * One update through the items store, from the call to the stores showing it with every list read
 * (in the task of the call, before its write commits), and to the next animation frame; the write
 * itself is awaited after each sample, outside the measurement.
 */
async function updateUntilShown(rows: number, updates: number, report: Report): Promise<Measurement[]> {
  return withEngine('shown', async (engine) => {
    await seedMixedItems(engine.ctx.db, rows);
    const stores = freshStores(engine);
    await Promise.all([stores.items.reload(), stores.projects.reload(), stores.areas.reload()]);
    readAllLists(stores.items);
    const shown: number[] = [];
    const framed: number[] = [];
    for (let i = 0; i < updates; i += 1) {
      await nextFrame();
      const id = itemId((i * 37) % rows);
      const started = performance.now();
      const written = stores.items.update(id, { title: `shown ${i}` });
      check(stores.items.byId.get(id)?.title === `shown ${i}`, 'the edit is in the store at once');
      readAllLists(stores.items);
      shown.push(performance.now() - started);
      // The work before the page can paint: the call's task and every microtask after it. The
      // wait for the display's next frame is left out; it is the same whatever the page does.
      await macrotask();
      framed.push(performance.now() - started);
      await written;
    }
    check(
      (await engine.ctx.items.get(itemId(((updates - 1) * 37) % rows)))?.title === `shown ${updates - 1}`,
      'the last edit is stored',
    );
    const k = `${rows / 1000}k`;
    report(
      `updateItem until shown over ${rows} rows: p50 ${quantile(shown, 0.5).toFixed(2)} ms, until it may paint p95 ${quantile(framed, 0.95).toFixed(1)} ms`,
    );
    const [p50, p95] = percentiles(
      `p2.updateItemShown.${k}`,
      `updateItem until the stores show it, ${k} rows`,
      shown,
    ) as [Measurement, Measurement];
    const [, frameP95] = percentiles(
      `p2.updateItemFrame.${k}`,
      `updateItem until the page may paint, ${k} rows`,
      framed,
    ) as [Measurement, Measurement];
    return [within(p50, 4), within(p95, TWO_FRAMES_MS), within(frameP95, TWO_FRAMES_MS)];
  });
}

/** changeProjectWorkflow over a project's items: one command per item, and the reloads they cause. */
async function bulkWorkflowChange(itemCount: number, report: Report): Promise<Measurement[]> {
  return withEngine('bulk', async (engine) => {
    const { ctx } = engine;
    await bulkWrite(ctx.db, 'projects', [makeProject('bulk')]);
    const rows = range(itemCount, (i) => makeItem(itemId(i), { projectId: 'bulk', state: 'todo' }));
    await bulkWrite(ctx.db, 'items', rows);
    const stores = freshStores(engine);
    await Promise.all([stores.items.reload(), stores.projects.reload(), stores.areas.reload()]);
    const read = ctx.items.all.bind(ctx.items);
    let itemReloads = 0;
    ctx.items.all = () => {
      itemReloads += 1;
      return read();
    };
    const run = await timed(async () => {
      await changeProjectWorkflow(engine, 'bulk', 'linear', {
        todo: 'backlog',
      });
      await until(
        () => stores.items.items,
        (items) => items.every((item) => item.state === 'backlog'),
      );
    });
    check(
      stores.items.items.every((item) => item.state === 'backlog'),
      'every item moved',
    );
    const puts = await singlePuts(
      `p1.raw.singlePuts.${itemCount}`,
      `raw single-row put transactions, ${itemCount} rows`,
      'items',
      rows.map((row) => ({ ...row, state: 'backlog' })),
    );
    report(
      `changeProjectWorkflow over ${itemCount} items: ${run.ms.toFixed(0)} ms (raw puts ${puts.value} ms), ${itemReloads} items reloads`,
    );
    return [
      puts,
      relativeTo(
        ms(
          `p1.changeProjectWorkflow.${itemCount}`,
          `changeProjectWorkflow, ${itemCount} items, until settled`,
          run.ms,
        ),
        puts,
        3,
      ),
      within(
        count(
          `p1.changeProjectWorkflow.${itemCount}.itemReloads`,
          `items reloads during changeProjectWorkflow, ${itemCount} items`,
          itemReloads,
        ),
        0,
      ),
    ];
  });
}

export async function storeReloads(report: Report): Promise<Measurement[]> {
  return [
    ...(await reloadWithLists(10_000, 7, report)),
    ...(await reloadWithLists(50_000, 3, report)),
    ...(await updateUntilSettled(10_000, 60, report)),
    ...(await updateUntilSettled(50_000, 60, report)),
    ...(await updateUntilShown(10_000, 60, report)),
    ...(await updateUntilShown(50_000, 60, report)),
    ...(await bulkWorkflowChange(2_000, report)),
  ];
}
