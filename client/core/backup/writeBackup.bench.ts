import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { afterAll, bench, describe } from 'vitest';
import { createDesktopPlatform } from '../platform/desktop';
import { createFakeHost } from '../testing/fakeHost';
import { makeAttachment } from '../testing/fixtures/backups';
import { createTestEngine } from '../testing/fixtures/engines';
import { makeItem } from '../testing/fixtures/rows';
import type { ArchiveRow } from './manifest';
import { type BackupFileSource, writeBackup } from './writeBackup';
import type { ArchiveSink } from './zipWriter';

const FILES = 2_000;
const FILE_BYTES = 250_000;
const TOTAL_MB = (FILES * FILE_BYTES) / 1_000_000;

/** The bytes of file n: made when asked for, as a download would deliver them, and dropped after. */
function fileBytes(n: number): Uint8Array {
  const bytes = new Uint8Array(FILE_BYTES);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, n);
  for (let i = 4; i < FILE_BYTES; i += 4096) bytes[i] = (n * 7 + i) & 0xff;
  return bytes;
}

const engine = createTestEngine();
const ready = (async () => {
  await engine.ctx.db.items.put(makeItem('item-1'));
  const rows = [];
  for (let n = 0; n < FILES; n += 1)
    rows.push(await makeAttachment(`att-${String(n).padStart(5, '0')}`, fileBytes(n)));
  await engine.ctx.db.attachments.bulkPut(rows);
})();
afterAll(() => engine.drop());

const generated: BackupFileSource = {
  getAttachment: (row: ArchiveRow) => fileBytes(Number(row.id.slice(4))),
  getAsset: () => undefined,
};

// Live memory, not garbage waiting for a collection: collect before each sample.
setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc') as () => void;
const SAMPLE_EVERY = 250;

function memoryNow(): number {
  const usage = process.memoryUsage();
  return usage.heapUsed + usage.arrayBuffers;
}

/** Exports the database through the sink, printing throughput, sink calls and the memory peak. */
async function measuredExport(label: string, sink: ArchiveSink, calls: () => number): Promise<void> {
  await ready;
  collect();
  const idle = memoryNow();
  let peak = idle;
  let pieces = 0;
  let sampling = 0;
  const start = performance.now();
  await writeBackup(engine.ctx, generated, async (piece) => {
    pieces += 1;
    if (pieces % SAMPLE_EVERY === 0) {
      const before = performance.now();
      collect();
      peak = Math.max(peak, memoryNow());
      sampling += performance.now() - before;
    }
    await sink(piece);
  });
  const seconds = (performance.now() - start - sampling) / 1000;
  console.info(
    `[backup] ${label}: ${TOTAL_MB} MB in ${seconds.toFixed(2)} s (${(TOTAL_MB / seconds).toFixed(0)} MB/s), ` +
      `${calls()} sink calls, memory peak +${((peak - idle) / 1_048_576).toFixed(1)} MiB over idle ` +
      `(largest file ${(FILE_BYTES / 1_048_576).toFixed(2)} MiB)`,
  );
}

describe(`backup export of ${FILES} files, ${TOTAL_MB} MB`, () => {
  bench(
    'through a counting sink',
    async () => {
      let calls = 0;
      let bytes = 0;
      await measuredExport(
        'counting sink',
        (piece) => {
          calls += 1;
          bytes += piece.length;
        },
        () => calls,
      );
      if (bytes < FILES * FILE_BYTES) throw new Error('the archive lost bytes');
    },
    { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 },
  );

  bench(
    'through the desktop save writer over the fake host',
    async () => {
      const host = createFakeHost();
      const platform = await createDesktopPlatform('1.0.0', { selfUpdate: false, bridge: host.bridge });
      const writer = await platform.files.beginSave({
        name: 'bench.quomabackup',
        mimeType: 'application/zip',
      });
      if (writer === null) throw new Error('the fake host refused the save');
      const writes = () => host.calls.filter((call) => call.cmd === 'backup_write').length;
      await measuredExport('desktop save writer', (piece) => writer.write(piece), writes);
      await writer.abort();
    },
    { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 },
  );
});
