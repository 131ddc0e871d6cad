// Moving and picking rows over the built client: mouse drags with their insertion line, drops on the
// sidebar, the selection and its dock, the Inbox as a priority board, touch gestures on a phone and
// the header's new-task button; screenshots in light and dark.
import type { Locator, Page } from "@playwright/test";
import { finger } from "../support/touch";
import {
  PHONE,
  expect,
  expectInViewport,
  expectNoOverlap,
  openApp,
  saveScreenshot,
  test,
  waitForStart,
} from "../support/fixtures";

const THEMES = ["light", "dark"] as const;

// Most flows load the app twice or more and reload it; a busy machine needs the room.
test.describe.configure({ timeout: 60_000 });
const TITLES = [
  "Call the plumber",
  "Buy seeds",
  "Write the report",
  "Book the dentist",
];

interface Row {
  id: string;
  title: string;
  inbox?: boolean;
  priority?: string;
  scheduledFor?: string;
}

async function seedItems(page: Page, rows: Row[]) {
  await page.evaluate(async (rows) => {
    const iso = new Date().toISOString();
    await window.__cvnTest!.seed({
      items: rows.map((row, index) => ({
        type: "task",
        order: `V${index + 1}`,
        tags: [],
        evening: false,
        someday: false,
        createdAt: iso,
        updatedAt: iso,
        ...row,
      })),
    } as never);
  }, rows);
}

const inboxRows = (titles = TITLES): Row[] =>
  titles.map((title, index) => ({
    id: `item-${index + 1}`,
    title,
    inbox: true,
  }));

async function openWith(page: Page, path: string, rows: Row[]) {
  await openApp(page, "/");
  await seedItems(page, rows);
  await openApp(page, path);
  await expect(row(page, rows[0]!.title)).toBeVisible();
}

const main = (page: Page) => page.locator("main[data-scroll-root]");
const sidebar = (page: Page) => page.locator("#quoma-app-shell-sidebar");
const navRow = (page: Page, id: string) =>
  page.locator(`[data-nav-id="${id}"]`);
const row = (page: Page, title: string) =>
  main(page)
    .getByRole("listitem")
    .filter({ has: page.getByText(title, { exact: true }) });
/** A click on the row as a user makes it: once the mode is on, the row's tap layer takes it. */
const pick = (page: Page, title: string, modifier: "Control" | "Shift") =>
  main(page)
    .locator(".selectable-row")
    .filter({ hasText: title })
    .click({ modifiers: [modifier] });
const dock = (page: Page) => page.getByRole("toolbar", { name: /^Selected: / });

/** The list's rows as their titles, top to bottom. */
async function shownTitles(page: Page): Promise<string[]> {
  const texts = await main(page)
    .locator('[role="listitem"] [id^="item-title-"]')
    .allTextContents();
  return texts.map((text) => text.trim());
}

const stored = (page: Page, id: string) =>
  page.evaluate((id) => window.__cvnTest!.item(id), id);

/** The stored entries of a device set to the theme, merged with others. */
const themed = (
  theme: "light" | "dark",
  entries: Record<string, string> = {},
) => ({
  storedEntries: {
    "corvane.appearance.v1": JSON.stringify({ theme }),
    ...entries,
  },
});

