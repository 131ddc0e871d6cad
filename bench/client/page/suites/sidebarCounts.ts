/**
 * The sidebar's counts after the items store's rows were replaced: 10,000 rows of every kind swapped
 * for changed copies, then `counts` and `navGroups` read until they settle. The recount must fit in a
 * frame's share, so it never blocks one (p95 within 8 ms).
 */

import { createPinia, setActivePinia } from "pinia";
import { effectScope } from "vue";
import {
  type Item,
  setEngine,
  useItemsStore,
  useProjectsStore,
} from "../../../../client/core/index";
import { useSidebarNav } from "../../../../client/shell/nav/useSidebarNav";
import {
  check,
  type Measurement,
  percentiles,
  type Report,
  within,
} from "../measure";
import {
  bulkWrite,
  mixedItem,
  range,
  seedMixedItems,
  withEngine,
} from "../seed";

const FRAME_SHARE_MS = 8;
const ROWS = 10_000;
const ROUNDS = 12;

export async function sidebarCounts(report: Report): Promise<Measurement[]> {
  return withEngine("sidebar-counts", async (engine) => {
    await seedMixedItems(engine.ctx.db, ROWS);
    setEngine(engine);
    setActivePinia(createPinia());
    const projects = useProjectsStore();
    const items = useItemsStore();
    await projects.reload();
    await items.reload();
    const scope = effectScope();
    const nav = scope.run(() => useSidebarNav())!;
    // Two versions of the rows written in turn: the seeded ones, and the same ones all changed
    // (every row completed or reopened), so each round moves the counts. The store takes each
    // version whole, as after a sync pull, and the recount is timed from there.
    const seeded = range(ROWS, (i) => mixedItem(i));
    const changed: Item[] = seeded.map(({ completedAt, ...row }) =>
      completedAt ? row : { ...row, completedAt: "2025-03-01T18:00:00.000Z" },
    );
    void nav.navGroups.value;
    report(`recounting ${ROWS} rows ${ROUNDS} times`);
    const samples: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      await bulkWrite(
        engine.ctx.db,
        "items",
        round % 2 === 0 ? changed : seeded,
      );
      await items.reload();
      const start = performance.now();
      const counts = nav.counts.value;
      const groups = nav.navGroups.value;
      samples.push(performance.now() - start);
      check(
        counts.today === items.today.length &&
          counts.inbox === items.inbox.length,
        "the counts equal the lengths of the Today and Inbox lists",
      );
      const inboxRow = groups.flat().find((row) => row.id === "inbox");
      check(inboxRow?.count === counts.inbox, "the Inbox row shows the count");
    }
    scope.stop();
    return percentiles(
      "sidebarCounts.recount",
      `recount ${ROWS} rows (counts, navGroups)`,
      samples,
    ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_SHARE_MS) : m));
  });
}
