import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { localFileBlob } from '../files/blobCache';
import {
  makeAsset,
  makeAttachment,
  memoryFileSource,
  patternBytes,
  snapshotTables,
} from '../testing/fixtures/backups';
import { type TestEngine, useTestEngines } from '../testing/fixtures/engines';
import { makeArea, makeComment, makeItem, makeProject, richTextDoc } from '../testing/fixtures/rows';
import { type ByteSource, memoryByteSource } from './byteSource';
import { ARCHIVE_TABLES } from './manifest';
import { openBackupArchive, previewBackup } from './openArchive';
import { restoreBackup } from './restore';
import { exportBackupBytes } from './writeBackup';

const newEngine = useTestEngines();
const LATER = '2025-01-03T00:00:00.000Z';
const EVEN_LATER = '2025-01-04T00:00:00.000Z';

/** A database with rows of several tables and three files, exported as an archive. */
async function exportedArchive(): Promise<{ archive: Uint8Array; files: Map<string, Uint8Array> }> {
  const engine = newEngine();
  const db = engine.ctx.db;
  const files = new Map([
    ['att-a', patternBytes(70_000, 1)],
    ['att-b', patternBytes(1_000, 2)],
    ['icon-1', patternBytes(500, 3)],
  ]);
  await db.areas.put(makeArea('area-1'));
  await db.projects.put(makeProject('project-1', { areaId: 'area-1' }));
  await db.items.bulkPut([
    makeItem('item-1', { projectId: 'project-1', body: richTextDoc('archived body') }),
    makeItem('item-2', { parentId: 'item-1' }),
  ]);
  await db.comments.put(makeComment('comment-1', 'item-1'));
  await db.attachments.bulkPut([
    await makeAttachment('att-a', files.get('att-a') as Uint8Array),
    await makeAttachment('att-b', files.get('att-b') as Uint8Array, { itemId: null, commentId: 'comment-1' }),
  ]);
  await db.assets.put(await makeAsset('icon-1', files.get('icon-1') as Uint8Array));
  await db.conversations.put({ id: 'conv-1', title: 'chat' });
  return { archive: await exportBackupBytes(engine.ctx, memoryFileSource(files)), files };
}

function restoringEngine(): TestEngine {
  const engine = newEngine();
  engine.clock.set('2025-01-02T00:00:00.000Z');
  return engine;
}

