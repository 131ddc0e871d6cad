/**
 * Lists: the Today screen over 500 rows across its sections, from set-up to its first painted
 * frame, and one completion from the store's change to the painted frame that drops the row; the
 * Trash's load over six tables of deleted rows in twenty deletion groups.
 */

import { createPinia, setActivePinia } from "pinia";
import { createApp, nextTick, watch } from "vue";
import { createMemoryHistory, createRouter } from "vue-router";
import {
  addDaysToKey,
  localDateKey,
  readDeletedRows,
  setEngine,
  TRASH_TABLES,
  useItemsStore,
  type Item,
  type SyncedRow,
} from "../../../../client/core/index";
import { makeAttachment } from "../../../../client/core/testing/fixtures/files";
import {
  makeArea,
  makeComment,
  makeHeading,
  makeItem,
  makeProject,
} from "../../../../client/core/testing/fixtures/rows";
import TodayScreen from "../../../../client/lists/screens/today/TodayScreen.vue";
import { buildTrashEntries } from "../../../../client/lists/screens/trash/trashEntries";
import { TRASH_PAGE } from "../../../../client/lists/screens/trash/useTrashEntries";
import { check, type Measurement, ms, percentiles, quantile, type Report, within, nextFrame } from "../measure";
import { bulkWrite, range, withEngine } from "../seed";
import { listsInbox } from "./listsInbox";
import { projectLists } from "./projectLists";

const ROWS = 500;
const MOUNT_BUDGET_MS = 250;
const FRAME_MS = 16;


/** 500 open rows: a fifth overdue, a fifth in the evening, the rest for today. */
function todayRows(): Item[] {
  const today = localDateKey(new Date());
  return Array.from({ length: ROWS }, (_, index) => {
    const fields: Partial<Item> = {
      title: `Row ${index} of the day`,
      order: `V${String(index).padStart(4, "0")}`,
      scheduledFor: index % 5 === 0 ? addDaysToKey(today, -1) : today,
    };
    if (index % 5 === 1) fields.evening = true;
    if (index % 10 === 2) fields.tags = ["work", "focus"];
    return makeItem(`today-${String(index).padStart(4, "0")}`, fields);
  });
}

function mountToday() {
  const host = document.createElement("div");
  host.style.cssText = "width: 1000px; height: 800px; overflow: auto;";
  document.body.append(host);
  const pinia = createPinia();
  setActivePinia(pinia);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: "/:rest(.*)*", component: { render: () => null } }],
  });
  const app = createApp(TodayScreen).use(pinia).use(router);
  return { app, host, router };
}

const rowCount = (host: HTMLElement) =>
  host.querySelectorAll(".list-row-cell").length;

async function todayScreen(report: Report): Promise<Measurement[]> {
  return withEngine("lists", async (engine) => {
    await bulkWrite(engine.ctx.db, "items", todayRows());
    setEngine(engine);

    report("mounting Today with 500 rows");
    const mountSamples: number[] = [];
    for (let run = 0; run < 8; run++) {
      const start = performance.now();
      const { app, host, router } = mountToday();
      await router.push("/");
      const items = useItemsStore();
      await items.reload();
      app.mount(host);
      await nextTick();
      await nextFrame();
      const elapsed = performance.now() - start;
      check(rowCount(host) === ROWS, "every row is shown");
      app.unmount();
      host.remove();
      if (run >= 2) mountSamples.push(elapsed);
    }

    report("completing one row");
    const { app, host, router } = mountToday();
    await router.push("/");
    const items = useItemsStore();
    await items.reload();
    app.mount(host);
    await nextTick();
    await nextFrame();
    const completeSamples: number[] = [];
    for (let run = 0; run < 30; run++) {
      const id = items.today[run]!.id;
      const changed = new Promise<number>((resolve) => {
        const stop = watch(
          () => items.today,
          () => {
            stop();
            resolve(performance.now());
          },
          { flush: "sync" },
        );
      });
      await items.complete(id);
      const start = await changed;
      await nextTick();
      await nextFrame();
      completeSamples.push(performance.now() - start);
      check(
        !items.today.some((item) => item.id === id),
        "the completed row left Today's open sections",
      );
    }
    app.unmount();
    host.remove();
    return [
      within(
        ms(
          "lists.today.mount.p50",
          "Today with 500 rows, set-up to first painted frame p50",
          quantile(mountSamples, 0.5),
        ),
        MOUNT_BUDGET_MS,
      ),
      ...percentiles(
        "lists.today.complete",
        "complete one Today row, store change to painted frame",
        completeSamples,
      ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m)),
    ];
  });
}

