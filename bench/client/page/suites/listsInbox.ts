/**
 * Lists, the Inbox drawn with the program's stylesheet over an items store already loaded: set-up
 * of 2,000 and of 10,000 rows to the first painted frame, until every row is drawn, and the longest
 * frame interval while the rows past the first screen are drawn; completing a row and undoing it, a grace
 * tick and a composer keystroke, each to its frame; a composer add among 10,000 rows until the store
 * holds the new row. Scrolling the 2,000 rows top to bottom at 3,000 px/s runs on a page of its own,
 * the Inbox set up once as a person opens it: on this suite's page the scroll would also pay for
 * collecting what its dozen set-ups and fifty writes left behind, a heap no scroll by hand meets.
 *
 * A frame's cost is the work that produces it: the change and the render work it starts, then the
 * frame's own callbacks through a forced style and layout; the wait for the display is not counted.
 */

import { createPinia, setActivePinia } from "pinia";
import {
  createApp,
  defineComponent,
  h,
  nextTick,
  shallowRef,
  watch,
} from "vue";
import { createMemoryHistory, createRouter } from "vue-router";
import {
  setEngine,
  useItemsStore,
  type Item,
  type ItemPriority,
  type RichTextDoc,
} from "../../../../client/core/index";
import { makeItem } from "../../../../client/core/testing/fixtures/rows";
import { openRegisteredComposer } from "../../../../client/editing/index";
import { viewOptions } from "../../../../client/lists/listView/defaults";
import { useListView } from "../../../../client/lists/listView/useListView";
import InboxScreen from "../../../../client/lists/screens/InboxScreen.vue";
import { check, count, frameWhen, type Measurement, ms, percentiles, quantile, relativeTo, type Report, within, nextFrame } from "../measure";
import { bulkWrite, withEngine, type BenchEngine } from "../seed";
import { frameWork, storeChangeCost, type FrameCost } from "../frameCost";
import { withStylesheet } from "../stylesheet";

const SMALL = 2_000;
const LARGE = 10_000;
const MOUNT_BUDGET_MS = 600;
const LARGE_MOUNT_RATIO = 5;
/** While the rows past the first screen are drawn, the window keeps painting. */
const DRAWING_FRAME_MS = 50;
const FRAME_MS = 16;
const PATCH_MS = 8;
const SCROLL_SPEED = 3_000;
const SCROLL_P95_MS = 20;
const SCROLL_LONGEST_MS = 50;
const PRIORITIES: readonly ItemPriority[] = ["urgent", "high", "normal", "low"];

/** Resolves once the frame after the next animation frame callbacks has been painted. */
export const painted = () =>
  new Promise<void>((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    }),
  );

const paragraph = (text: string): RichTextDoc => ({
  type: "doc",
  content: [{ type: "paragraph", content: [{ type: "text", text }] }],
});

/** Inbox rows as a used Inbox holds them: priorities, tags (some past three), notes and past deadlines. */
function inboxRows(from: number, to: number): Item[] {
  return Array.from({ length: to - from }, (_, offset) => {
    const index = from + offset;
    const fields: Partial<Item> = {
      title: `Inbox row ${index}: ${index % 3 === 0 ? "call back about the offer and the dates" : "buy"}`,
      order: `V${String(index).padStart(6, "0")}`,
      inbox: true,
    };
    if (index % 4 === 0)
      fields.priority = PRIORITIES[index % PRIORITIES.length];
    if (index % 7 === 0)
      fields.tags = ["work", "home", "errand", "later", "q4"];
    else if (index % 5 === 0) fields.tags = ["work"];
    if (index % 6 === 0)
      fields.body = paragraph("Ask about the second quote before Friday.");
    if (index % 13 === 0) fields.body = paragraph("A longer note. ".repeat(20));
    if (index % 9 === 0) fields.dueAt = "2025-03-01T12:00:00.000Z";
    return makeItem(`inbox-${String(index).padStart(6, "0")}`, fields);
  });
}

/** One app over the shared store whose Inbox screen is set up and torn down by a flag. */
export async function inboxHost() {
  const host = document.createElement("main");
  host.dataset.scrollRoot = "";
  host.style.cssText =
    "display: block; width: 1000px; height: 800px; overflow: auto;";
  document.body.append(host);
  const pinia = createPinia();
  setActivePinia(pinia);
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: "/:rest(.*)*", component: { render: () => null } }],
  });
  await router.push("/inbox");
  const items = useItemsStore();
  await items.reload();
  const screenShown = shallowRef(false);
  const app = createApp(
    defineComponent(() => () => (screenShown.value ? h(InboxScreen) : null)),
  )
    .use(pinia)
    .use(router);
  app.mount(host);
  return {
    items,
    host,
    screenShown,
    rows: () => host.querySelectorAll<HTMLElement>(".list-row-cell"),
    row: (id: string) =>
      host.querySelector<HTMLElement>(`[data-item-id="${id}"]`),
    close() {
      app.unmount();
      host.remove();
    },
  };
}
export type InboxHost = Awaited<ReturnType<typeof inboxHost>>;

