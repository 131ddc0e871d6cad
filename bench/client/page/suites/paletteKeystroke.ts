/**
 * The command palette over a large workspace: typing ten characters into it until the result
 * list is patched and laid out, long tasks while typing, and the load of the comments and file
 * names at an opening (recorded without a budget: it runs per opening, never per keystroke).
 */

import { createPinia, setActivePinia } from "pinia";
import { createApp, h, nextTick, ref } from "vue";
import {
  setEngine,
  useAreasStore,
  useHeadingsStore,
  useItemsStore,
  useProjectsStore,
} from "../../../../client/core/index";
import {
  makeComment,
  richTextDoc,
} from "../../../../client/core/testing/fixtures/rows";
import { itemSearchExtras } from "../../../../client/app/palette/itemSearchExtras";
import CommandPalette from "../../../../client/app/palette/CommandPalette.vue";
import { createAppRouter } from "../../../../client/app/router/createAppRouter";
import { paletteWorkspace } from "../../../../client/app/testing/paletteWorkspace";
import { check, count, type Measurement, ms, percentiles, quantile, type Report, within, nextFrame } from "../measure";
import { bulkWrite, withEngine } from "../seed";

const FRAME_MS = 16;
const LONG_TASK_MS = 50;
const TYPED = "review pla";


export async function paletteKeystroke(report: Report): Promise<Measurement[]> {
  return withEngine("palette", async (engine) => {
    const workspace = paletteWorkspace();
    report("seeding 10,000 items and 10,000 comments");
    await bulkWrite(engine.ctx.db, "areas", workspace.areas);
    await bulkWrite(engine.ctx.db, "projects", workspace.projects);
    await bulkWrite(engine.ctx.db, "headings", workspace.headings);
    await bulkWrite(engine.ctx.db, "items", workspace.items);
    const comments = workspace.items.map((item, index) =>
      makeComment(`c${String(index).padStart(6, "0")}`, item.id, {
        body: richTextDoc(
          workspace.comments.get(item.id) ?? `comment ${index}`,
        ),
      }),
    );
    await bulkWrite(engine.ctx.db, "comments", comments);

    report("loading the extras");
    const loads: number[] = [];
    for (let run = 0; run < 6; run++) {
      const start = performance.now();
      const extras = await itemSearchExtras(engine.ctx);
      loads.push(performance.now() - start);
      check(extras.size === comments.length, "every item has its comment text");
    }

    setEngine(engine);
    setActivePinia(createPinia());
    const stores = [
      useItemsStore(),
      useProjectsStore(),
      useAreasStore(),
      useHeadingsStore(),
    ];
    await Promise.all(stores.map((store) => store.reload()));
    check(
      useItemsStore().items.length === workspace.items.length,
      "the items store holds every item",
    );

    const router = createAppRouter({
      memoryHistory: true,
      screens: {},
      hooks: { openQuickAdd: () => undefined },
    });
    await router.push("/inbox");
    const open = ref(false);
    const host = document.createElement("div");
    document.body.append(host);
    const app = createApp({
      render: () => h(CommandPalette, { open: open.value }),
    });
    app.use(router);
    app.mount(host);
    open.value = true;
    await nextTick();
    const field = document.querySelector<HTMLInputElement>(
      'input[role="combobox"]',
    );
    check(field !== null, "the palette opened");
    // Typing starts once the extras are in and the sources that hold them are folded: the list is
    // busy until then.
    const results = document.getElementById("command-results");
    for (
      let i = 0;
      i < 3000 && results?.getAttribute("aria-busy") !== "false";
      i++
    )
      await nextFrame();
    check(
      results?.getAttribute("aria-busy") === "false",
      "the extras loaded and the sources were folded",
    );

    report(`typing "${TYPED}"`);
    const longTasks: number[] = [];
    const observer =
      "PerformanceObserver" in window &&
      PerformanceObserver.supportedEntryTypes.includes("longtask")
        ? new PerformanceObserver((list) => {
            for (const entry of list.getEntries())
              longTasks.push(entry.duration);
          })
        : null;
    observer?.observe({ type: "longtask", buffered: false });
    const samples: number[] = [];
    const rounds = 5;
    for (let round = 0; round < rounds; round++) {
      for (let i = 1; i <= TYPED.length; i++) {
        await nextFrame();
        // One keystroke: the input event, the ranking, the patched list and its layout.
        const start = performance.now();
        field.value = TYPED.slice(0, i);
        field.dispatchEvent(new Event("input"));
        await nextTick();
        document.getElementById("command-results")?.getBoundingClientRect();
        samples.push(performance.now() - start);
      }
      check(
        document.querySelectorAll('[role="option"]').length > 0,
        "the typed query finds rows",
      );
      field.value = "";
      field.dispatchEvent(new Event("input"));
      await nextTick();
    }
    await nextFrame();
    observer?.disconnect();
    app.unmount();
    host.remove();

    return [
      ...percentiles(
        "palette.keystroke",
        "keystroke to the patched result list",
        samples,
      ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m)),
      within(
        count(
          "palette.longTasks",
          "long tasks over 50 ms while typing",
          longTasks.filter((duration) => duration > LONG_TASK_MS).length,
        ),
        0,
      ),
      ms(
        "palette.extrasLoad.p50",
        "comments and file names of 10,000 items at an opening p50",
        quantile(loads, 0.5),
      ),
    ];
  });
}
