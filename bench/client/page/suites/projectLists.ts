/**
 * Lists of projects and areas: a project screen with 30 headings and 1,000 items from set-up to its
 * first painted frame and until every item is drawn, and one item moved into a heading from the store's change to the painted
 * frame (its cost as the Inbox's frames count it, without the wait for the display); an area screen with 200 project rows, mount to first painted frame; and the icon cropper's
 * square drawn and encoded from a decoded 4000 x 3000 picture.
 */

import { createPinia, setActivePinia } from "pinia";
import { createApp, nextTick, type Component } from "vue";
import { createMemoryHistory, createRouter } from "vue-router";
import {
  setEngine,
  useAreasStore,
  useAssetsStore,
  useHeadingsStore,
  useItemsStore,
  useProjectsStore,
  type Heading,
  type Item,
  type Project,
} from "../../../../client/core/index";
import {
  makeArea,
  makeHeading,
  makeItem,
  makeProject,
} from "../../../../client/core/testing/fixtures/rows";
import { cropToSquare } from "../../../../client/lists/containers/cropToSquare";
import AreaScreen from "../../../../client/lists/screens/AreaScreen.vue";
import ProjectScreen from "../../../../client/lists/screens/ProjectScreen.vue";
import { check, frameWhen, type Measurement, ms, percentiles, quantile, type Report, within, nextFrame } from "../measure";
import { bulkWrite, range, withEngine } from "../seed";
import { storeChangeCost } from "../frameCost";

const HEADINGS = 30;
const PROJECT_ITEMS = 1_000;
const PROJECT_MOUNT_BUDGET_MS = 400;
const ENTITY_ROWS = 200;
const ENTITY_MOUNT_BUDGET_MS = 100;
const CROP_BUDGET_MS = 150;
const FRAME_MS = 16;


const headingId = (index: number) => `heading-${String(index).padStart(2, "0")}`;
const key = (index: number) => `V${String(index).padStart(4, "0")}`;

/** One project with 30 headings; its 1,000 open items spread over them, a few with no heading. */
function projectRows(): { project: Project; headings: Heading[]; items: Item[] } {
  const project = makeProject("big", { name: "Big project", areaId: "home" });
  const headings = range(HEADINGS, (index) =>
    makeHeading(headingId(index), "big", {
      title: `Heading ${index}`,
      order: key(index),
    }),
  );
  const items = range(PROJECT_ITEMS, (index) => {
    const fields: Partial<Item> = {
      title: `Step ${index} of the big project`,
      projectId: "big",
      areaId: "home",
      order: key(index),
    };
    if (index % 40 !== 0) fields.headingId = headingId(index % HEADINGS);
    if (index % 9 === 0) fields.tags = ["work"];
    return makeItem(`step-${String(index).padStart(4, "0")}`, fields);
  });
  return { project, headings, items };
}

function mountScreen(screen: Component, props: Record<string, unknown>) {
  const host = document.createElement("div");
  host.style.cssText = "width: 1000px; height: 800px; overflow: auto;";
  document.body.append(host);
  const pinia = createPinia();
  setActivePinia(pinia);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: "/:rest(.*)*", component: { render: () => null } }],
  });
  const app = createApp(screen, props).use(pinia).use(router);
  return { app, host, router };
}

const reloadStores = () =>
  Promise.all([
    useAreasStore().reload(),
    useProjectsStore().reload(),
    useHeadingsStore().reload(),
    useItemsStore().reload(),
    useAssetsStore().reload(),
  ]);

/** The section key the list draws the item's cell under. */
const sectionOf = (host: HTMLElement, id: string) =>
  host
    .querySelector(`[data-rid="${id}"]`)
    ?.closest<HTMLElement>(".list-row-cell")?.dataset.section;

async function projectScreen(report: Report): Promise<Measurement[]> {
  return withEngine("lists-project", async (engine) => {
    const { project, headings, items: rows } = projectRows();
    await bulkWrite(engine.ctx.db, "areas", [makeArea("home", { name: "Home" })]);
    await bulkWrite(engine.ctx.db, "projects", [project]);
    await bulkWrite(engine.ctx.db, "headings", headings);
    await bulkWrite(engine.ctx.db, "items", rows);
    setEngine(engine);

    report("mounting a project with 30 headings and 1,000 items");
    const mountSamples: number[] = [];
    const drawnSamples: number[] = [];
    for (let run = 0; run < 8; run++) {
      const start = performance.now();
      const { app, host, router } = mountScreen(ProjectScreen, { projectId: "big" });
      await router.push("/project/big");
      await reloadStores();
      app.mount(host);
      await nextTick();
      await nextFrame();
      const elapsed = performance.now() - start;
      check(host.querySelector(".list-row-cell") !== null, "the project's first items are shown");
      await frameWhen(
        () => host.querySelectorAll(".list-row-cell").length === PROJECT_ITEMS,
        "every item of the project is drawn",
      );
      const drawn = performance.now() - start;
      app.unmount();
      host.remove();
      if (run >= 2) {
        mountSamples.push(elapsed);
        drawnSamples.push(drawn);
      }
    }

    report("moving an item into a heading");
    const { app, host, router } = mountScreen(ProjectScreen, { projectId: "big" });
    await router.push("/project/big");
    await reloadStores();
    app.mount(host);
    await nextTick();
    await nextFrame();
    const items = useItemsStore();
    const headingsStore = useHeadingsStore();
    const moveSamples: number[] = [];
    for (let run = 0; run < 30; run++) {
      const index = run * 7 + 1;
      const id = `step-${String(index).padStart(4, "0")}`;
      const target = headingId(((index % HEADINGS) + 7) % HEADINGS);
      check(items.byId.get(id)?.headingId !== target, "the item starts elsewhere");
      const cost = await storeChangeCost(
        () => items.byId.get(id)?.headingId,
        () => headingsStore.setItemHeading(id, target),
        host,
      );
      moveSamples.push(cost.frame);
      check(
        sectionOf(host, id) === target,
        "the moved item is drawn under its new heading",
      );
    }
    app.unmount();
    host.remove();
    return [
      within(
        ms(
          "lists.project.mount.p50",
          "project with 30 headings and 1,000 items, set-up to first painted frame p50",
          quantile(mountSamples, 0.5),
        ),
        PROJECT_MOUNT_BUDGET_MS,
      ),
      ms(
        "lists.project.drawn.p50",
        "project with 30 headings and 1,000 items, set-up until every item is drawn p50",
        quantile(drawnSamples, 0.5),
      ),
      ...percentiles(
        "lists.project.moveToHeading",
        "move one item into a heading, store change to painted frame",
        moveSamples,
      ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m)),
    ];
  });
}

