import { afterEach, expect, it } from 'vitest';
import { localFileBlob } from '../files/blobCache';
import { makeAttachment, memoryFileSource, patternBytes } from '../testing/fixtures/backups';
import { createTestEngine, type TestEngine } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import { restoreBackup } from './restore';
import { exportBackupBytes } from './writeBackup';

const engines: TestEngine[] = [];
afterEach(async () => {
  await Promise.all(engines.splice(0).map((engine) => engine.drop()));
});

it('restores from a real file, keeping its transaction open while each file is read and hashed', async () => {
  const source = createTestEngine();
  engines.push(source);
  const files = new Map(
    Array.from({ length: 3 }, (_, i) => [`att-${i}`, patternBytes(65_536 + 1 + i, i + 1)]),
  );
  await source.ctx.db.items.put(makeItem('item-1'));
  for (const [id, bytes] of files) await source.ctx.db.attachments.put(await makeAttachment(id, bytes));
  const archive = await exportBackupBytes(source.ctx, memoryFileSource(files));
  const file = new File([archive as BlobPart], 'backup.quomabackup', { type: 'application/zip' });

  const target = createTestEngine();
  engines.push(target);
  expect(await restoreBackup(target.ctx, file)).toEqual({ imported: 4, files: 3 });
  for (const [id, bytes] of files) {
    const served = await localFileBlob(target.ctx.db, id);
    expect(new Uint8Array(await (served as Blob).arrayBuffer())).toEqual(bytes);
  }
});

it('restores thousands of rows slice by slice, with sub-item chains reaching across slices, then its files', async () => {
  const source = createTestEngine();
  engines.push(source);
  const files = new Map([['att-0', patternBytes(1_000_000, 3)]]);
  const count = 4_500;
  // Every tenth row starts a chain of nine sub-items, each under the row before it.
  await source.ctx.db.items.bulkPut(
    Array.from({ length: count }, (_, i) =>
      makeItem(`item-${String(i).padStart(4, '0')}`, {
        parentId: i % 10 === 0 ? null : `item-${String(i - 1).padStart(4, '0')}`,
      }),
    ),
  );
  await source.ctx.db.attachments.put(
    await makeAttachment('att-0', files.get('att-0') as Uint8Array, { itemId: 'item-0000' }),
  );
  const archive = await exportBackupBytes(source.ctx, memoryFileSource(files));
  const file = new File([archive as BlobPart], 'backup.quomabackup', { type: 'application/zip' });

  const target = createTestEngine();
  engines.push(target);
  expect(await restoreBackup(target.ctx, file)).toEqual({ imported: count + 1, files: 1 });
  expect(await target.ctx.db.items.count()).toBe(count);
  expect(await target.ctx.db.syncOutbox.count()).toBe(count + 1);
  expect((await target.ctx.db.items.get('item-2009'))?.parentId).toBe('item-2008');
  expect(await target.ctx.db.localFiles.count()).toBe(1);
});
