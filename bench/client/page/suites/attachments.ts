/**
 * Attachments: preparing a large photo (checksum, thumbnail, two staged records), the checksum
 * of a large file, a cached read, and the memory one upload and one download of a large file
 * hold on the fetch path.
 */

import {
  AttachmentService,
  BlobCache,
  type ByteFetchFunction as FetchFunction,
  createEngine,
  fileChecksum,
  prepareAttachmentFile,
} from "../../../../client/core/index";
import {
  dropDatabase,
  uniqueDatabaseName,
} from "../../../../client/core/testing/fixtures/databases";
import {
  createFakeFileUrls,
  FAKE_OBJECTS_ORIGIN,
} from "../../../../client/core/testing/fakeFileUrls";
import { makeAttachment } from "../../../../client/core/testing/fixtures/files";
import {
  check,
  count,
  type Measurement,
  ms,
  percentiles,
  quantile,
  relativeTo,
  type Report,
  timed,
  within,
} from "../measure";

const MB = 1024 * 1024;

async function withService<T>(
  fetchBytes: FetchFunction | undefined,
  body: (parts: {
    engine: ReturnType<typeof createEngine>;
    blobs: BlobCache;
    service: AttachmentService;
    urls: ReturnType<typeof createFakeFileUrls>;
  }) => Promise<T>,
): Promise<T> {
  const engine = createEngine({
    dbName: uniqueDatabaseName("bench-attachments"),
    locks: null,
  });
  const blobs = new BlobCache({
    dbName: uniqueDatabaseName("bench-attachment-blobs"),
    maxBytes: 1 << 30,
  });
  const urls = createFakeFileUrls();
  const service = new AttachmentService({
    attachments: engine.ctx.attachments,
    blobs,
    transport: urls.attachments,
    clock: engine.ctx.clock,
    runMutation: engine.ctx.runMutation,
    fetch: fetchBytes ?? urls.store.fetch,
  });
  try {
    return await body({ engine, blobs, service, urls });
  } finally {
    await dropDatabase(blobs.db);
    await dropDatabase(engine.ctx.db);
  }
}

/** A JPEG of the size with photo-like detail: tiles of varying colour, a few megabytes encoded. */
async function photo(width: number, height: number): Promise<File> {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext("2d")!;
  const tile = 12;
  let seed = 7;
  const next = () =>
    (seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648) / 2_147_483_648;
  for (let y = 0; y < height; y += tile) {
    for (let x = 0; x < width; x += tile) {
      const shade = Math.floor(((x + y) / (width + height)) * 200);
      context.fillStyle = `rgb(${shade + next() * 55}, ${120 + next() * 80}, ${255 - shade - next() * 40})`;
      context.fillRect(x, y, tile, tile);
    }
  }
  const blob = await canvas.convertToBlob({ type: "image/jpeg", quality: 0.9 });
  return new File([blob], "photo.jpg", { type: "image/jpeg" });
}

async function prepare(report: Report): Promise<Measurement[]> {
  const file = await photo(4000, 3000);
  return withService(undefined, async ({ engine, blobs, service }) => {
    const samples: number[] = [];
    for (let run = 0; run < 7; run += 1) {
      const { ms: took, result } = await timed(() =>
        prepareAttachmentFile(engine, service, file),
      );
      check(
        result.width === 4000 && result.height === 3000,
        "the photo keeps its size",
      );
      check(
        (await blobs.db.blobs.get(`${result.id}#thumb`))?.type === "image/jpeg",
        "a JPEG thumbnail is staged",
      );
      samples.push(took);
    }
    report(
      `prepareAttachmentFile 4000x3000 JPEG (${(file.size / MB).toFixed(1)} MB) p50 ${quantile(samples, 0.5).toFixed(0)} ms`,
    );
    return percentiles(
      "p7.prepare.jpeg4000x3000",
      "prepareAttachmentFile, 4000x3000 JPEG",
      samples,
    ).map((measurement) =>
      measurement.id.endsWith(".p50") ? within(measurement, 300) : measurement,
    );
  });
}

