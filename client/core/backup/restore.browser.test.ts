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
