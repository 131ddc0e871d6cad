/** Sync: a large pull through the engine, and collecting and acknowledging a large outbox. */

import { type OutboxTicket, SyncEngine } from "../../../../client/core/index";
import { createFakeSyncServer } from "../../../../client/core/testing/fakeSyncServer";
import {
  check,
  type Measurement,
  ms,
  relativeTo,
  type Report,
  timed,
  within,
} from "../measure";
import { pagedBulkPuts } from "../references";
import { bulkWrite, itemId, mixedItem, range, withEngine } from "../seed";
import { driverOverhead, driverUploads } from "./syncDriver";

async function pull(changes: number, report: Report): Promise<Measurement[]> {
  return withEngine("pull", async (engine) => {
    const server = createFakeSyncServer();
    for (let i = 0; i < changes; i += 1)
      server.insert("items", itemId(i), mixedItem(i));
    const sync = new SyncEngine(engine.ctx, server.transport());
    const run = await timed(() => sync.sync());
    check(run.result.pulled === changes, "every change pulled");
    check(
      (await engine.ctx.db.items.count()) === changes,
      "every pulled row stored",
    );
    const k = `${changes / 1000}k`;
    const puts = await pagedBulkPuts(
      `p4.raw.bulkPut.${k}`,
      `raw bulkPut of ${k} rows in pages of 500`,
      "items",
      range(changes, (i) => mixedItem(i)),
    );
    report(
      `pull of ${changes} changes: ${run.ms.toFixed(0)} ms (raw bulkPut ${puts.value} ms)`,
    );
    return [
      puts,
      relativeTo(
        ms(`p4.pull.${k}`, `sync pull of ${k} changes`, run.ms),
        puts,
        3,
      ),
    ];
  });
}

/** What collecting the outbox reads at the least: every ticket and every row, raw, in one transaction. */
function rawOutboxRead(backend: IDBDatabase): Promise<number> {
  return new Promise((resolve, reject) => {
    const transaction = backend.transaction(
      ["syncOutbox", "items"],
      "readonly",
    );
    let read = 0;
    for (const table of ["syncOutbox", "items"]) {
      const request = transaction.objectStore(table).getAll();
      request.onsuccess = () => {
        read += (request.result as unknown[]).length;
      };
    }
    transaction.oncomplete = () => resolve(read);
    transaction.onerror = () => reject(transaction.error);
  });
}

async function collectAndAcknowledge(
  ticketCount: number,
  report: Report,
): Promise<Measurement[]> {
  return withEngine("outbox", async (engine) => {
    const { db } = engine.ctx;
    await bulkWrite(
      db,
      "items",
      range(ticketCount, (i) => mixedItem(i)),
      10_000,
    );
    const tickets = range<OutboxTicket>(ticketCount, (i) => ({
      id: `items:${itemId(i)}`,
      table: "items",
      recordId: itemId(i),
      version: `v-${i}`,
    }));
    await bulkWrite(db, "syncOutbox", tickets, 10_000);
    const sync = new SyncEngine(engine.ctx, createFakeSyncServer().transport());
    const raw = await timed(() => rawOutboxRead(db.backendDB()));
    check(
      raw.result === 2 * ticketCount,
      "the raw read holds every ticket and row",
    );
    const collected = await timed(() => sync.collectLocal());
    check(
      collected.result.changes.length === ticketCount,
      "a change per ticket",
    );
    const acknowledged = await timed(() =>
      sync.acknowledge(collected.result.tickets),
    );
    check((await db.syncOutbox.count()) === 0, "every ticket acknowledged");
    report(
      `collectLocal ${collected.ms.toFixed(0)} ms, acknowledge ${acknowledged.ms.toFixed(0)} ms (${ticketCount} tickets)`,
    );
    const k = `${ticketCount / 1000}k`;
    const rawMs = ms(
      `p4.collectLocal.${k}.raw`,
      `raw read of the ${k} tickets and the items table, one transaction`,
      raw.ms,
    );
    return [
      rawMs,
      relativeTo(
        within(
          ms(
            `p4.collectLocal.${k}`,
            `collectLocal with ${k} tickets`,
            collected.ms,
          ),
          1_500,
        ),
        rawMs,
      ),
      ms(`p4.acknowledge.${k}`, `acknowledge of ${k} tickets`, acknowledged.ms),
    ];
  });
}

export async function sync(report: Report): Promise<Measurement[]> {
  return [
    ...(await pull(10_000, report)),
    ...(await collectAndAcknowledge(100_000, report)),
    ...(await driverOverhead(report)),
    ...(await driverUploads(report)),
  ];
}