async function centre(locator: Locator) {
  // A screen slides in as it opens: a point read while it moves misses its row.
  await locator
    .page()
    .waitForFunction(() =>
      document
        .getAnimations()
        .every((animation) => animation.playState !== "running" || animation.effect?.getTiming().iterations === Infinity),
    );
  const box = (await locator.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

/** Starts a mouse drag on the row and moves it over a point; the caller drops or cancels. */
async function dragOver(page: Page, source: Locator, x: number, y: number) {
  const from = await centre(source);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x, from.y + 8);
  // The browser sends its drag events from the second move on.
  await page.mouse.move(x, y + 2);
  await page.mouse.move(x, y);
}

test.describe("mouse drags", () => {
  for (const theme of THEMES) {
    test.describe(() => {
      test.use(themed(theme));
      test(`row 3 dragged above row 1 shows the line at its top edge, lands there and stays after a reload (${theme})`, async ({
        page,
      }, testInfo) => {
        await openWith(page, "/inbox", inboxRows());
        const first = row(page, TITLES[0]!);
        const target = await centre(first);
        await dragOver(page, row(page, TITLES[2]!), target.x, target.box.y + 3);
        const line = main(page).locator("[data-drop-line]");
        await expect(line).toHaveCount(1);
        // Drag updates reach the rows once per frame: wait for the one of the last pointer position.
        await expect
          .poll(async () => {
            const box = await line.boundingBox();
            // The row's edge as it is now: rows still easing in when first measured have moved since.
            const edge = (await first.boundingBox())?.y;
            return box && edge !== undefined
              ? Math.abs(box.y + box.height / 2 - edge)
              : Infinity;
          })
          .toBeLessThanOrEqual(2);
        const lineBox = (await line.boundingBox())!;
        expect(lineBox.height).toBeCloseTo(2, 0);
        expect(lineBox.width).toBeCloseTo(target.box.width - 16, 0);
        await saveScreenshot(page, testInfo, "drag-line", theme);
        await page.mouse.up();
        await expect(line).toHaveCount(0);
        const reordered = [TITLES[2], TITLES[0], TITLES[1], TITLES[3]];
        await expect.poll(() => shownTitles(page)).toEqual(reordered);
        await page.reload();
        await waitForStart(page);
        await expect.poll(() => shownTitles(page)).toEqual(reordered);
      });
    });
  }

  test("an Anytime row dropped on the sidebar Inbox row leaves Anytime and the Inbox count rises", async ({
    page,
  }) => {
    await openWith(page, "/anytime", [
      { id: "item-1", title: "Sharpen the knives", inbox: false },
      { id: "item-2", title: "Oil the hinges", inbox: false },
      { id: "item-3", title: "Sort the mail", inbox: true },
    ]);
    await expect(navRow(page, "inbox")).toContainText("1");
    await row(page, "Oil the hinges").dragTo(
      sidebar(page).getByRole("button", { name: /^Inbox/ }),
    );
    await expect(row(page, "Oil the hinges")).toHaveCount(0);
    await expect(navRow(page, "inbox")).toContainText("2");
    await expect
      .poll(async () => (await stored(page, "item-2"))?.inbox)
      .toBe(true);
  });

  test("under the title sort no line shows over rows, yet the sidebar Inbox row still takes the drop", async ({
    page,
  }) => {
    await page.addInitScript(() => {
      if (sessionStorage.getItem("e2e.sorted") === "1") return;
      sessionStorage.setItem("e2e.sorted", "1");
      localStorage.setItem(
        "corvane.listview.v1",
        JSON.stringify({ anytime: { sort: "title" } }),
      );
    });
    await openWith(page, "/anytime", [
      { id: "item-1", title: "Sharpen the knives", inbox: false },
      { id: "item-2", title: "Oil the hinges", inbox: false },
    ]);
    await expect
      .poll(() => shownTitles(page))
      .toEqual(["Oil the hinges", "Sharpen the knives"]);
    const target = await centre(row(page, "Oil the hinges"));
    await dragOver(
      page,
      row(page, "Sharpen the knives"),
      target.x,
      target.box.y + 3,
    );
    // The drag is running: the sidebar's Inbox row has become a target.
    const inbox = await centre(
      sidebar(page).getByRole("button", { name: /^Inbox/ }),
    );
    await page.mouse.move(target.x, target.box.y + 5, { steps: 3 });
    await expect(main(page).locator("[data-drop-line]")).toHaveCount(0);
    await page.mouse.move(inbox.x, inbox.y, { steps: 8 });
    await page.mouse.up();
    await expect(row(page, "Sharpen the knives")).toHaveCount(0);
    await expect
      .poll(async () => (await stored(page, "item-1"))?.inbox)
      .toBe(true);
  });
});

test.describe("the selection", () => {
  for (const theme of THEMES) {
    test.describe(() => {
      test.use(themed(theme));
      test(`Ctrl-clicks pick two rows into the dock; Complete and its Undo (${theme})`, async ({
        page,
      }, testInfo) => {
        await openWith(page, "/inbox", inboxRows());
        await pick(page, TITLES[0]!, "Control");
        await pick(page, TITLES[2]!, "Control");
        await expect(dock(page)).toBeVisible();
        await expect(dock(page)).toHaveAccessibleName("Selected: 2");
        const dockBox = (await dock(page).boundingBox())!;
        const mainBox = (await main(page).boundingBox())!;
        expect(dockBox.y + dockBox.height).toBeLessThanOrEqual(
          mainBox.y + mainBox.height,
        );
        expect(dockBox.x).toBeGreaterThanOrEqual(mainBox.x);
        expect(dockBox.x + dockBox.width).toBeLessThanOrEqual(
          mainBox.x + mainBox.width + 0.5,
        );
        await saveScreenshot(page, testInfo, "dock", theme);
        await dock(page).getByRole("button", { name: "Complete" }).click();
        await expect(page.getByText("Completed: 2")).toBeVisible();
        await expect
          .poll(() => shownTitles(page))
          .toEqual([TITLES[1], TITLES[3]]);
        await page.getByRole("button", { name: "Undo" }).click();
        await expect.poll(() => shownTitles(page)).toEqual(TITLES);
        expect((await stored(page, "item-1"))?.completedAt ?? null).toBeNull();
        expect((await stored(page, "item-3"))?.completedAt ?? null).toBeNull();
      });
    });
  }

  test("Shift-click picks a range; T schedules it; Delete says so; Escape leaves the mode", async ({
    page,
  }) => {
    await openWith(page, "/inbox", inboxRows());
    await pick(page, TITLES[0]!, "Control");
    await pick(page, TITLES[1]!, "Shift");
    await expect(dock(page)).toHaveAccessibleName("Selected: 2");
    await page.keyboard.press("t");
    await expect.poll(() => shownTitles(page)).toEqual([TITLES[2], TITLES[3]]);
    await expect(dock(page)).toHaveCount(0);
    expect((await stored(page, "item-1"))?.scheduledFor).toBeTruthy();
    expect((await stored(page, "item-2"))?.scheduledFor).toBeTruthy();

    await pick(page, TITLES[2]!, "Control");
    await pick(page, TITLES[3]!, "Control");
    await expect(dock(page)).toHaveAccessibleName("Selected: 2");
    await page.keyboard.press("Escape");
    await expect(dock(page)).toHaveCount(0);
    expect(await shownTitles(page)).toEqual([TITLES[2], TITLES[3]]);

    await pick(page, TITLES[3]!, "Control");
    await expect(dock(page)).toHaveAccessibleName("Selected: 1");
    await page.keyboard.press("Delete");
    await expect(page.getByText("Deleted: 1")).toBeVisible();
    await expect.poll(() => shownTitles(page)).toEqual([TITLES[2]]);
  });
});

const BOARD_VIEW = {
  "corvane.listview.v1": JSON.stringify({
    inbox: { layout: "board", groupBy: "priority", showEmpty: true },
  }),
};

test.describe("the Inbox as a board", () => {
  test.use({ storedEntries: BOARD_VIEW });
  const column = (page: Page, key: string) =>
    main(page).locator(`[data-col-key="${key}"]`);
  const card = (page: Page, title: string) =>
    main(page).locator("[data-card-id]").filter({ hasText: title });
  const cardIds = (page: Page, key: string) =>
    column(page, key)
      .locator("[data-card-id]")
      .evaluateAll((cards) =>
        cards.map((card) => card.getAttribute("data-card-id")),
      );
  const boardRows: Row[] = [
    {
      id: "item-1",
      title: "Call the plumber",
      inbox: true,
      priority: "normal",
    },
    { id: "item-2", title: "Buy seeds", inbox: true, priority: "normal" },
    {
      id: "item-3",
      title: "Write the report",
      inbox: true,
      priority: "urgent",
    },
  ];

  /**
   * Presses the mouse on a card and moves it until the board has taken the drag (the card shows at
   * 40 %). The flows then move on and wait for the drop target under the pointer to show before
   * they let go, so that the drop lands where they mean it to.
   */
  async function liftCard(page: Page, source: Locator) {
    const start = await centre(source);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x + 10, start.y + 10);
    await expect(source).toHaveClass(/\bis-dragging\b/);
  }

  async function openBoard(page: Page) {
    await openApp(page, "/");
    await seedItems(page, boardRows);
    await openApp(page, "/inbox");
    await expect(card(page, "Call the plumber")).toBeVisible();
  }

  for (const theme of THEMES) {
    test.describe(() => {
      test.use(themed(theme, BOARD_VIEW));
      test(`five priority columns 280 px wide and 12 px apart (${theme})`, async ({
        page,
      }, testInfo) => {
        await openBoard(page);
        const keys = ["urgent", "high", "normal", "low", ""];
        const boxes = [];
        for (const key of keys) {
          await expect(column(page, key)).toBeVisible();
          boxes.push((await column(page, key).boundingBox())!);
        }
        for (const [index, box] of boxes.entries()) {
          expect(box.width).toBeCloseTo(280, 0);
          if (index > 0)
            expect(
              box.x - (boxes[index - 1]!.x + boxes[index - 1]!.width),
            ).toBeCloseTo(12, 0);
        }
        await expectNoOverlap(
          Object.fromEntries(
            keys.map((key) => [key || "none", column(page, key)]),
          ),
        );
        await saveScreenshot(page, testInfo, "board", theme);
      });
    });
  }

  test('a card dragged to "high" takes that priority and Undo gives the old one back', async ({
    page,
  }) => {
    await openBoard(page);
    await liftCard(page, card(page, "Buy seeds"));
    const high = await centre(column(page, "high"));
    await page.mouse.move(high.x, high.y, { steps: 5 });
    await expect(column(page, "high")).toHaveClass(/\bis-over\b/);
    await page.mouse.up();
    await expect
      .poll(async () => (await stored(page, "item-2"))?.priority)
      .toBe("high");
    await expect(
      column(page, "high").locator('[data-card-id="item-2"]'),
    ).toBeVisible();
    await page.getByRole("button", { name: "Undo" }).click();
    await expect
      .poll(async () => (await stored(page, "item-2"))?.priority)
      .toBe("normal");
    await expect(
      column(page, "normal").locator('[data-card-id="item-2"]'),
    ).toBeVisible();
  });

  test("a card dropped on its own column's empty area goes to the end, with no toast", async ({
    page,
  }) => {
    await openBoard(page);
    expect(await cardIds(page, "normal")).toEqual(["item-1", "item-2"]);
    await liftCard(page, card(page, "Call the plumber"));
    // The free space under the last card is the column's 8 px padding: it is measured once the
    // card is lifted, with the page's fonts in, so no late reflow moves it from under the pointer.
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    const columnBox = (await column(page, "normal").boundingBox())!;
    const last = (await card(page, "Buy seeds").boundingBox())!;
    const below =
      last.y +
      last.height +
      (columnBox.y + columnBox.height - last.y - last.height) / 2;
    // Over the lower half of the last card first, then on into the free space under it.
    await page.mouse.move(columnBox.x + columnBox.width / 2, last.y + last.height * 0.75, {
      steps: 5,
    });
    await expect(
      card(page, "Buy seeds").locator("[data-drop-line]"),
    ).toHaveClass(/\bis-bottom\b/);
    await page.mouse.move(columnBox.x + columnBox.width / 2, below, { steps: 3 });
    await expect(column(page, "normal").locator("[data-drop-line]")).toHaveCount(0);
    await expect(column(page, "normal")).toHaveClass(/\bis-over\b/);
    await page.mouse.up();
    await expect
      .poll(() => cardIds(page, "normal"))
      .toEqual(["item-2", "item-1"]);
    await expect(page.getByRole("button", { name: "Undo" })).toHaveCount(0);
    expect((await stored(page, "item-1"))?.priority).toBe("normal");
  });
});