interface SetUpTimes {
  /** Until the first painted frame showing rows. */
  firstFrame: number;
  /** Until the frame after the one in which every row was drawn. */
  allDrawn: number;
  /** The intervals between frames while the rest of the rows were drawn. */
  drawingFrames: number[];
}

/** Sets the screen up: its first painted frame, and the rest of its rows drawn. */
async function setUp(inbox: InboxHost, expected: number): Promise<SetUpTimes> {
  inbox.screenShown.value = false;
  await nextTick();
  await painted();
  const start = performance.now();
  inbox.screenShown.value = true;
  await nextTick();
  await painted();
  const firstFrame = performance.now() - start;
  const first = inbox.rows()[0]?.getBoundingClientRect();
  check(
    first !== undefined && first.height > 0 && first.top < inbox.host.getBoundingClientRect().bottom,
    "the first rows are on screen",
  );
  // Polled over the list's own children, its blocks: walking the rows of thousands every frame would
  // cost the frames it counts.
  const blocks = inbox.host.querySelector("[data-list]")!.children;
  const waiting = () => Array.prototype.some.call(blocks, (block: Element) => block.classList.contains("is-waiting"));
  const drawingFrames = await frameWhen(() => !waiting(), "every Inbox row is drawn");
  await painted();
  check(inbox.rows().length === expected, "every Inbox row is shown");
  return { firstFrame, allDrawn: performance.now() - start, drawingFrames };
}

async function setUps(inbox: InboxHost, expected: number): Promise<SetUpTimes[]> {
  await setUp(inbox, expected);
  const samples: SetUpTimes[] = [];
  for (let run = 0; run < 5; run++) samples.push(await setUp(inbox, expected));
  return samples;
}

/**
 * The set-up figures of one size: first frame and every row drawn (medians), and the frame
 * intervals while the rest is drawn (p95 within a frame budget, and the longest).
 */
function setUpFigures(samples: readonly SetUpTimes[], rows: string, id: string): Measurement[] {
  const intervals = samples.flatMap((sample) => sample.drawingFrames);
  return [
    ms(
      `lists.inbox.${id}.p50`,
      `Inbox with ${rows} rows, set-up to first painted frame, median of 5`,
      quantile(samples.map((sample) => sample.firstFrame), 0.5),
    ),
    ms(
      `lists.inbox.${id}Drawn.p50`,
      `Inbox with ${rows} rows, set-up until every row is drawn, median of 5`,
      quantile(samples.map((sample) => sample.allDrawn), 0.5),
    ),
    within(
      ms(
        `lists.inbox.${id}Drawing.p95`,
        `Inbox with ${rows} rows, frame interval while the rest is drawn p95`,
        quantile(intervals, 0.95),
      ),
      DRAWING_FRAME_MS,
    ),
    ms(
      `lists.inbox.${id}Drawing.longest`,
      `Inbox with ${rows} rows, longest frame interval while the rest is drawn`,
      Math.max(0, ...intervals),
    ),
  ];
}

/** An input event, from its dispatch until the frame that shows what it changed. */
async function inputCost(act: () => void, host: HTMLElement): Promise<number> {
  await nextFrame();
  let frameStart = Number.NaN;
  requestAnimationFrame(() => (frameStart = performance.now()));
  const start = performance.now();
  act();
  await nextTick();
  const acted = performance.now() - start;
  return acted + (await frameWork(() => frameStart, host));
}

const budgeted = (measurements: Measurement[], p95: number) =>
  measurements.map((m) => (m.id.endsWith(".p95") ? within(m, p95) : m));

