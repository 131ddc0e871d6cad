/**
 * Store reloads: every change reloads whole tables into the shared stores,
 * and the screens then recompute their lists from them.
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
import { check, count, type Measurement, ms, percentiles, quantile, type Report, timed } from '../measure';
import { type BenchEngine, bulkWrite, itemId, range, seedMixedItems, withEngine } from '../seed';

function freshStores(engine: BenchEngine) {
  setEngine(engine);
  setActivePinia(createPinia());
  return { items: useItemsStore(), projects: useProjectsStore(), areas: useAreasStore() };
}

/** Resolves at the next change of each source (synchronously observed). */
function nextChangeOfAll(sources: readonly WatchSource[]): Promise<void> {
  return Promise.all(
    sources.map(
      (source) =>
        new Promise<void>((resolve) => {
          const stop = watch(
            source,
            () => {
              stop();
              resolve();
            },
            { flush: 'sync' },
          );
        }),
    ),
  ).then(() => undefined);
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
    report(`items store reload over ${count} rows: median ${quantile(totals, 0.5).toFixed(1)} ms`);
    const k = `${count / 1000}k`;
    return [
      ms(`p1.itemsReload.${k}`, `items reload, ${k} rows (median)`, quantile(reloads, 0.5)),
      ms(
        `p1.itemsReloadWithLists.${k}`,
        `items reload + all derived lists, ${k} rows (median)`,
        quantile(totals, 0.5),
      ),
    ];
  });
}

/** One update (updateItem through the items store) until the items, projects and areas stores have reloaded and the lists are read. */
async function updateUntilSettled(rows: number, updates: number, report: Report): Promise<Measurement[]> {
  return withEngine('settle', async (engine) => {
    await seedMixedItems(engine.ctx.db, rows);
    const stores = freshStores(engine);
    await Promise.all([stores.items.reload(), stores.projects.reload(), stores.areas.reload()]);
    readAllLists(stores.items);
    const samples: number[] = [];
    for (let i = 0; i < updates; i += 1) {
      const settled = nextChangeOfAll([
        () => stores.items.items,
        () => stores.projects.projects,
        () => stores.areas.areas,
      ]);
      const { ms: took } = await timed(async () => {
        await stores.items.update(itemId((i * 37) % rows), { title: `edited ${i}` });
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
    return percentiles(
      `p1.updateItemSettled.${rows / 1000}k`,
      `updateItem until stores settle, ${rows / 1000}k rows`,
      samples,
    );
  });
}

/** changeProjectWorkflow over a project's items: one command per item, and the reloads they cause. */
async function bulkWorkflowChange(itemCount: number, report: Report): Promise<Measurement[]> {
  return withEngine('bulk', async (engine) => {
    const { ctx } = engine;
    await bulkWrite(ctx.db, 'projects', [makeProject('bulk')]);
    await bulkWrite(
      ctx.db,
      'items',
      range(itemCount, (i) => makeItem(itemId(i), { projectId: 'bulk', state: 'todo' })),
    );
    const stores = freshStores(engine);
    await Promise.all([stores.items.reload(), stores.projects.reload(), stores.areas.reload()]);
    const read = ctx.items.all.bind(ctx.items);
    let itemReloads = 0;
    ctx.items.all = () => {
      itemReloads += 1;
      return read();
    };
    const run = await timed(async () => {
      await changeProjectWorkflow(engine, 'bulk', 'linear', { todo: 'backlog' });
      // One more reload begun after the last command: the stores have then caught up.
      await stores.items.reload();
    });
    check(
      stores.items.items.every((item) => item.state === 'backlog'),
      'every item moved',
    );
    report(
      `changeProjectWorkflow over ${itemCount} items: ${run.ms.toFixed(0)} ms, ${itemReloads} items reloads`,
    );
    return [
      ms(
        `p1.changeProjectWorkflow.${itemCount}`,
        `changeProjectWorkflow, ${itemCount} items, until settled`,
        run.ms,
      ),
      count(
        `p1.changeProjectWorkflow.${itemCount}.itemReloads`,
        `items reloads during changeProjectWorkflow, ${itemCount} items`,
        itemReloads,
      ),
    ];
  });
}

export async function storeReloads(report: Report): Promise<Measurement[]> {
  return [
    ...(await reloadWithLists(10_000, 7, report)),
    ...(await reloadWithLists(50_000, 3, report)),
    ...(await updateUntilSettled(10_000, 60, report)),
    ...(await bulkWorkflowChange(500, report)),
  ];
}
