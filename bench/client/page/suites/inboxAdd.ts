/**
 * Adding an item through the Inbox's composer, the screen mounted over the real stores with no
 * items, with 10,000 and with 50,000: from the Enter key until the frame that shows the new row,
 * the row stored and drawn. The history is a used database's: most rows in projects, areas and
 * subtasks, dated, someday or done, a few hundred open in the Inbox; once as the mixed placements
 * spread them, once with one long-running project holding more rows than the loose items. The
 * budget is what the items elsewhere may add to an add: its p95 at 10,000 and at 50,000 items at
 * most a frame above its p95 in an empty Inbox. A raw put of one row into the same items table
 * shows what IndexedDB itself adds at each size.
 *
 * As with the other frames, the wait for the display is not counted: the frame's cost runs from
 * its start (or from the patch that drew the row, when that came later) through a forced layout.
 */

import { nextTick, watch } from "vue";
import {
  isInbox,
  orderKeyAfter,
  setEngine,
  type Item,
  type LocalDatabase,
} from "../../../../client/core/index";
import { makeItem } from "../../../../client/core/testing/fixtures/rows";
import { viewOptions } from "../../../../client/lists/listView/defaults";
import { useListView } from "../../../../client/lists/listView/useListView";
import { forceLayout } from "../frameCost";
import {
  check,
  frameWhen,
  type Measurement,
  ms,
  percentiles,
  quantile,
  type Report,
  within,
} from "../measure";
import { mixedItem, seedMixedItems, withEngine } from "../seed";
import {
  inboxHost,
  openComposer,
  painted,
  type InboxHost,
  type,
} from "./listsInbox";
import { withStylesheet } from "../stylesheet";

/**
 * The databases an add is measured over: none, a used one of 10,000 and of 50,000 items, and the
 * same sizes with one long-running project that holds two fifths of the items, more than the
 * loose ones (in no project, area or parent) hold between them.
 */
const SIZES = [
  {
    id: "empty",
    label: "an empty Inbox",
    count: 0,
    largeProject: false,
    adds: 60,
  },
  {
    id: "10k",
    label: "10,000 items",
    count: 10_000,
    largeProject: false,
    adds: 60,
  },
  {
    id: "50k",
    label: "50,000 items",
    count: 50_000,
    largeProject: false,
    adds: 60,
  },
  {
    id: "10kProject",
    label: "10,000 items, two fifths in one project",
    count: 10_000,
    largeProject: true,
    adds: 60,
  },
  {
    id: "50kProject",
    label: "50,000 items, two fifths in one project",
    count: 50_000,
    largeProject: true,
    adds: 60,
  },
] as const;
/** The open rows of the Inbox among the items of a used database. */
const OPEN_INBOX_ROWS = 300;
const WARM_UP = 3;
/** What the items elsewhere may add to an add's p95. */
const OVER_EMPTY_MS = 16;

/**
 * A used database's item maker: the mixed placements, each sibling group's keys appended in the
 * order its rows were made, as the program appends them, the first open loose rows in the Inbox
 * and the later ones not.
 */
function history(largeProject: boolean): (index: number) => Item {
  const lastKeys = new Map<string, string>();
  let openInbox = 0;
  return (index) => {
    const inLargeProject = largeProject && (index % 5 === 1 || index % 5 === 2);
    const row = mixedItem(
      index,
      inLargeProject
        ? { projectId: "project-0", areaId: null, parentId: null }
        : {},
    );
    const group = `${row.projectId ?? ""}|${row.areaId ?? ""}|${row.parentId ?? ""}`;
    const order = orderKeyAfter(lastKeys.get(group) ?? null);
    lastKeys.set(group, order);
    let inbox = isInbox(row);
    if (inbox && typeof row.completedAt !== "string")
      inbox = openInbox++ < OPEN_INBOX_ROWS;
    return { ...row, order, inbox };
  };
}

interface AddTimes {
  /** From the Enter key until the items store holds the row. */
  stored: number;
  /** From the Enter key through the layout of the frame that shows the row. */
  frame: number;
}

function pressEnter(input: HTMLInputElement) {
  input.dispatchEvent(
    new KeyboardEvent("keydown", {
      key: "Enter",
      bubbles: true,
      cancelable: true,
    }),
  );
}

