/** The command path: dispatch, soft delete and restore of a large subtree, and pruning the command log. */

import {
  type ActionRecord,
  type Item,
  type OutboxTicket,
  type Project,
  randomUuid,
  removeRecord,
  restoreDeleted,
  UlidSource,
  updateItem,
} from '../../../../client/core/index';
import { writeLockName } from '../../../../client/core/engine/context';
import { withNamedLock } from '../../../../client/core/util/locks';
import { buildActivityEvent } from '../../../../client/core/engine/activity';
import { stampRow } from '../../../../client/core/repo/stamp';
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

/**
 * What `updates` single updates store, written raw, one transaction each over a copy of the rows,
 * each under the database's write lock as every write job holds it: the row read, then the row
 * with its ticket, a log entry holding the row before and after, and an update event with its
 * ticket, sent together. The physical floor of an update command.
 */
async function updateRecordsWrites(updates: number): Promise<number> {
  return withScratch(async (scratch) => {
    await seedMixedItems(scratch, 2_000);
    const ids = new UlidSource();
    const at = '2025-01-01T10:00:00.000Z';
    const run = await timed(async () => {
      for (let i = 0; i < updates; i += 1) {
        await withNamedLock(writeLockName(scratch.name), () => scratch.transaction('rw', scratch.tables, async () => {
          const id = itemId(i % 2_000);
          const before = await scratch.items.get(id);
          check(before !== undefined, 'the reference row is stored');
          const after = stampRow(before, { ...before, title: `edited ${i}`, updatedAt: at });
          const event = stampRow(
            undefined,
            buildActivityEvent(
              {
                subjectType: 'item',
                subjectId: id,
                op: 'update',
                changes: [{ field: 'title', from: before.title, to: after.title }],
              },
              { id: ids.next(), at, actorId: null, actor: 'user' },
            ),
          );
          await Promise.all([
            scratch.items.put(after),
            scratch.syncOutbox.put(ticketsOf('items', [id])[0] as OutboxTicket),
            scratch.actions.add({
              id: ids.next(),
              kind: 'item.put',
              payload: after,
              changedFields: ['title'],
              inverse: { kind: 'item.put', payload: before },
              actor: 'user',
              createdAt: at,
            } as unknown as ActionRecord),
            scratch.activity.put(event),
            scratch.syncOutbox.put(ticketsOf('activity', [event.id])[0] as OutboxTicket),
          ]);
        }));
      }
    });
    check((await scratch.actions.count()) === updates, 'one reference log entry per update');
    return run.ms;
  });
}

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
    const records = ms(
      `p2.raw.updateRecords.${updates}`,
      `raw locked transactions of what ${updates} updates store (read, row, ticket, log, event)`,
      await updateRecordsWrites(updates),
    );
    const total = samples.reduce((a, b) => a + b, 0);
    return [
      ...percentiles('p2.dispatchUpdate', `updateItem dispatch (${updates} updates)`, samples),
      puts,
      relativeTo(ms('p2.dispatchUpdate.total', `${updates} updateItem dispatches, total`, total), puts, 2),
      records,
      relativeTo(
        ms(
          'p2.dispatchUpdate.total.ofRecords',
          `${updates} updateItem dispatches, of the raw transactions of their records`,
          total,
        ),
        records,
      ),
    ];
  });
}

function ticketsOf(table: string, ids: readonly string[]): OutboxTicket[] {
  return ids.map((recordId) => ({ id: `${table}:${recordId}`, table, recordId, version: randomUuid() }));
}

/**
 * What a subtree delete has to store, written raw in one transaction over a copy of the rows: each
 * row over its stored self, marked deleted, with its outbox ticket; a delete event per row, stamped
 * as the activity repository stamps it, with its ticket; one log entry holding the rows before and
 * after. The physical floor of the command, however it is built.
 */
async function subtreeRecordsWrite(items: readonly Item[], projects: readonly Project[]): Promise<number> {
  return withScratch(async (scratch) => {
    await bulkWrite(scratch, 'items', items);
    await bulkWrite(scratch, 'projects', projects);
    const deletedAt = '2025-01-01T10:00:00.000Z';
    const ids = new UlidSource();
    const marked = {
      items: items.map((row) => ({ ...row, deletedAt, deletionGroup: 'group', updatedAt: deletedAt })),
      projects: projects.map((row) => ({ ...row, deletedAt, deletionGroup: 'group', updatedAt: deletedAt })),
    };
    const events = [...items, ...projects].map((row, index) =>
      stampRow(
        undefined,
        buildActivityEvent(
          { subjectType: index < items.length ? 'item' : 'project', subjectId: row.id, op: 'delete', changes: [] },
          { id: ids.next(), at: deletedAt, actorId: null, actor: 'user' },
        ),
      ),
    );
    const entries = (rows: { items: readonly Item[]; projects: readonly Project[] }) => [
      ...rows.items.map((row) => ({ table: 'items', row })),
      ...rows.projects.map((row) => ({ table: 'projects', row })),
    ];
    const log = {
      id: ids.next(),
      kind: 'recovery.put',
      payload: entries(marked),
      inverse: { kind: 'recovery.put', payload: entries({ items, projects }) },
      actor: 'user',
      createdAt: deletedAt,
    } as unknown as ActionRecord;
    const run = await timed(() =>
      scratch.transaction('rw', scratch.tables, () =>
        Promise.all([
          scratch.items.bulkPut(marked.items),
          scratch.projects.bulkPut(marked.projects),
          scratch.syncOutbox.bulkPut([
            ...ticketsOf('items', items.map((row) => row.id)),
            ...ticketsOf('projects', projects.map((row) => row.id)),
          ]),
          scratch.activity.bulkPut(events),
          scratch.syncOutbox.bulkPut(ticketsOf('activity', events.map((row) => row.id))),
          scratch.actions.add(log),
        ]),
      ),
    );
    check((await scratch.activity.count()) === events.length, 'every reference event stored');
    return run.ms;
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
    const records = ms(
      `p2.raw.subtreeRecords.${k}`,
      `raw write of what the ${k} delete stores (rows, tickets, events, log), one transaction`,
      await subtreeRecordsWrite(subtreeItems, subtreeProjects),
    );
    report(`raw write of the records a delete of those rows stores: ${records.value.toFixed(0)} ms`);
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
      records,
      relativeTo(
        ms(`p2.removeArea.${k}.ofRecords`, `removeRecords of that area, of the raw write of its records`, removed.ms),
        records,
      ),
      relativeTo(
        ms(`p2.restoreArea.${k}.ofRecords`, `restoreDeleted of that area, of the raw write of its records`, restored.ms),
        records,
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