describe('restoreBackup', () => {
  it('writes every row once, files as local bytes, and tickets for synced tables only', async () => {
    const { archive, files } = await exportedArchive();
    const engine = restoringEngine();
    const db = engine.ctx.db;
    const preview = await previewBackup(engine.ctx, archive);
    const first = await restoreBackup(engine.ctx, archive);
    expect(first).toEqual({ imported: preview.added + preview.updated, files: 3 });
    expect(first.imported).toBe(9);

    const attachment = await db.attachments.get('att-a');
    expect(attachment).toMatchObject({
      status: 'local',
      storageKey: null,
      thumbKey: null,
      updatedAt: engine.clock.nowIso(),
    });
    expect((await db.assets.get('icon-1'))?.storageKey).toBeNull();
    const served = await localFileBlob(db, 'att-a');
    expect(new Uint8Array((await served?.arrayBuffer()) ?? new ArrayBuffer(0))).toEqual(files.get('att-a'));
    expect((await db.syncOutbox.toArray()).map((t) => t.id).sort()).toEqual(
      [
        'areas:area-1',
        'projects:project-1',
        'items:item-1',
        'items:item-2',
        'comments:comment-1',
        'attachments:att-a',
        'attachments:att-b',
        'assets:icon-1',
      ].sort(),
    );
    expect(await db.conversations.get('conv-1')).toEqual({ id: 'conv-1', title: 'chat' });
    expect(await db.revisions.count()).toBe(0);

    engine.clock.advance(60_000);
    expect(await restoreBackup(engine.ctx, archive)).toEqual({ imported: 0, files: 3 });
  });

  it('round-trips every live row, apart from the change times the restore stamps', async () => {
    const { archive } = await exportedArchive();
    const engine = restoringEngine();
    await restoreBackup(engine.ctx, archive);
    const { manifest } = await openBackupArchive(archive);
    const stampedByRestore = ['updatedAt', '_fieldTimes', 'status', 'storageKey', 'thumbKey'];
    const unstamped = (row: Record<string, unknown>) =>
      Object.fromEntries(Object.entries(row).filter(([name]) => !stampedByRestore.includes(name)));
    for (const table of ARCHIVE_TABLES) {
      const stored = (await engine.ctx.db.table(table).toArray()) as Record<string, unknown>[];
      expect(stored.map(unstamped)).toEqual(manifest.tables[table].map(unstamped));
    }
  });

  it('keeps newer local rows, revives rows deleted before the archive, and saves a replaced body', async () => {
    const { archive } = await exportedArchive();
    const engine = restoringEngine();
    const db = engine.ctx.db;
    await db.items.bulkPut([
      makeItem('item-1', { title: 'edited after the export', updatedAt: LATER, body: richTextDoc('newer') }),
      makeItem('item-2', { deletedAt: '2024-12-31T00:00:00.000Z', updatedAt: '2024-12-31T00:00:00.000Z' }),
    ]);
    await db.comments.put(
      makeComment('comment-1', 'item-1', {
        body: richTextDoc('old comment'),
        updatedAt: '2024-12-01T00:00:00.000Z',
      }),
    );
    await db.projects.put(
      makeProject('project-1', { areaId: 'area-1', deletedAt: EVEN_LATER, updatedAt: EVEN_LATER }),
    );
    await restoreBackup(engine.ctx, archive);

    expect((await db.items.get('item-1'))?.title).toBe('edited after the export');
    const revived = await db.items.get('item-2');
    expect(revived?.deletedAt).toBeUndefined();
    expect(revived?.updatedAt).toBe(engine.clock.nowIso());
    expect((await db.projects.get('project-1'))?.deletedAt).toBe(EVEN_LATER);
    const revisions = await db.revisions.toArray();
    expect(revisions.map((r) => [r.recordId, r.reason])).toEqual([['comment-1', 'restore']]);
    expect(revisions[0]?.body).toEqual(richTextDoc('old comment'));
  });

  it('is not blocked by a local orphan outside the archive chains', async () => {
    const { archive } = await exportedArchive();
    const engine = restoringEngine();
    await engine.ctx.db.items.put(makeItem('stray', { parentId: 'long-gone' }));
    await expect(restoreBackup(engine.ctx, archive)).resolves.toMatchObject({ files: 3 });
  });

  it('restores an item whose parent was deleted before the export as a root', async () => {
    const source = newEngine();
    await source.ctx.db.items.bulkPut([
      makeItem('parent', { deletedAt: LATER }),
      makeItem('child', { parentId: 'parent' }),
    ]);
    const archive = await exportBackupBytes(source.ctx, memoryFileSource(new Map()));
    // The writer clears the parent of its archived copy, so the archive restores as a root.
    const target = restoringEngine();
    await target.ctx.db.items.put(makeItem('parent'));
    await restoreBackup(target.ctx, archive);
    expect((await target.ctx.db.items.get('child'))?.parentId).toBeNull();
  });

  describe('refusals leave the database exactly as it was', () => {
    async function expectUnchanged(engine: TestEngine, run: () => Promise<unknown>, message: string) {
      const before = await snapshotTables(engine.ctx.db);
      let notified = 0;
      engine.bus.onChange(() => {
        notified += 1;
      });
      await expect(run()).rejects.toThrow(new Error(message));
      expect(await snapshotTables(engine.ctx.db)).toEqual(before);
      expect(notified).toBe(0);
    }

    it('for a local file with other bytes', async () => {
      const { archive } = await exportedArchive();
      const engine = restoringEngine();
      await engine.ctx.db.attachments.put(
        await makeAttachment('att-b', patternBytes(1_000, 9), { updatedAt: '2024-01-01T00:00:00.000Z' }),
      );
      await expectUnchanged(
        engine,
        () => restoreBackup(engine.ctx, archive),
        'Backup: existing file has different content',
      );
    });

    it('for a merged parent cycle', async () => {
      const { archive } = await exportedArchive();
      const engine = restoringEngine();
      // Newer than its archived copy, item-1 now hangs below item-2, which the archive puts below item-1.
      await engine.ctx.db.items.put(
        makeItem('item-1', { parentId: 'item-2', projectId: 'project-1', updatedAt: LATER }),
      );
      await expectUnchanged(
        engine,
        () => restoreBackup(engine.ctx, archive),
        'Backup: hierarchy contains a cycle',
      );
    });

    it('for bytes that change between the check and the restore', async () => {
      const { archive } = await exportedArchive();
      const engine = restoringEngine();
      const inner = memoryByteSource(archive);
      const seen = new Set<number>();
      const changing: ByteSource = {
        size: inner.size,
        async read(offset, length) {
          const bytes = await inner.read(offset, length);
          if (length > 60_000 && seen.has(offset)) bytes[0] = (bytes[0] ?? 0) ^ 0xff;
          seen.add(offset);
          return bytes;
        },
      };
      await expectUnchanged(
        engine,
        () => restoreBackup(engine.ctx, changing),
        'Backup: file changed while restoring',
      );
    });
  });

  it('fails every damaged archive with a reason and restores the rest exactly as the intact one', async () => {
    const { archive } = await exportedArchive();
    const intact = restoringEngine();
    await restoreBackup(intact.ctx, archive);
    const expected = await snapshotTables(intact.ctx.db);
    const withoutTickets = (tables: Record<string, unknown[]>) => ({
      ...tables,
      syncOutbox: tables.syncOutbox?.map((t) => ({ ...(t as object), version: '' })),
    });

    const target = restoringEngine();
    const empty = await snapshotTables(target.ctx.db);
    const attempt = async (damaged: Uint8Array): Promise<void> => {
      try {
        await restoreBackup(target.ctx, damaged);
      } catch (error) {
        expect((error as Error).message).toMatch(/^Backup: /);
        expect(await snapshotTables(target.ctx.db)).toEqual(empty);
        return;
      }
      expect(withoutTickets(await snapshotTables(target.ctx.db))).toEqual(withoutTickets(expected));
      await Promise.all(target.ctx.db.tables.map((table) => table.clear()));
    };

    await fc.assert(
      fc.asyncProperty(fc.integer({ min: 0, max: archive.length - 1 }), async (length) => {
        await expect(restoreBackup(target.ctx, archive.subarray(0, length))).rejects.toThrow(/^Backup: /);
      }),
      { numRuns: 40 },
    );
    await fc.assert(
      fc.asyncProperty(
        // Headers and the directory are small beside the file bytes: aim there as often as at random.
        fc.oneof(
          fc.integer({ min: 0, max: archive.length - 1 }),
          fc.integer({ min: 0, max: 120 }),
          fc.integer({ min: archive.length - 1200, max: archive.length - 1 }),
        ),
        fc.integer({ min: 1, max: 255 }),
        async (offset, flip) => {
          const damaged = archive.slice();
          damaged[offset] = (damaged[offset] as number) ^ flip;
          await attempt(damaged);
        },
      ),
      { numRuns: 120 },
    );
  });
});