async function completeAndUndo(inbox: InboxHost): Promise<Measurement[]> {
  const samples = { complete: [] as FrameCost[], undo: [] as FrameCost[] };
  const inboxList = () => inbox.items.inbox;
  for (let run = 0; run < 24; run++) {
    const id = inbox.items.inbox[3 + run]!.id;
    samples.complete.push(
      await storeChangeCost(
        inboxList,
        () => inbox.items.complete(id),
        inbox.host,
      ),
    );
    check(inbox.row(id) === null, "the completed row left the Inbox");
    samples.undo.push(
      await storeChangeCost(inboxList, () => inbox.items.undo(), inbox.host),
    );
    check(inbox.row(id) !== null, "the undone row is back in the Inbox");
  }
  const series = (name: "complete" | "undo", label: string) => [
    ...budgeted(
      percentiles(
        `lists.inbox.${name}.frame`,
        `${label}, store change to painted frame`,
        samples[name].slice(4).map((s) => s.frame),
      ),
      FRAME_MS,
    ),
    ...budgeted(
      percentiles(
        `lists.inbox.${name}.patch`,
        `${label}, store change to patched DOM`,
        samples[name].slice(4).map((s) => s.patch),
      ),
      PATCH_MS,
    ),
  ];
  return [
    ...series("complete", "Inbox of 2,000 rows: complete one row"),
    ...series("undo", "Inbox of 2,000 rows: undo the completion"),
  ];
}

async function graceTicks(inbox: InboxHost): Promise<Measurement[]> {
  const samples: number[] = [];
  for (let run = 0; run < 24; run++) {
    const row = inbox.rows()[2 + run]!.querySelector<HTMLElement>(".item-row")!;
    const box = row.querySelector<HTMLElement>(".check-control")!;
    samples.push(await inputCost(() => box.click(), inbox.host));
    check(
      row.classList.contains("row-complete-pending"),
      "the ticked row shows its grace",
    );
    box.click();
    await nextTick();
    check(
      !row.classList.contains("row-complete-pending"),
      "the second tick takes the grace back",
    );
  }
  return budgeted(
    percentiles(
      "lists.inbox.graceTick",
      "Inbox of 2,000 rows: a tick of the check box to painted frame",
      samples.slice(4),
    ),
    FRAME_MS,
  );
}

export async function openComposer(inbox: InboxHost): Promise<HTMLInputElement> {
  check(openRegisteredComposer(), "the Inbox's composer opens");
  await nextTick();
  const input = inbox.host.querySelector<HTMLInputElement>(
    ".item-composer__input",
  );
  check(input !== null, "the composer shows its field");
  input.focus();
  return input;
}

export function type(input: HTMLInputElement, text: string) {
  input.value = text;
  input.dispatchEvent(
    new InputEvent("input", {
      bubbles: true,
      inputType: "insertText",
      data: text.at(-1),
    }),
  );
}

async function composerKeystrokes(inbox: InboxHost): Promise<Measurement[]> {
  const input = await openComposer(inbox);
  const text = "Ring the garage about the winter tyres";
  const samples: number[] = [];
  for (let length = 1; length <= text.length; length++) {
    samples.push(
      await inputCost(() => type(input, text.slice(0, length)), inbox.host),
    );
  }
  check(input.value === text, "the composer holds what was typed");
  // Emptied first, so closing it saves nothing.
  type(input, "");
  input.dispatchEvent(
    new KeyboardEvent("keydown", {
      key: "Escape",
      bubbles: true,
      cancelable: true,
    }),
  );
  await frameWhen(
    () => inbox.host.querySelector(".item-composer__input") === null,
    "the composer closed",
  );
  return budgeted(
    percentiles(
      "lists.inbox.composerKey",
      "Inbox of 2,000 rows: a composer keystroke to painted frame",
      samples.slice(4),
    ),
    FRAME_MS,
  );
}

