/** The drivers' cost: a large pull started by leadership against a bare engine run, and uploads. */

import {
  accountKeyFor,
  AttachmentService,
  BlobCache,
  createAttachment,
  fileChecksum,
  setCurrentAccountKey,
  SyncEngine,
  type AppEngine,
} from "../../../../client/core/index";
import { createFakeFileUrls } from "../../../../client/core/testing/fakeFileUrls";
import {
  dropDatabase,
  uniqueDatabaseName,
} from "../../../../client/core/testing/fixtures/databases";
import {
  createFakeSyncServer,
  type FakeSyncServer,
} from "../../../../client/core/testing/fakeSyncServer";
import {
  createSession,
  type Session,
} from "../../../../client/sync/session/session";
import { createSyncStatus } from "../../../../client/sync/driver/syncStatus";
import { useSyncDriver } from "../../../../client/sync/driver/syncDriver";
import { useUploadDriver } from "../../../../client/sync/uploads/uploadDriver";
import { shallowRef, watch } from "vue";
import {
  check,
  count,
  type Measurement,
  ms,
  quantile,
  relativeTo,
  type Report,
} from "../measure";
import { itemId, mixedItem, withEngine } from "../seed";

const RUNS = 3;

function serverWith(changes: number): FakeSyncServer {
  const server = createFakeSyncServer();
  for (let i = 0; i < changes; i += 1)
    server.insert("items", itemId(i), mixedItem(i));
  return server;
}

async function signedIn(): Promise<Session> {
  const answer = {
    loggedIn: true,
    userId: "bench",
    workspaceId: "w-bench",
    workspaces: [],
    csrfToken: "c",
  };
  const session = createSession({
    apiBase: "https://bench.invalid",
    fetch: async () =>
      new Response(JSON.stringify(answer), {
        headers: { "Content-Type": "application/json" },
      }),
    storage: null,
    retry: null,
  });
  await session.refresh();
  // The drivers sync only a page whose database belongs to the session's account, as the
  // program's page after signing in.
  setCurrentAccountKey(accountKeyFor(answer.userId, answer.workspaceId));
  return session;
}

/** Counts the change notices that did not come from the engine's pulled chunks. */
function countNotices(engine: AppEngine): () => number {
  let notices = 0;
  engine.bus.onChange((notice) => {
    if (notice.source !== "remote") notices += 1;
  });
  return () => notices;
}

async function bareRun(
  changes: number,
): Promise<{ ms: number; notices: number }> {
  const server = serverWith(changes);
  return withEngine("bare", async (engine) => {
    const notices = countNotices(engine);
    const sync = new SyncEngine(engine.ctx, server.transport(), {
      notify: (n) => engine.bus.notifyChange(n),
    });
    const start = performance.now();
    const result = await sync.sync();
    const elapsed = performance.now() - start;
    check(result.pulled === changes, "every change pulled by the engine");
    return { ms: elapsed, notices: notices() };
  });
}

async function driverRun(
  changes: number,
  session: Session,
): Promise<{ ms: number; notices: number }> {
  const server = serverWith(changes);
  return withEngine("driver", async (engine) => {
    const notices = countNotices(engine);
    const status = createSyncStatus();
    const done = new Promise<void>((resolve) => {
      const stopWatch = watch(
        () => status.lastSyncedAt,
        (at) => {
          if (at === null) return;
          stopWatch();
          resolve();
        },
      );
    });
    const start = performance.now();
    const stop = useSyncDriver({
      session,
      engine,
      status,
      makeTransport: () => server.transport(),
      requestLeadership: (callback) => {
        callback();
        return () => undefined;
      },
      makeEventSource: () => null,
      channel: null,
      events: { window: null, document: null },
      storage: null,
      mountedScopeIds: () => [],
      purgeRevokedScopes: async () => [],
      reminderScopeIds: shallowRef([]),
      log: () => undefined,
    });
    await done;
    const elapsed = performance.now() - start;
    stop();
    check(
      status.phase === "disabled" &&
        (await engine.ctx.db.items.count()) === changes,
      "every row stored",
    );
    return { ms: elapsed, notices: notices() };
  });
}

