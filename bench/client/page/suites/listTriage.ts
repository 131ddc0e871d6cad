/**
 * Lists, moving and picking rows: the Inbox with 2,000 rows, a mouse drag's first frames (the
 * lifted row at 40 %, the insertion line over a new row), select all and a Shift-range over every
 * row to their frames (the range's click after its press, each timed to its own frame), and a board of 500 cards in five priority columns (set-up to its first
 * painted frame, one card moved to another column from the store's change to its frame). With a touch
 * screen (its own suite, `listTouch`): the script of each frame of a finger dragging an Inbox row.
 *
 * A frame's cost is the work that produces it: the event, the store and render work it starts, the
 * frame's own callbacks, style and layout; the wait for the display's next frame is not counted.
 */

import { createPinia, setActivePinia } from "pinia";
import { createApp, nextTick } from "vue";
import { createMemoryHistory, createRouter } from "vue-router";
import {
  setEngine,
  useItemsStore,
  type Item,
  type ItemPriority,
} from "../../../../client/core/index";
import { makeItem } from "../../../../client/core/testing/fixtures/rows";
import { viewOptions } from "../../../../client/lists/listView/defaults";
import { useListView } from "../../../../client/lists/listView/useListView";
import InboxScreen from "../../../../client/lists/screens/InboxScreen.vue";
import { check, frameWhen, type Measurement, ms, percentiles, quantile, type Report, within, nextFrame } from "../measure";
import { storeChangeCost } from "../frameCost";
import { bulkWrite, withEngine } from "../seed";

const INBOX_ROWS = 2_000;
const BOARD_CARDS = 500;
const FRAME_MS = 16;
const SELECT_ALL_MS = 50;
const TOUCH_FRAME_SCRIPT_MS = 4;
const TOUCH_STEP_PX = 6;
const TOUCH_STEPS = 40;
const BOARD_MOUNT_MS = 400;
const PRIORITIES: readonly ItemPriority[] = ["urgent", "high", "normal", "low"];


function inboxRows(count: number): Item[] {
  return Array.from({ length: count }, (_, index) => {
    const fields: Partial<Item> = {
      title: `Inbox row ${index}`,
      order: `V${String(index).padStart(5, "0")}`,
      inbox: true,
    };
    if (index % 5 < 4) fields.priority = PRIORITIES[index % 5];
    if (index % 10 === 2) fields.tags = ["work"];
    return makeItem(`inbox-${String(index).padStart(5, "0")}`, fields);
  });
}

/** Mounts the Inbox; with `rows`, returns once that many rows are drawn (the rows past the first screen come over the next frames). */
async function mountInbox(rows?: number) {
  const host = document.createElement("main");
  host.style.cssText = "display: block; width: 1000px; height: 800px; overflow: auto;";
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
  const app = createApp(InboxScreen).use(pinia).use(router);
  app.mount(host);
  await nextTick();
  await nextFrame();
  if (rows !== undefined)
    await frameWhen(() => host.querySelectorAll(".list-row-cell").length === rows, "every Inbox row is drawn");
  return {
    items,
    host,
    unmount() {
      app.unmount();
      host.remove();
    },
  };
}

/**
 * The cost of the frame an action produces: the action itself with the render work it queues,
 * then, in the next frame, everything from the frame's first callback to a forced style and layout
 * after the frame's other callbacks ran. `shown` checks the frame shows the action's outcome.
 */
async function frameCost(
  action: () => void,
  settle: () => void,
  shown: () => boolean,
  what: string,
): Promise<number> {
  await nextFrame();
  let frameStart = 0;
  requestAnimationFrame(() => (frameStart = performance.now()));
  const start = performance.now();
  action();
  await nextTick();
  const acted = performance.now() - start;
  const frameWork = await new Promise<number>((resolve) =>
    requestAnimationFrame(() => {
      settle();
      resolve(performance.now() - frameStart);
    }),
  );
  check(shown(), what);
  return acted + frameWork;
}

const dragEvent = (type: string, init: DragEventInit = {}) =>
  new DragEvent(type, {
    bubbles: true,
    cancelable: true,
    composed: true,
    dataTransfer: new DataTransfer(),
    ...init,
  });

