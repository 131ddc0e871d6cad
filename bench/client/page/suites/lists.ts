/**
 * Lists: the Today screen over 500 rows across its sections, from set-up to its first painted
 * frame, and one completion from the store's change to the painted frame that drops the row.
 */

import { createPinia, setActivePinia } from "pinia";
import { createApp, nextTick, watch } from "vue";
import { createMemoryHistory, createRouter } from "vue-router";
import {
  addDaysToKey,
  localDateKey,
  setEngine,
  useItemsStore,
  type Item,
} from "../../../../client/core/index";
import { makeItem } from "../../../../client/core/testing/fixtures/rows";
import TodayScreen from "../../../../client/lists/screens/today/TodayScreen.vue";
import {
  check,
  type Measurement,
  ms,
  percentiles,
  quantile,
  type Report,
  within,
} from "../measure";
import { bulkWrite, withEngine } from "../seed";
import { listsInbox } from "./listsInbox";
import { projectLists } from "./projectLists";

const ROWS = 500;
const MOUNT_BUDGET_MS = 250;
const FRAME_MS = 16;

const nextFrame = () =>
  new Promise<number>((resolve) => requestAnimationFrame(resolve));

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

export async function lists(report: Report): Promise<Measurement[]> {
  const today = await withEngine("lists", async (engine) => {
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
  return [
    ...today,
    ...(await projectLists(report)),
    ...(await listsInbox(report)),
  ];
}