async function areaScreen(report: Report): Promise<Measurement[]> {
  return withEngine("lists-area", async (engine) => {
    await bulkWrite(engine.ctx.db, "areas", [makeArea("home", { name: "Home", color: "teal" })]);
    await bulkWrite(
      engine.ctx.db,
      "projects",
      range(ENTITY_ROWS, (index) =>
        makeProject(`project-${String(index).padStart(3, "0")}`, {
          name: `Project ${index}`,
          areaId: "home",
          order: key(index),
        }),
      ),
    );
    await bulkWrite(
      engine.ctx.db,
      "items",
      range(ENTITY_ROWS * 3, (index) =>
        makeItem(`task-${String(index).padStart(4, "0")}`, {
          projectId: `project-${String(index % ENTITY_ROWS).padStart(3, "0")}`,
          areaId: "home",
          completedAt: index % 3 === 0 ? "2025-03-01T10:00:00.000Z" : undefined,
        }),
      ),
    );
    setEngine(engine);

    report("mounting an area screen with 200 project rows");
    const samples: number[] = [];
    for (let run = 0; run < 10; run++) {
      const { app, host, router } = mountScreen(AreaScreen, { areaId: "home" });
      await router.push("/area/home");
      await reloadStores();
      const start = performance.now();
      app.mount(host);
      await nextTick();
      await nextFrame();
      const elapsed = performance.now() - start;
      check(
        host.querySelectorAll('[data-testid="project-row"]').length === ENTITY_ROWS,
        "every project row is shown",
      );
      app.unmount();
      host.remove();
      if (run >= 2) samples.push(elapsed);
    }
    return [
      within(
        ms(
          "lists.entityRows.mount.p50",
          "area screen with 200 project rows, mount to first painted frame p50",
          quantile(samples, 0.5),
        ),
        ENTITY_MOUNT_BUDGET_MS,
      ),
    ];
  });
}

/** A decoded 4000 x 3000 picture with detail everywhere, so the encoder has real work. */
async function decodedPicture(): Promise<ImageBitmap> {
  const canvas = new OffscreenCanvas(4000, 3000);
  const context = canvas.getContext("2d");
  check(context !== null, "a 2d canvas");
  for (let band = 0; band < 60; band++) {
    context.fillStyle = `hsl(${band * 6} 70% ${30 + (band % 5) * 10}%)`;
    context.fillRect(0, band * 50, 4000, 50);
  }
  context.strokeStyle = "#fff";
  for (let line = 0; line < 400; line++) {
    context.beginPath();
    context.moveTo((line * 97) % 4000, 0);
    context.lineTo((line * 211) % 4000, 3000);
    context.stroke();
  }
  return createImageBitmap(canvas);
}

async function crop(report: Report): Promise<Measurement[]> {
  report("cropping a 4000 x 3000 picture to its icon");
  const picture = await decodedPicture();
  const samples: number[] = [];
  for (let run = 0; run < 12; run++) {
    const start = performance.now();
    const result = await cropToSquare(picture, { x: 500, y: 0, size: 3000 });
    const elapsed = performance.now() - start;
    check(result !== null && result.blob.size > 0, "the crop gave a picture");
    check(result.size === 512, "the crop is 512 px square");
    if (run >= 2) samples.push(elapsed);
  }
  picture.close();
  return [
    within(
      ms(
        "lists.cropToSquare.p50",
        "icon crop of a decoded 4000x3000 picture, draw and encode p50",
        quantile(samples, 0.5),
      ),
      CROP_BUDGET_MS,
    ),
  ];
}

/** Every measurement of the project and area lists, in the order above. */
export async function projectLists(report: Report): Promise<Measurement[]> {
  return [
    ...(await projectScreen(report)),
    ...(await areaScreen(report)),
    ...(await crop(report)),
  ];
}