test.describe("the header's new-task button", () => {
  test("on the Inbox list it opens the inline composer, focused, and what is typed lands in the list", async ({
    page,
  }) => {
    await openWith(page, "/inbox", inboxRows());
    await page.getByRole("button", { name: "New task" }).click();
    const composer = main(page).getByRole("textbox", { name: "New task" });
    await expect(composer).toBeFocused();
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await page.keyboard.type("Fix the gate");
    await page.keyboard.press("Enter");
    await expect(row(page, "Fix the gate")).toBeVisible();
  });

  test.describe("on the board", () => {
    test.use({
      storedEntries: {
        "corvane.listview.v1": JSON.stringify({
          inbox: { layout: "board", groupBy: "priority" },
        }),
      },
    });
    test("it opens Quick Add with the Inbox's context", async ({ page }) => {
      await openApp(page, "/inbox");
      await page.getByRole("button", { name: "New task" }).click();
      const quickAdd = page.getByRole("dialog");
      await expect(quickAdd).toBeVisible();
      await page.keyboard.type("Fix the gate");
      await page.keyboard.press("Enter");
      await expect(
        main(page)
          .locator("[data-card-id]")
          .filter({ hasText: "Fix the gate" }),
      ).toBeVisible();
    });
  });

  test.describe("at 767 px", () => {
    test.use({ viewport: { width: 767, height: 800 } });
    test("it is absent", async ({ page }) => {
      await openWith(page, "/inbox", inboxRows());
      await expect(
        main(page).getByRole("heading", { name: "Inbox" }),
      ).toBeVisible();
      await expect(
        main(page).getByRole("button", { name: "New task" }),
      ).toHaveCount(0);
    });
  });
});