async function checksum(report: Report): Promise<Measurement[]> {
  const bytes = new Blob([new Uint8Array(100 * MB).map((_, i) => i % 251)]);
  const samples: number[] = [];
  for (let run = 0; run < 5; run += 1) {
    const { ms: took, result } = await timed(() => fileChecksum(bytes));
    check(/^sha256:[0-9a-f]{64}$/.test(result), "a checksum");
    samples.push(took);
  }
  const median = quantile(samples, 0.5);
  report(
    `fileChecksum 100 MB: ${median.toFixed(0)} ms, ${(100 / (median / 1000)).toFixed(0)} MB/s`,
  );
  // 300 MB/s or better: 100 MB in at most 333 ms.
  return [
    within(
      ms(
        "p7.checksum.100MB",
        "fileChecksum of 100 MB (median; 333 ms is 300 MB/s)",
        median,
      ),
      333,
    ),
  ];
}

function requested<T>(request: IDBRequest): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result as T);
    request.onerror = () => reject(request.error);
  });
}

interface StoredBytes {
  key: string;
  buffer: ArrayBuffer;
  type: string;
  lastAccess: number;
}

/**
 * What a cache hit costs at the least, raw, on the same record: its read; the read and the
 * Blob built from its bytes; and those with the record written again under a new access stamp
 * (a stored value is rewritten whole, bytes included).
 */
async function rawHits(
  blobs: BlobCache,
  key: string,
  runs: number,
): Promise<Record<"read" | "readAsBlob" | "readAsBlobTouched", number>> {
  const backend = blobs.db.backendDB();
  const read = async (mode: IDBTransactionMode) => {
    const transaction = backend.transaction("blobs", mode);
    const record = await requested<StoredBytes>(
      transaction.objectStore("blobs").get(key),
    );
    return { transaction, record };
  };
  const medians = { read: 0, readAsBlob: 0, readAsBlobTouched: 0 };
  for (const mode of Object.keys(medians) as (keyof typeof medians)[]) {
    const samples: number[] = [];
    for (let run = 0; run < runs; run += 1) {
      const { ms: took, result } = await timed(async () => {
        const { transaction, record } = await read(
          mode === "readAsBlobTouched" ? "readwrite" : "readonly",
        );
        if (mode === "read") return record.buffer.byteLength;
        const blob = new Blob([record.buffer], { type: record.type });
        if (mode === "readAsBlobTouched") {
          transaction
            .objectStore("blobs")
            .put({ ...record, lastAccess: record.lastAccess + 1 });
          await new Promise((resolve, reject) => {
            transaction.oncomplete = resolve;
            transaction.onerror = () => reject(transaction.error);
          });
        }
        return blob.size;
      });
      check(result === MB, "the raw read holds the cached bytes");
      samples.push(took);
    }
    medians[mode] = quantile(samples, 0.5);
  }
  return medians;
}

async function cachedRead(report: Report): Promise<Measurement[]> {
  return withService(undefined, async ({ engine, blobs, service }) => {
    const row = makeAttachment("cached-1", { size: MB });
    await engine.ctx.attachments.put(row);
    await service.stageLocal(
      row.id,
      new Blob([new Uint8Array(MB).fill(3)], { type: "image/png" }),
    );
    const samples: number[] = [];
    for (let run = 0; run < 50; run += 1) {
      const { ms: took, result } = await timed(() => service.getBlob(row));
      check(result?.size === MB, "a cache hit");
      samples.push(took);
    }
    report(
      `getBlob of a cached 1 MB file p50 ${quantile(samples, 0.5).toFixed(2)} ms`,
    );
    const raw = await rawHits(blobs, row.id, 50);
    const touched = ms(
      "p7.getBlob.cached1MB.rawTouched",
      "raw read of that record, its Blob and the record written with a new stamp p50",
      raw.readAsBlobTouched,
    );
    return [
      ...percentiles(
        "p7.getBlob.cached1MB",
        "getBlob of a cached 1 MB file",
        samples,
      ).map((measurement) =>
        measurement.id.endsWith(".p50")
          ? relativeTo(within(measurement, 5), touched)
          : measurement,
      ),
      ms(
        "p7.getBlob.cached1MB.rawRead",
        "raw read of that 1 MB record p50",
        raw.read,
      ),
      ms(
        "p7.getBlob.cached1MB.rawBlob",
        "raw read of that record and the Blob of its bytes p50",
        raw.readAsBlob,
      ),
      touched,
    ];
  });
}