const draggables = (host: HTMLElement) => [
  ...host.querySelectorAll<HTMLElement>(".draggable-row"),
];

function endDrag(source: HTMLElement, over: HTMLElement | null) {
  (over ?? source).dispatchEvent(dragEvent("dragleave"));
  source.dispatchEvent(dragEvent("dragend"));
}

async function mouseDrags(host: HTMLElement): Promise<Measurement[]> {
  const startSamples: number[] = [];
  const overSamples: number[] = [];
  const rows = draggables(host);
  check(rows.length === INBOX_ROWS, "every Inbox row is draggable");
  for (let run = 0; run < 24; run++) {
    const source = rows[10 + run]!;
    startSamples.push(
      await frameCost(
        () => source.dispatchEvent(dragEvent("dragstart", { clientX: 40, clientY: 20 })),
        () => {
          void getComputedStyle(source).opacity;
          source.getBoundingClientRect();
        },
        () => getComputedStyle(source).opacity === "0.4",
        "the dragged row shows at 40 %",
      ),
    );
    const target = rows[run + 2 * 30]!;
    const box = target.getBoundingClientRect();
    const point = { clientX: box.left + 20, clientY: box.top + 4 };
    overSamples.push(
      await frameCost(
        () => {
          target.dispatchEvent(dragEvent("dragenter", point));
          target.dispatchEvent(dragEvent("dragover", point));
        },
        () => target.querySelector("[data-drop-line]")?.getBoundingClientRect(),
        () => target.querySelector("[data-drop-line]") !== null,
        "the row under the pointer shows the insertion line",
      ),
    );
    endDrag(source, target);
    await nextFrame();
    await nextFrame();
  }
  return [
    ...percentiles(
      "lists.inbox.dragStart",
      "Inbox of 2,000 rows: drag start to the frame showing the row at 40 %",
      startSamples.slice(4),
    ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m)),
    ...percentiles(
      "lists.inbox.dragOver",
      "Inbox of 2,000 rows: dragging over a new row to the frame showing its line",
      overSamples.slice(4),
    ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m)),
  ];
}

const pickedRows = (host: HTMLElement) =>
  host.querySelectorAll(".selectable-row.is-selected").length;

async function picking(host: HTMLElement): Promise<Measurement[]> {
  const allSamples: number[] = [];
  const rangeSamples: number[] = [];
  const pressSamples: number[] = [];
  const rows = [...host.querySelectorAll<HTMLElement>(".selectable-row")];
  const escape = () =>
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  for (let run = 0; run < 12; run++) {
    const focusable = rows[0]!.querySelector<HTMLElement>(".row[tabindex]")!;
    focusable.focus();
    allSamples.push(
      await frameCost(
        () =>
          focusable.dispatchEvent(
            new KeyboardEvent("keydown", { key: "a", code: "KeyA", ctrlKey: true, bubbles: true, cancelable: true }),
          ),
        () => host.getBoundingClientRect(),
        () => pickedRows(host) === INBOX_ROWS,
        "select all picks every row",
      ),
    );
    escape();
    await nextTick();
    await nextFrame();
    // The range is drawn inside the selection: the first row is picked first, untimed, so the
    // figure is the range's own work and not the selection mode's set-up, which select all times.
    const first = rows[0]!.querySelector<HTMLElement>(".row")!;
    first.dispatchEvent(new MouseEvent("click", { ctrlKey: true, bubbles: true, cancelable: true }));
    await nextTick();
    await nextFrame();
    check(pickedRows(host) === 1, "a Ctrl-click picks the first row");
    const last = rows.at(-1)!.querySelector<HTMLElement>(".row")!;
    // A click comes after its press, a frame or more apart: the press moves the focus.
    pressSamples.push(
      await frameCost(
        () => last.dispatchEvent(new MouseEvent("mousedown", { shiftKey: true, bubbles: true, cancelable: true })),
        () => host.getBoundingClientRect(),
        () => last.matches(":focus"),
        "a Shift-press focuses the pressed row",
      ),
    );
    rangeSamples.push(
      await frameCost(
        () => last.dispatchEvent(new MouseEvent("click", { shiftKey: true, bubbles: true, cancelable: true })),
        () => host.getBoundingClientRect(),
        () => pickedRows(host) === INBOX_ROWS,
        "a Shift-click on the last row picks the range from the first",
      ),
    );
    escape();
    await nextTick();
    await nextFrame();
  }
  return [
    within(
      ms(
        "lists.inbox.selectAll.p50",
        "Inbox of 2,000 rows: select all to its frame p50",
        quantile(allSamples.slice(2), 0.5),
      ),
      SELECT_ALL_MS,
    ),
    ...percentiles(
      "lists.inbox.shiftRange",
      "Inbox of 2,000 rows: a Shift-click range over every row, inside the selection, to its frame",
      rangeSamples.slice(2),
    ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m)),
    ...percentiles(
      "lists.inbox.shiftPress",
      "Inbox of 2,000 rows: the Shift-press before that click, to its frame",
      pressSamples.slice(2),
    ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m)),
  ];
}