const TRASH_DELETED_PER_TABLE = TRASH_PAGE + 1;
const TRASH_GROUPS = 20;
const TRASH_LIVE_ITEMS = 2_000;
const TRASH_BUDGET_MS = 50;

/** Each deletion group was one delete, at its own minute. */
const deletedAtOf = (group: number) =>
  new Date(Date.UTC(2025, 2, 10, 9, group)).toISOString();

/** One deleted row of the table, in the deletion group its index gives it. */
function deletedRow(
  table: (typeof TRASH_TABLES)[number],
  index: number,
): SyncedRow {
  const group = index % TRASH_GROUPS;
  const id = `${table}-${String(index).padStart(3, "0")}`;
  const marks = {
    deletedAt: deletedAtOf(group),
    deletionGroup: `group-${group}`,
  };
  switch (table) {
    case "items":
      return makeItem(id, { title: `Deleted task ${index}`, ...marks });
    case "projects":
      return makeProject(id, { name: `Deleted project ${index}`, ...marks });
    case "headings":
      return makeHeading(id, "projects-000", marks);
    case "areas":
      return makeArea(id, { name: `Deleted area ${index}`, ...marks });
    case "attachments":
      return makeAttachment(id, { itemId: "items-000", ...marks });
    case "comments":
      return makeComment(id, "items-000", marks);
  }
}

/** The Trash's load as its screen runs it: the deleted rows of one page, then their entries. */
async function trashLoad(report: Report): Promise<Measurement[]> {
  return withEngine("lists-trash", async (engine) => {
    for (const table of TRASH_TABLES)
      await bulkWrite(
        engine.ctx.db,
        table,
        range(TRASH_DELETED_PER_TABLE, (index) => deletedRow(table, index)),
      );
    await bulkWrite(
      engine.ctx.db,
      "items",
      range(TRASH_LIVE_ITEMS, (index) =>
        makeItem(`live-${String(index).padStart(5, "0")}`),
      ),
    );

    report("loading the Trash");
    const samples: number[] = [];
    for (let run = 0; run < 22; run++) {
      const start = performance.now();
      const read = await readDeletedRows(engine, TRASH_PAGE);
      const entries = buildTrashEntries(read, "Untitled");
      const elapsed = performance.now() - start;
      check(read.hasMore, "a table holds more deleted rows than one page");
      check(
        read.rows.length === TRASH_TABLES.length * TRASH_PAGE,
        "one page of every table is read",
      );
      check(read.groupItems.size === TRASH_GROUPS, "every group is counted");
      check(entries.length > 0, "the deletions are listed");
      if (run >= 2) samples.push(elapsed);
    }
    return [
      within(
        ms(
          "lists.trash.load.p50",
          `Trash load over ${TRASH_TABLES.length} tables of ${TRASH_DELETED_PER_TABLE} deleted rows in ${TRASH_GROUPS} groups p50`,
          quantile(samples, 0.5),
        ),
        TRASH_BUDGET_MS,
      ),
    ];
  });
}

export async function lists(report: Report): Promise<Measurement[]> {
  return [
    ...(await todayScreen(report)),
    ...(await trashLoad(report)),
    ...(await projectLists(report)),
    ...(await listsInbox(report)),
  ];
}