test.describe("touch on a phone", () => {
  test.use(PHONE);
  const sheet = (page: Page, title: string) =>
    page.getByRole("dialog", { name: title });

  for (const theme of THEMES) {
    test.describe(() => {
      test.use(themed(theme));
      test(`a 500 ms press opens the sheet titled with the item; lifting the finger opens nothing (${theme})`, async ({
        page,
      }, testInfo) => {
        await openWith(page, "/inbox", inboxRows());
        const touch = await finger(page);
        const target = await centre(row(page, TITLES[1]!));
        await touch.down(target.x, target.y);
        await expect(sheet(page, TITLES[1]!)).toBeVisible();
        await touch.up();
        await expectInViewport(page, sheet(page, TITLES[1]!));
        await expect.poll(() => new URL(page.url()).pathname).toBe("/inbox");
        await saveScreenshot(page, testInfo, "long-press-sheet", theme);
        // The lift's click reached no entry of the sheet.
        await expect(sheet(page, TITLES[1]!)).toBeVisible();
        expect((await stored(page, "item-2"))?.inbox).toBe(true);
      });

      test(`a left swipe in the Inbox starts the selection with the dark bar (${theme})`, async ({
        page,
      }, testInfo) => {
        await openWith(page, "/inbox", inboxRows());
        const touch = await finger(page);
        const target = await centre(row(page, TITLES[0]!));
        await touch.down(target.x + 100, target.y);
        await touch.move(target.x - 20, target.y);
        await touch.up();
        const bar = dock(page);
        await expect(bar).toHaveAccessibleName("Selected: 1");
        const box = await expectInViewport(page, bar);
        expect(box.width).toBeGreaterThan(300);
        await saveScreenshot(page, testInfo, "dark-bar", theme);
      });
    });
  }

  test("pressing, then moving, closes the sheet and reorders the row", async ({
    page,
  }) => {
    await openWith(page, "/inbox", inboxRows());
    const touch = await finger(page);
    const source = await centre(row(page, TITLES[0]!));
    const below = await centre(row(page, TITLES[2]!));
    await touch.down(source.x, source.y);
    await expect(sheet(page, TITLES[0]!)).toBeVisible();
    await touch.move(source.x, below.y + below.box.height / 4, 12);
    await expect(sheet(page, TITLES[0]!)).toHaveCount(0);
    await touch.up();
    await expect
      .poll(() => shownTitles(page))
      .toEqual([TITLES[1], TITLES[2], TITLES[0], TITLES[3]]);
  });

  test("a right swipe of 70 px opens the schedule popup", async ({ page }) => {
    await openWith(page, "/inbox", inboxRows());
    const touch = await finger(page);
    const target = await centre(row(page, TITLES[1]!));
    await touch.down(target.x - 100, target.y);
    await touch.move(target.x - 30, target.y);
    await touch.up();
    const popup = page.getByRole("dialog", { name: "When" });
    await expectInViewport(page, popup);
    await popup.getByRole("button", { name: "Tomorrow" }).click();
    await expect(row(page, TITLES[1]!)).toHaveCount(0);
  });

  test("a left swipe in Today opens the sheet", async ({ page }) => {
    await openApp(page, "/");
    const today = await page.evaluate(() => {
      const now = new Date();
      return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
    });
    await seedItems(page, [
      {
        id: "item-1",
        title: "Water the plants",
        inbox: false,
        scheduledFor: today,
      },
      {
        id: "item-2",
        title: "Post the letter",
        inbox: false,
        scheduledFor: today,
      },
    ]);
    await openApp(page, "/today");
    const touch = await finger(page);
    const target = await centre(row(page, "Post the letter"));
    await touch.down(target.x + 100, target.y);
    await touch.move(target.x - 20, target.y);
    await touch.up();
    await expect(sheet(page, "Post the letter")).toBeVisible();
    await expect(dock(page)).toHaveCount(0);
  });
});