const cards = (host: HTMLElement) => host.querySelectorAll("[data-card-id]").length;

async function board(engine: Parameters<Parameters<typeof withEngine>[1]>[0]): Promise<Measurement[]> {
  await engine.ctx.db.table("items").clear();
  await bulkWrite(engine.ctx.db, "items", inboxRows(BOARD_CARDS));
  const { state, reset } = useListView("inbox", viewOptions("inbox").initial);
  Object.assign(state, { layout: "board", groupBy: "priority", showEmpty: true });
  const mountSamples: number[] = [];
  for (let run = 0; run < 8; run++) {
    const start = performance.now();
    const inbox = await mountInbox();
    const elapsed = performance.now() - start;
    check(cards(inbox.host) === BOARD_CARDS, "every card is on the board");
    check(inbox.host.querySelectorAll("[data-col-key]").length === 5, "five priority columns");
    inbox.unmount();
    if (run >= 2) mountSamples.push(elapsed);
  }

  const inbox = await mountInbox();
  const moveSamples: number[] = [];
  for (let run = 0; run < 30; run++) {
    const id = `inbox-${String(run * 5).padStart(5, "0")}`;
    // From the store's change to the frame that shows it; the write's own end is not on that path.
    const cost = await storeChangeCost(
      () => inbox.items.byId.get(id)?.priority,
      () => inbox.items.update(id, { priority: "low" }),
      inbox.host,
    );
    moveSamples.push(cost.frame);
    check(
      inbox.host.querySelector(`[data-col-key="low"] [data-card-id="${id}"]`) !== null,
      "the moved card shows in its new column",
    );
  }
  inbox.unmount();
  reset();
  return [
    within(
      ms(
        "lists.board.mount.p50",
        "board of 500 cards in 5 columns, set-up to first painted frame p50",
        quantile(mountSamples, 0.5),
      ),
      BOARD_MOUNT_MS,
    ),
    ...percentiles(
      "lists.board.move",
      "board of 500 cards: one card to another column, store change to its frame",
      moveSamples,
    ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m)),
  ];
}

export async function listTriage(report: Report): Promise<Measurement[]> {
  return withEngine("list-triage", async (engine) => {
    await bulkWrite(engine.ctx.db, "items", inboxRows(INBOX_ROWS));
    setEngine(engine);
    const { reset } = useListView("inbox", viewOptions("inbox").initial);
    reset();
    const inbox = await mountInbox(INBOX_ROWS);
    check(inbox.host.querySelectorAll(".list-row-cell").length === INBOX_ROWS, "every Inbox row is shown");
    report("dragging Inbox rows with the mouse");
    const drags = await mouseDrags(inbox.host);
    report("select all and a Shift-range over the Inbox");
    const picks = await picking(inbox.host);
    inbox.unmount();
    report("a board of 500 cards");
    const boards = await board(engine);
    return [...drags, ...picks, ...boards];
  });
}

