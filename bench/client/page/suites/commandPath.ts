/** The command path: dispatch, soft delete and restore of a large subtree, and pruning the command log. */

import { type ActionRecord, removeRecord, restoreDeleted, updateItem } from '../../../../client/core/index';
import { makeArea, makeItem, makeProject } from '../../../../client/core/testing/fixtures/rows';
import {
  check,
  type Measurement,
  ms,
  percentiles,
  quantile,
  relativeTo,
  type Report,
  timed,
  within,
} from '../measure';
import { singlePuts, withScratch } from '../references';
import { bulkWrite, itemId, mixedItem, range, seedMixedItems, withEngine } from '../seed';

async function dispatchLatency(updates: number, report: Report): Promise<Measurement[]> {
  return withEngine('dispatch', async (engine) => {
    await seedMixedItems(engine.ctx.db, 2_000);
    const samples: number[] = [];
    for (let i = 0; i < updates; i += 1) {
      const { ms: took } = await timed(() => updateItem(engine, itemId(i % 2_000), { title: `edited ${i}` }));
      samples.push(took);
    }
    check((await engine.ctx.db.actions.count()) === updates, 'one log record per update');
    const puts = await singlePuts(
      `p2.raw.singlePuts.${updates}`,
      `raw single-row put transactions, ${updates} rows`,
      'items',
      range(updates, (i) => mixedItem(i % 2_000, { title: `edited ${i}` })),
    );
    report(
      `dispatch of ${updates} updates: p50 ${quantile(samples, 0.5).toFixed(2)} ms (raw puts ${puts.value} ms)`,
    );
    return [
      ...percentiles('p2.dispatchUpdate', `updateItem dispatch (${updates} updates)`, samples),
      puts,
      relativeTo(
        ms(
          'p2.dispatchUpdate.total',
          `${updates} updateItem dispatches, total`,
          samples.reduce((a, b) => a + b, 0),
        ),
        puts,
        3,
      ),
    ];
  });
}

/**
 * An area holding `projects` projects with items, and loose items in the area,
 * `descendants` rows below the area in all.
 */
async function removeAndRestoreArea(descendants: number, report: Report): Promise<Measurement[]> {
  return withEngine('subtree', async (engine) => {
    const { db } = engine.ctx;
    const projects = 20;
    const inProjects = Math.floor((descendants - projects) * 0.8);
    const loose = descendants - projects - inProjects;
    await bulkWrite(db, 'areas', [makeArea('root'), makeArea('other')]);
    await bulkWrite(
      db,
      'projects',
      range(projects, (i) => makeProject(`p-${i}`, { areaId: 'root' })),
    );
    await bulkWrite(db, 'items', [
      ...range(inProjects, (i) => makeItem(itemId(i), { projectId: `p-${i % projects}` })),
      ...range(loose, (i) => makeItem(itemId(inProjects + i), { areaId: 'root' })),
      ...range(2_000, (i) => makeItem(`elsewhere-${i}`, { areaId: 'other' })),
    ]);
    const subtreeItems = await db.items
      .filter((item) => item.areaId === 'root' || (item.projectId ?? '').startsWith('p-'))
      .toArray();
    const subtreeProjects = await db.projects.where('areaId').equals('root').toArray();
    check(
      subtreeItems.length + subtreeProjects.length === descendants,
      'the subtree is read for the reference',
    );
    const removed = await timed(() => removeRecord(engine, 'areas', 'root'));
    const deleted = await db.items.filter((item) => Boolean(item.deletedAt)).count();
    check(deleted === inProjects + loose, 'every item below the area is deleted');
    const restored = await timed(() => restoreDeleted(engine, 'areas', 'root'));
    check((await db.items.filter((item) => Boolean(item.deletedAt)).count()) === 0, 'every item is restored');
    report(
      `remove area with ${descendants} descendants: ${removed.ms.toFixed(0)} ms, restore ${restored.ms.toFixed(0)} ms`,
    );
    const k = `${descendants / 1000}k`;
    // The same rows, as deleted, written raw in one bulkPut: the physical floor of the subtree's write.
    const raw = await withScratch(async (scratch) => {
      const deletedAt = '2025-01-01T10:00:00.000Z';
      const run = await timed(() =>
        scratch.transaction('rw', scratch.items, scratch.projects, async () => {
          await scratch.items.bulkPut(subtreeItems.map((row) => ({ ...row, deletedAt })));
          await scratch.projects.bulkPut(subtreeProjects.map((row) => ({ ...row, deletedAt })));
        }),
      );
      return run.ms;
    });
    const reference = ms(
      `p2.raw.subtreeBulkPut.${k}`,
      `raw bulkPut of the ${k} rows in one transaction`,
      raw,
    );
    report(`raw bulkPut of those rows: ${raw.toFixed(0)} ms`);
    return [
      reference,
      within(
        relativeTo(
          ms(`p2.removeArea.${k}`, `removeRecords of an area with ${k} descendants`, removed.ms),
          reference,
          3,
        ),
        1_000,
      ),
      within(
        relativeTo(ms(`p2.restoreArea.${k}`, `restoreDeleted of that area`, restored.ms), reference, 3),
        1_000,
      ),
    ];
  });
}

function logRecord(index: number): ActionRecord {
  return {
    id: `01JBENCH${String(index).padStart(10, '0')}`,
    kind: 'item.put',
    payload: { id: itemId(index % 1_000), title: `title ${index}` },
    inverse: {
      kind: 'item.put',
      payload: { id: itemId(index % 1_000), title: 'before' },
    },
    actor: 'user',
    createdAt: '2025-01-01T10:00:00.000Z',
  };
}

async function pruneLog(logSize: number, keep: number, report: Report): Promise<Measurement[]> {
  return withEngine('prune', async (engine) => {
    await bulkWrite(engine.ctx.db, 'actions', range(logSize, logRecord), 10_000);
    const pruned = await timed(() => engine.ctx.actionLog.prune(keep));
    check(pruned.result === logSize - keep, 'prune deleted all but the kept records');
    check((await engine.ctx.db.actions.count()) === keep, 'the kept records remain');
    report(`prune(${keep}) over ${logSize}: ${pruned.ms.toFixed(0)} ms`);
    return [
      ms(
        `p2.prune.${keep}of${logSize / 1000}k`,
        `prune(${keep}) over a log of ${logSize / 1000}k`,
        pruned.ms,
      ),
    ];
  });
}

export async function commandPath(report: Report): Promise<Measurement[]> {
  return [
    ...(await dispatchLatency(1_000, report)),
    ...(await removeAndRestoreArea(5_000, report)),
    ...(await pruneLog(100_000, 2_000, report)),
  ];
}