/** Scrolls the list top to bottom at the given speed; the intervals between its frames. */
function scrollThrough(scroller: HTMLElement): Promise<number[]> {
  const end = scroller.scrollHeight - scroller.clientHeight;
  const intervals: number[] = [];
  return new Promise((resolve) => {
    let started = Number.NaN;
    let last = Number.NaN;
    const step = (time: number) => {
      if (Number.isNaN(started)) started = time;
      else intervals.push(time - last);
      last = time;
      const top = Math.min(end, ((time - started) / 1000) * SCROLL_SPEED);
      scroller.scrollTop = top;
      if (top >= end) resolve(intervals);
      else requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}

async function scrolling(inbox: InboxHost): Promise<Measurement[]> {
  const scroller = inbox.host.querySelector<HTMLElement>("[data-list]")!;
  check(
    scroller.scrollHeight > scroller.clientHeight * 50,
    "the list body scrolls the rows",
  );
  scroller.scrollTop = 0;
  await painted();
  const intervals = await scrollThrough(scroller);
  const last = inbox.rows()[SMALL - 1]!.getBoundingClientRect();
  check(
    last.bottom <= scroller.getBoundingClientRect().bottom + 1,
    "the scroll reached the last row",
  );
  scroller.scrollTop = 0;
  return [
    within(
      ms(
        "lists.inbox.scroll.p95",
        "Inbox of 2,000 rows scrolled at 3,000 px/s: frame interval p95",
        quantile(intervals, 0.95),
      ),
      SCROLL_P95_MS,
    ),
    within(
      ms(
        "lists.inbox.scroll.longest",
        "Inbox of 2,000 rows scrolled at 3,000 px/s: longest frame interval",
        Math.max(...intervals),
      ),
      SCROLL_LONGEST_MS,
    ),
    count(
      "lists.inbox.scroll.frames",
      "Inbox of 2,000 rows scrolled at 3,000 px/s: frames",
      intervals.length,
    ),
  ];
}

/** Composer adds among 10,000 rows: from the create call until the store holds the new row. */
async function composerAdds(inbox: InboxHost): Promise<Measurement[]> {
  const samples: number[] = [];
  const input = await openComposer(inbox);
  for (let run = 0; run < 6; run++) {
    const title = `Added from the composer ${run}`;
    type(input, title);
    await nextTick();
    const before = inbox.items.inbox.length;
    const held = new Promise<number>((resolve) => {
      const stop = watch(
        () => inbox.items.inbox.length,
        (length) => {
          if (length <= before) return;
          stop();
          resolve(performance.now());
        },
        { flush: "sync" },
      );
    });
    const start = performance.now();
    input.dispatchEvent(
      new KeyboardEvent("keydown", {
        key: "Enter",
        bubbles: true,
        cancelable: true,
      }),
    );
    samples.push((await held) - start);
    const added = inbox.items.inbox.at(-1)!;
    check(added.title === title, "the new row is the Inbox's last");
    await frameWhen(
      () => inbox.row(added.id) !== null && input.value === "",
      "the new row is drawn",
    );
    await painted();
  }
  check(
    inbox.rows().length === LARGE + samples.length,
    "every added row is listed",
  );
  return [
    ms(
      "lists.inbox.composerAdd.p50",
      "Inbox of 10,000 rows: composer add, create call until the store holds the row p50",
      quantile(samples.slice(1), 0.5),
    ),
  ];
}

/**
 * An engine holding the Inbox's first 2,000 rows, the stylesheet, and the Inbox host over the
 * loaded store with the Inbox's list options reset, for the body's run.
 */
async function withInbox<T>(
  name: string,
  body: (inbox: InboxHost, engine: BenchEngine) => Promise<T>,
): Promise<T> {
  return withEngine(name, (engine) =>
    withStylesheet(async () => {
      await bulkWrite(engine.ctx.db, "items", inboxRows(0, SMALL));
      setEngine(engine);
      const inbox = await inboxHost();
      const { reset } = useListView("inbox", viewOptions("inbox").initial);
      reset();
      try {
        return await body(inbox, engine);
      } finally {
        inbox.close();
      }
    }),
  );
}

export async function listsInbox(report: Report): Promise<Measurement[]> {
  return withInbox("lists-inbox", async (inbox, engine) => {
    report("setting the Inbox up with 2,000 rows");
    const [smallFirst, smallDrawn, ...smallDrawing] = setUpFigures(
      await setUps(inbox, SMALL),
      "2,000",
      "mount",
    );
    const small = within(smallFirst!, MOUNT_BUDGET_MS);
    report("completing and undoing, grace ticks and composer keys in 2,000 rows");
    const changes = [
      ...(await completeAndUndo(inbox)),
      ...(await graceTicks(inbox)),
      ...(await composerKeystrokes(inbox)),
    ];

    report("setting the Inbox up with 10,000 rows");
    inbox.screenShown.value = false;
    await bulkWrite(engine.ctx.db, "items", inboxRows(SMALL, LARGE));
    await inbox.items.reload();
    const [largeFirst, largeDrawn, ...largeDrawing] = setUpFigures(
      await setUps(inbox, LARGE),
      "10,000",
      "mount10k",
    );
    const large = relativeTo(largeFirst!, small, LARGE_MOUNT_RATIO);
    report("composer adds in 10,000 rows");
    const adds = await composerAdds(inbox);
    return [
      small,
      smallDrawn!,
      ...smallDrawing,
      large,
      relativeTo(largeDrawn!, smallDrawn!),
      ...largeDrawing,
      ...changes,
      ...adds,
    ];
  });
}

/** The Inbox of 2,000 rows set up once and every row drawn, then scrolled top to bottom. */
export async function listsScroll(report: Report): Promise<Measurement[]> {
  return withInbox("lists-scroll", async (inbox) => {
    report("setting the Inbox up with 2,000 rows");
    await setUp(inbox, SMALL);
    report("scrolling 2,000 rows");
    return scrolling(inbox);
  });
}