interface ChromeMemory {
  usedJSHeapSize: number;
}

function heapUsed(): number {
  return (
    (performance as unknown as { memory?: ChromeMemory }).memory
      ?.usedJSHeapSize ?? 0
  );
}

/** The peak of the page's JS heap above its level at the start, sampled while `run` works. */
async function peakAbove<T>(
  run: () => Promise<T>,
): Promise<{ peak: number; result: T }> {
  const start = heapUsed();
  let peak = start;
  const timer = setInterval(() => (peak = Math.max(peak, heapUsed())), 2);
  try {
    const result = await run();
    peak = Math.max(peak, heapUsed());
    return { peak: peak - start, result };
  } finally {
    clearInterval(timer);
  }
}

/**
 * Object storage on the far side of the network: a PUT takes the body's size without reading it
 * into the page, a GET streams `size` bytes made as they are read, so that only the page's own
 * copies count.
 */
function remoteStorage(size: number): {
  fetch: FetchFunction;
  received: () => number;
} {
  let received = 0;
  const fetch: FetchFunction = async (_input, init) => {
    if (init?.method === "PUT") {
      // A real PUT streams the blob from outside the page's heap; only its size is taken here.
      received += (init.body as Blob).size;
      return new Response(null, { status: 200 });
    }
    let sent = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        if (sent >= size) return controller.close();
        const chunk = new Uint8Array(Math.min(MB, size - sent)).fill(5);
        sent += chunk.length;
        controller.enqueue(chunk);
      },
    });
    return new Response(body, {
      status: 200,
      headers: { "content-length": String(size) },
    });
  };
  return { fetch, received: () => received };
}

async function transferMemory(report: Report): Promise<Measurement[]> {
  const size = 50 * MB;
  const remote = remoteStorage(size);
  return withService(remote.fetch, async ({ engine, service, urls }) => {
    const row = makeAttachment("big-1", {
      size,
      mime: "application/octet-stream",
    });
    await engine.ctx.attachments.put(row);
    await service.stageLocal(
      row.id,
      new Blob([new Uint8Array(size).fill(5)], { type: row.mime }),
    );
    const upload = await peakAbove(() => service.upload(row));
    check(upload.result, "the upload stored the bytes");
    const stored = (await engine.ctx.attachments.get(row.id))!;
    await service.discardLocal(row.id);
    // The fake URL client hands out download addresses of objects its store knows.
    urls.store.objects.set(`${FAKE_OBJECTS_ORIGIN}/o/${stored.storageKey}`, {
      bytes: new Uint8Array(),
      mime: row.mime,
    });
    const download = await peakAbove(() =>
      service.getBlob(stored, "full", { onProgress: () => undefined }),
    );
    check(download.result?.size === size, "the download answered every byte");
    check(remote.received() === size, "the PUT carried every byte");
    const mb = (bytes: number) => Math.round((bytes / MB) * 10) / 10;
    report(
      `50 MB over fetch: JS heap peak +${mb(upload.peak)} MB uploading, +${mb(download.peak)} MB downloading`,
    );
    return [
      count(
        "p7.memory.upload50MB",
        "JS heap peak above start while uploading 50 MB (MB)",
        mb(upload.peak),
      ),
      count(
        "p7.memory.download50MB",
        "JS heap peak above start while downloading 50 MB (MB)",
        mb(download.peak),
      ),
    ];
  });
}

export async function attachments(report: Report): Promise<Measurement[]> {
  return [
    ...(await prepare(report)),
    ...(await checksum(report)),
    ...(await cachedRead(report)),
    ...(await transferMemory(report)),
  ];
}
