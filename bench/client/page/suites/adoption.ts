/** Adoption: the one-time copy of a database into an account's empty database. */

import { Dexie } from 'dexie';
import {
  type ActionRecord,
  copyDatabase,
  dbNameFor,
  LocalDatabase,
  type LocalFile,
  type OutboxTicket,
  userAccountKey,
} from '../../../../client/core/index';
import { makeComment } from '../../../../client/core/testing/fixtures/rows';
import { check, type Measurement, ms, type Report, timed } from '../measure';
import { bulkWrite, itemId, mixedItem, range, seedMixedItems } from '../seed';

const LOCAL_FILES = 20;
const LOCAL_FILE_BYTES = 256 * 1024;

/** Items, comments, log records and tickets making up `rows` rows, plus a few restored local files. */
async function seedSource(db: LocalDatabase, rows: number): Promise<void> {
  const items = Math.floor(rows * 0.6);
  const comments = Math.floor(rows * 0.1);
  const actions = Math.floor(rows * 0.15);
  const tickets = rows - items - comments - actions;
  await seedMixedItems(db, items);
  await bulkWrite(
    db,
    'comments',
    range(comments, (i) => makeComment(`comment-${i}`, itemId(i % items))),
  );
  await bulkWrite(
    db,
    'actions',
    range<ActionRecord>(actions, (i) => ({
      id: `01JBENCH${String(i).padStart(10, '0')}`,
      kind: 'item.put',
      payload: mixedItem(i % items) as never,
      inverse: { kind: 'item.put', payload: null },
      actor: 'user',
      createdAt: '2025-01-01T10:00:00.000Z',
    })),
  );
  await bulkWrite(
    db,
    'syncOutbox',
    range<OutboxTicket>(tickets, (i) => ({
      id: `items:${itemId(i)}`,
      table: 'items',
      recordId: itemId(i),
      version: `v-${i}`,
    })),
  );
  await bulkWrite(
    db,
    'localFiles',
    range<LocalFile>(LOCAL_FILES, (i) => ({
      id: `file-${i}`,
      buffer: new Uint8Array(LOCAL_FILE_BYTES).fill(i),
      mime: 'application/octet-stream',
      checksum: `sum-${i}`,
      size: LOCAL_FILE_BYTES,
    })),
  );
}

async function copy(rows: number, report: Report): Promise<Measurement[]> {
  const suffix = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
  const fromKey = userAccountKey(`bench-from-${suffix}`);
  const toKey = userAccountKey(`bench-to-${suffix}`);
  const source = new LocalDatabase(dbNameFor(fromKey));
  try {
    await source.open();
    await seedSource(source, rows);
    source.close();
    const copied = await timed(() => copyDatabase(fromKey, toKey, fromKey));
    check(copied.result, 'the copy ran');
    const target = new LocalDatabase(dbNameFor(toKey));
    try {
      await target.open();
      const total = (
        await Promise.all(
          ['items', 'areas', 'projects', 'comments', 'actions', 'syncOutbox'].map((t) =>
            target.table(t).count(),
          ),
        )
      ).reduce((a, b) => a + b, 0);
      check(
        total >= rows && (await target.localFiles.count()) === LOCAL_FILES,
        'every row and local file copied',
      );
    } finally {
      target.close();
    }
    report(`adoption copy of ${rows} rows + ${LOCAL_FILES} local files: ${copied.ms.toFixed(0)} ms`);
    return [
      ms(
        `p10.adoptionCopy.${rows / 1000}k`,
        `adoption copy of ${rows / 1000}k rows + ${LOCAL_FILES} local files`,
        copied.ms,
      ),
    ];
  } finally {
    source.close();
    await Promise.all([Dexie.delete(dbNameFor(fromKey)), Dexie.delete(dbNameFor(toKey))]);
  }
}

export async function adoption(report: Report): Promise<Measurement[]> {
  return copy(20_000, report);
}