function touchEvent(
  type: string,
  target: Element,
  x: number,
  y: number,
): TouchEvent {
  const touch = new Touch({ identifier: 1, target, clientX: x, clientY: y });
  const lifted = type === "touchend" || type === "touchcancel";
  return new TouchEvent(type, {
    bubbles: true,
    cancelable: true,
    composed: true,
    touches: lifted ? [] : [touch],
    targetTouches: lifted ? [] : [touch],
    changedTouches: [touch],
  });
}

const SHIFTED = '.list-row-cell[style*="translateY"]';
const LIFTED = '[data-rid][style*="translate"]';

const afterLongPress = () => new Promise((resolve) => setTimeout(resolve, 560));

/**
 * The script of the frame a finger's move produces: the move's handler, then everything that runs
 * between a frame callback queued before the move and one queued after it (the drag's own frame and
 * the render work it starts).
 */
async function touchFrameScript(move: () => void): Promise<number> {
  await nextFrame();
  let before = 0;
  requestAnimationFrame(() => (before = performance.now()));
  const start = performance.now();
  move();
  const handler = performance.now() - start;
  const after = await nextFrame().then(() => performance.now());
  return handler + (after - before);
}

async function touchDrags(host: HTMLElement, report: Report): Promise<Measurement[]> {
  const liftSamples: number[] = [];
  const frameSamples: number[] = [];
  for (let run = 0; run < 4; run++) {
    report(`finger drag ${run + 1} of 4`);
    const source = host.querySelectorAll<HTMLElement>("[data-rid]")[20 + run]!;
    const box = source.getBoundingClientRect();
    const x = box.left + 40;
    let y = box.top + box.height / 2;
    source.dispatchEvent(touchEvent("touchstart", source, x, y));
    await afterLongPress();
    liftSamples.push(
      await touchFrameScript(() =>
        source.dispatchEvent(
          touchEvent("touchmove", source, x, (y += TOUCH_STEP_PX)),
        ),
      ),
    );
    check(source.style.translate !== "", "the lifted row follows the finger");
    for (let step = 0; step < TOUCH_STEPS; step++) {
      frameSamples.push(
        await touchFrameScript(() =>
          source.dispatchEvent(
            touchEvent("touchmove", source, x, (y += TOUCH_STEP_PX)),
          ),
        ),
      );
    }
    check(
      host.querySelector(SHIFTED) !== null,
      "the rows the finger passed slide out of its way",
    );
    source.dispatchEvent(touchEvent("touchcancel", source, x, y));
    await expectSettled(host);
  }
  return [
    ms(
      "lists.inbox.touchLift.p50",
      "Inbox of 2,000 rows: the frame lifting a row under a finger (measures the group), script p50",
      quantile(liftSamples, 0.5),
    ),
    ...percentiles(
      "lists.inbox.touchDragFrame",
      "Inbox of 2,000 rows: one frame of a finger dragging a row, script",
      frameSamples,
    ).map((m) =>
      m.id.endsWith(".p95") ? within(m, TOUCH_FRAME_SCRIPT_MS) : m,
    ),
  ];
}

/** Waits until the drop has been drawn and every row's inline movement is gone. */
async function expectSettled(host: HTMLElement) {
  const deadline = performance.now() + 5_000;
  while (host.querySelector(`${SHIFTED}, ${LIFTED}`) !== null) {
    check(performance.now() < deadline, "the rows settle after the drop");
    await nextFrame();
  }
}

/** Dragging Inbox rows with a finger; runs on a page with a touch screen. */
export async function listTouch(report: Report): Promise<Measurement[]> {
  check(matchMedia("(pointer: coarse)").matches, "the page has a touch screen");
  return withEngine("list-touch", async (engine) => {
    await bulkWrite(engine.ctx.db, "items", inboxRows(INBOX_ROWS));
    setEngine(engine);
    const { reset } = useListView("inbox", viewOptions("inbox").initial);
    reset();
    const inbox = await mountInbox(INBOX_ROWS);
    check(
      inbox.host.querySelectorAll("[data-rid]").length === INBOX_ROWS,
      "every Inbox row is shown",
    );
    report("dragging Inbox rows with a finger");
    const drags = await touchDrags(inbox.host, report);
    inbox.unmount();
    return drags;
  });
}