/** One add through the open composer: the title typed, then Enter, until the frame showing the row. */
async function addOne(
  inbox: InboxHost,
  input: HTMLInputElement,
  title: string,
): Promise<AddTimes & { id: string }> {
  type(input, title);
  await nextTick();
  await painted();
  const before = inbox.items.inbox.length;
  let added: Item | undefined;
  let storedAt = Number.NaN;
  let drawnAt = Number.NaN;
  let frameEnd = Number.NaN;
  const stopWatching = watch(
    () => inbox.items.inbox.length,
    (length) => {
      if (added !== undefined || length <= before) return;
      storedAt = performance.now();
      added = inbox.items.inbox.at(-1);
    },
    { flush: "sync" },
  );
  // Told of the patch that draws the row in the same task, as a microtask after it.
  const observer = new MutationObserver(() => {
    if (
      added === undefined ||
      !Number.isNaN(drawnAt) ||
      inbox.row(added.id) === null
    )
      return;
    drawnAt = performance.now();
    requestAnimationFrame((frameStart) => {
      forceLayout(inbox.host);
      frameEnd = performance.now() - Math.max(0, frameStart - drawnAt);
    });
  });
  observer.observe(inbox.host, { childList: true, subtree: true });
  const start = performance.now();
  pressEnter(input);
  try {
    await frameWhen(() => !Number.isNaN(frameEnd), "the added row is drawn");
  } finally {
    observer.disconnect();
    stopWatching();
  }
  check(
    added !== undefined && added.title === title,
    "the new row is the Inbox's last",
  );
  check(input.value === "", "the composer is cleared for the next title");
  return { id: added.id, stored: storedAt - start, frame: frameEnd - start };
}

/**
 * Single-row put transactions of an Inbox row into the items table the adds wrote to, with its
 * indexes as large: what IndexedDB itself takes for a row at this size.
 */
async function rawPuts(db: LocalDatabase, count: number): Promise<number[]> {
  const samples: number[] = [];
  for (let run = 0; run < WARM_UP + count; run++) {
    const row = makeItem(`raw-put-${run}`, { inbox: true, order: `z${run}` });
    const start = performance.now();
    await db.table("items").put(row);
    if (run >= WARM_UP) samples.push(performance.now() - start);
  }
  check(
    (await db.items.where("id").startsWith("raw-put-").count()) ===
      WARM_UP + count,
    "every raw row stored",
  );
  return samples;
}

/** The adds of one size, over a fresh database seeded with its items and the Inbox on screen. */
async function addsAt(
  size: (typeof SIZES)[number],
): Promise<{ adds: AddTimes[]; first: AddTimes; rawPuts: number[] }> {
  const { count, adds } = size;
  return withEngine(`inbox-add-${size.id}`, (engine) =>
    withStylesheet(async () => {
      if (count > 0)
        await seedMixedItems(engine.ctx.db, count, history(size.largeProject));
      setEngine(engine);
      const inbox = await inboxHost();
      const { reset } = useListView("inbox", viewOptions("inbox").initial);
      reset();
      try {
        inbox.screenShown.value = true;
        const shown = inbox.items.inbox.length;
        check(
          count === 0 ? shown === 0 : shown === OPEN_INBOX_ROWS,
          "the Inbox holds its open rows",
        );
        await frameWhen(
          () => inbox.rows().length === shown,
          "the Inbox rows are drawn",
        );
        const input = await openComposer(inbox);
        const times: AddTimes[] = [];
        for (let run = 0; run < WARM_UP + adds; run++) {
          const { id, ...add } = await addOne(
            inbox,
            input,
            `Added to the Inbox ${run}`,
          );
          const stored = await engine.ctx.db.items.get(id);
          check(stored?.inbox === true, "the added row is stored in the Inbox");
          times.push(add);
        }
        await painted();
        check(
          inbox.rows().length === shown + WARM_UP + adds,
          "every added row is listed",
        );
        return {
          adds: times.slice(WARM_UP),
          first: times[0] as AddTimes,
          rawPuts: await rawPuts(engine.ctx.db, adds),
        };
      } finally {
        inbox.close();
      }
    }),
  );
}

export async function inboxAdd(report: Report): Promise<Measurement[]> {
  const measurements: Measurement[] = [];
  const frameP95 = new Map<string, number>();
  for (const size of SIZES) {
    report(`adding to the Inbox with ${size.label}`);
    const { adds: samples, first, rawPuts: puts } = await addsAt(size);
    const frames = samples.map((sample) => sample.frame);
    frameP95.set(size.id, quantile(frames, 0.95));
    measurements.push(
      ...percentiles(
        `inboxAdd.${size.id}.frame`,
        `Inbox add with ${size.label}: Enter to the painted frame showing the row`,
        frames,
      ),
      ms(
        `inboxAdd.${size.id}.stored.p50`,
        `Inbox add with ${size.label}: Enter until the items store holds the row p50`,
        quantile(
          samples.map((sample) => sample.stored),
          0.5,
        ),
      ),
      ms(
        `inboxAdd.${size.id}.first`,
        `Inbox add with ${size.label}: the page's first add, Enter until the items store holds the row`,
        first.stored,
      ),
      ...percentiles(
        `inboxAdd.${size.id}.rawPut`,
        `Inbox add with ${size.label}: a raw put of one row into its items table`,
        puts,
      ),
    );
  }
  const empty = frameP95.get("empty")!;
  for (const size of SIZES.slice(1)) {
    measurements.push(
      within(
        ms(
          `inboxAdd.${size.id}.overEmpty.p95`,
          `Inbox add with ${size.label}: painted frame p95 above the empty Inbox's`,
          frameP95.get(size.id)! - empty,
        ),
        OVER_EMPTY_MS,
      ),
    );
  }
  return measurements;
}