export async function driverOverhead(report: Report): Promise<Measurement[]> {
  const changes = 10_000;
  const session = await signedIn();
  const bare: number[] = [];
  const driven: number[] = [];
  let driverNotices = 0;
  // Interleaved, so that a slow phase of the machine weighs on both.
  for (let run = 0; run < RUNS; run += 1) {
    const a = await bareRun(changes);
    const b = await driverRun(changes, session);
    bare.push(a.ms);
    driven.push(b.ms);
    check(a.notices === 0, "the bare engine notices only pulled chunks");
    driverNotices += b.notices;
  }
  const bareMs = ms(
    "driver.pull.bare.10k",
    "bare SyncEngine pull of 10k changes (median)",
    quantile(bare, 0.5),
  );
  const driverMs = ms(
    "driver.pull.driver.10k",
    "pull of 10k changes through the driver (median)",
    quantile(driven, 0.5),
  );
  report(
    `driver ${driverMs.value} ms against bare ${bareMs.value} ms; notices of its own ${driverNotices}`,
  );
  const extra = count(
    "driver.pull.driver.ownNotices",
    "change notices the driver adds",
    driverNotices,
  );
  return [
    bareMs,
    relativeTo(driverMs, bareMs, 1.02),
    { ...extra, maxValue: 0 },
  ];
}

const UPLOAD_COUNT = 20;
const UPLOAD_SIZE = 1024 * 1024;

/** Twenty staged 1 MB attachments until the upload driver has stored them all over fetch. */
export async function driverUploads(report: Report): Promise<Measurement[]> {
  const session = await signedIn();
  return withEngine("uploads", async (engine) => {
    const blobs = new BlobCache({
      dbName: uniqueDatabaseName("bench-upload-blobs"),
      maxBytes: 1 << 30,
    });
    const urls = createFakeFileUrls();
    const service = new AttachmentService({
      attachments: engine.ctx.attachments,
      blobs,
      transport: urls.attachments,
      clock: engine.ctx.clock,
      runMutation: engine.ctx.runMutation,
      fetch: urls.store.fetch,
    });
    try {
      for (let i = 0; i < UPLOAD_COUNT; i += 1) {
        const bytes = new Blob([new Uint8Array(UPLOAD_SIZE).fill(i)], {
          type: "application/octet-stream",
        });
        const id = `upload-${i}`;
        await service.stageLocal(id, bytes);
        await createAttachment(engine, {
          id,
          filename: `${id}.bin`,
          mime: bytes.type,
          size: bytes.size,
          checksum: await fileChecksum(bytes),
          itemId: null,
        });
      }
      const stored = async () =>
        (await engine.ctx.attachments.all()).filter(
          (row) => row.status === "stored",
        ).length;
      const start = performance.now();
      const finished = new Promise<void>((resolve) => {
        const off = engine.bus.onChange(() => {
          off();
          resolve();
        });
      });
      const stop = useUploadDriver({
        engine,
        session,
        // Without a progress listener the service sends the bytes with fetch, as measured here.
        service: {
          hasStaged: (id, variant) => service.hasStaged(id, variant),
          upload: (attachment) => service.upload(attachment),
        },
        transfers: { set: () => undefined, clear: () => undefined },
        requestLeadership: (callback: () => void) => {
          callback();
          return () => undefined;
        },
        channel: null,
        events: { window: null },
        log: () => undefined,
      });
      await finished;
      const elapsed = performance.now() - start;
      stop();
      check((await stored()) === UPLOAD_COUNT, "every attachment stored");
      report(
        `${UPLOAD_COUNT} uploads of 1 MB through the driver: ${elapsed.toFixed(0)} ms`,
      );
      return [
        ms(
          "driver.upload.20x1MB",
          `${UPLOAD_COUNT} attachments of 1 MB uploaded by the driver`,
          elapsed,
        ),
      ];
    } finally {
      await dropDatabase(blobs.db);
    }
  });
}
