/**
 * Backups: export of a full database with its files, opening and checking
 * the archive from a File, preview over 100,000 rows, and the restore of
 * 100,000 rows with 200 MB and then 500 MB of files in its one transaction.
 */

import {
  type Attachment,
  type LocalDatabase,
  openBackupArchive,
  previewBackup,
  restoreBackup,
  sha256HexAsync,
  writeBackup,
} from "../../../../client/core/index";
import {
  check,
  count,
  type Measurement,
  ms,
  type Report,
  timed,
} from "../measure";
import { bulkWrite, range, withEngine } from "../seed";

const ROWS = 100_000;
const FILE_BYTES = 2_000_000;

function fileBytes(n: number): Uint8Array {
  const bytes = new Uint8Array(FILE_BYTES);
  new DataView(bytes.buffer).setUint32(0, n);
  for (let i = 4; i < FILE_BYTES; i += 4096) bytes[i] = (n * 13 + i) & 0xff;
  return bytes;
}

/**
 * An item with only its required members. Items as the app writes them take
 * about 250 bytes of manifest each, so 100,000 of them would pass the 16 MiB
 * manifest limit before the row limit; lean rows keep the row count at its limit.
 */
function leanItem(i: number): Record<string, unknown> {
  return {
    id: `item-${String(i).padStart(6, "0")}`,
    title: "",
    type: "task",
    state: "todo",
    order: "V",
  };
}

/** Attachment rows of `files` generated files, and items making up `ROWS` rows in all. */
async function seed(db: LocalDatabase, files: number): Promise<void> {
  await bulkWrite(db, "items", range(ROWS - files, leanItem));
  const rows: Attachment[] = [];
  for (let n = 0; n < files; n += 1) {
    rows.push({
      id: `att-${String(n).padStart(4, "0")}`,
      itemId: "item-000000",
      commentId: null,
      filename: `file-${n}.bin`,
      mime: "application/octet-stream",
      size: FILE_BYTES,
      checksum: `sha256:${await sha256HexAsync(fileBytes(n))}`,
      storageKey: `stored/${n}`,
      thumbKey: null,
      status: "stored",
      createdAt: "2025-01-01T10:00:00.000Z",
      updatedAt: "2025-01-01T10:00:00.000Z",
    });
  }
  await bulkWrite(db, "attachments", rows);
}

const source = {
  getAttachment: (row: { id: string }) => fileBytes(Number(row.id.slice(4))),
  getAsset: () => undefined,
};

function heapMiB(): number {
  const memory = (
    performance as Performance & { memory?: { usedJSHeapSize: number } }
  ).memory;
  return memory === undefined
    ? -1
    : Math.round(memory.usedJSHeapSize / 1_048_576);
}

async function exportFile(
  files: number,
): Promise<{ file: File; exportMs: number }> {
  return withEngine(`backup-source-${files}`, async (engine) => {
    await seed(engine.ctx.db, files);
    const pieces: Uint8Array[] = [];
    const { ms: exportMs } = await timed(() =>
      writeBackup(engine.ctx, source, (piece) => void pieces.push(piece)),
    );
    return {
      file: new File(pieces as BlobPart[], "bench.quomabackup"),
      exportMs,
    };
  });
}

async function restoreRun(
  files: number,
  report: Report,
): Promise<Measurement[]> {
  const mb = (files * FILE_BYTES) / 1_000_000;
  const { file, exportMs } = await exportFile(files);
  report(
    `archive of ${mb} MB: ${(file.size / 1_000_000).toFixed(0)} MB written in ${exportMs.toFixed(0)} ms`,
  );
  const measurements = [
    ms(`backup.export${mb}`, `export of ${ROWS} rows and ${mb} MB`, exportMs),
  ];
  if (files === 250) {
    const opened = await timed(() => openBackupArchive(file));
    check(
      opened.result.manifest.files.length === files,
      "every file entry opened",
    );
    measurements.push(
      ms(
        "backup.open500",
        `open and verify a ${mb} MB archive from a File`,
        opened.ms,
      ),
    );
    report(`opened and verified in ${opened.ms.toFixed(0)} ms`);
  }
  await withEngine(`backup-target-${files}`, async (engine) => {
    if (files === 250) {
      await bulkWrite(
        engine.ctx.db,
        "items",
        range(ROWS / 2, (i) => leanItem(i * 2)),
      );
      const preview = await timed(() => previewBackup(engine.ctx, file));
      check(
        preview.result.added + preview.result.kept + preview.result.updated ===
          ROWS,
        "preview counted every row",
      );
      measurements.push(
        ms("backup.preview100k", `preview over ${ROWS} rows`, preview.ms),
      );
      report(`preview over ${ROWS} rows in ${preview.ms.toFixed(0)} ms`);
    }
    const before = heapMiB();
    try {
      const restored = await timed(() => restoreBackup(engine.ctx, file));
      check(restored.result.files === files, "every file restored");
      check(
        (await engine.ctx.db.localFiles.count()) === files,
        "local files stored",
      );
      measurements.push(
        ms(
          `backup.restore${mb}`,
          `restore of ${ROWS} rows and ${mb} MB in one transaction`,
          restored.ms,
        ),
      );
      measurements.push(
        count(
          `backup.restore${mb}.completed`,
          `restore of ${mb} MB completed`,
          1,
        ),
      );
      report(
        `restore of ${ROWS} rows and ${mb} MB in ${restored.ms.toFixed(0)} ms`,
      );
    } catch (error) {
      report(`restore of ${mb} MB did not complete: ${String(error)}`);
      measurements.push(
        count(
          `backup.restore${mb}.completed`,
          `restore of ${mb} MB completed`,
          0,
        ),
      );
    }
    report(`heap ${before} MiB before the restore, ${heapMiB()} MiB after`);
  });
  return measurements;
}

export async function backup(report: Report): Promise<Measurement[]> {
  return [
    ...(await restoreRun(100, report)),
    ...(await restoreRun(250, report)),
  ];
}
