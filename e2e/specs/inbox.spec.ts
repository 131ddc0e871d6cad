// The Inbox list over the built client: the completion grace on its own clock, the Logbook after
// it, the keys that take a row out of the Inbox, and the order kept over a reload.
import type { Page } from "@playwright/test";
import {
  expect,
  expectNoHorizontalOverflow,
  expectNoOverlap,
  openApp,
  PHONE,
  saveScreenshot,
  test,
  waitForStart,
} from "../support/fixtures";

const TITLES = ["Call the plumber", "Buy seeds", "Write the report"];

async function seedInbox(page: Page) {
  await page.evaluate(async (titles) => {
    const iso = new Date().toISOString();
    await window.__cvnTest!.seed({
      items: titles.map((title, index) => ({
        id: `item-${index + 1}`,
        title,
        type: "task",
        order: `V${index + 1}`,
        inbox: true,
        tags: [],
        evening: false,
        someday: false,
        createdAt: iso,
        updatedAt: iso,
      })),
    } as never);
  }, TITLES);
}

const row = (page: Page, title: string) =>
  page.getByRole("listitem").filter({ has: page.getByText(title, { exact: true }) });

/** The list's rows as their titles, top to bottom. */
async function shownTitles(page: Page): Promise<string[]> {
  const texts = await page.locator('[role="listitem"] [id^="item-title-"]').allTextContents();
  return texts.map((text) => text.trim());
}

async function openInbox(page: Page) {
  await page.clock.install({ time: new Date("2026-12-16T10:00:00+01:00") });
  await openApp(page, "/");
  await seedInbox(page);
  await page.goto("/inbox");
  await waitForStart(page);
  await expect(row(page, TITLES[0])).toBeVisible();
  // From here the page's time moves only when the test moves it.
  await page.clock.pauseAt(new Date("2026-12-16T10:05:00+01:00"));
}

/** Whether the row is in that grace phase, by its classes. */
async function phaseOf(page: Page, title: string): Promise<string> {
  return row(page, title).evaluate((element) =>
    element.classList.contains("row-complete-exiting")
      ? "exiting"
      : element.classList.contains("row-complete-pending")
        ? "pending"
        : "none",
  );
}

test.describe("the completion grace", () => {
  for (const motion of ["no-preference", "reduce"] as const) {
    test(`Space keeps the row 1,100 ms, then it leaves and is in the Logbook (motion: ${motion})`, async ({
      page,
    }) => {
      await page.emulateMedia({ reducedMotion: motion });
      await openInbox(page);
      await row(page, TITLES[0]).focus();
      await page.keyboard.press("Space");
      expect(await phaseOf(page, TITLES[0])).toBe("pending");
      await page.clock.runFor(1_099);
      expect(await phaseOf(page, TITLES[0])).toBe("pending");
      await page.clock.runFor(1);
      expect(await phaseOf(page, TITLES[0])).toBe("exiting");
      // The exit animation runs on the page's own timeline, which the test clock does not hold: on a
      // busy machine its 260 ms may be over before it is read, and its fill then keeps it, finished.
      const exits = await row(page, TITLES[0]).evaluate((element) =>
        element.getAnimations().map((a) => a.playState),
      );
      if (motion === "reduce") expect(exits.filter((state) => state === "running")).toEqual([]);
      else expect(exits.filter((state) => state === "running" || state === "finished")).not.toEqual([]);
      await page.clock.runFor(260);
      await expect(row(page, TITLES[0])).toHaveCount(0);
      expect(await shownTitles(page)).toEqual(TITLES.slice(1));
      // A page started anew draws its first frame before it reads the rest of its rows: its time
      // must move again for that frame to come.
      await page.clock.resume();
      await page.goto("/logbook");
      await expect(row(page, TITLES[0])).toBeVisible();
    });
  }

  test("Space again within the grace takes the tick back", async ({ page }) => {
    await openInbox(page);
    await row(page, TITLES[1]).focus();
    await page.keyboard.press("Space");
    await page.clock.runFor(600);
    await page.keyboard.press("Space");
    expect(await phaseOf(page, TITLES[1])).toBe("none");
    await page.clock.runFor(2_000);
    expect(await shownTitles(page)).toEqual(TITLES);
  });
});

test.describe("taking a step back", () => {
  test("the background menu's Undo reopens a completed row", async ({ page }) => {
    await openInbox(page);
    await row(page, TITLES[0]).focus();
    await page.keyboard.press("Space");
    await page.clock.runFor(1_360);
    await expect(row(page, TITLES[0])).toHaveCount(0);
    const body = page.getByRole("list").first();
    const box = (await body.boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height - 12, { button: "right" });
    await page.getByRole("menuitem", { name: "Undo" }).click();
    await expect.poll(() => shownTitles(page)).toEqual(TITLES);
  });

  test('Delete says "Task deleted" and its Undo brings the row back', async ({ page }) => {
    await openInbox(page);
    await row(page, TITLES[2]).focus();
    await page.keyboard.press("Delete");
    await expect(row(page, TITLES[2])).toHaveCount(0);
    // The focus moves up after the next frames, which run on the page's paused clock.
    await page.clock.runFor(100);
    await expect(row(page, TITLES[1])).toBeFocused();
    const toast = page.getByText("Task deleted");
    await expect(toast).toBeVisible();
    await page.getByRole("button", { name: "Undo" }).click();
    await expect.poll(() => shownTitles(page)).toEqual(TITLES);
  });
});

test.describe("keys on a focused row", () => {
  test("T, E and S take rows out of the Inbox; the arrows move the focus", async ({ page }) => {
    await openInbox(page);
    await row(page, TITLES[0]).focus();
    await page.keyboard.press("ArrowDown");
    await expect(row(page, TITLES[1])).toBeFocused();
    await page.keyboard.press("ArrowUp");
    await expect(row(page, TITLES[0])).toBeFocused();
    for (const [key, title] of [
      ["t", TITLES[0]],
      ["e", TITLES[1]],
      ["s", TITLES[2]],
    ] as const) {
      await row(page, title).focus();
      await page.keyboard.press(key);
      await expect(row(page, title)).toHaveCount(0);
    }
  });

  test('D, then "Tomorrow", takes the row out of the Inbox', async ({ page }) => {
    await openInbox(page);
    await row(page, TITLES[1]).focus();
    await page.keyboard.press("d");
    const dialog = page.getByRole("dialog");
    await expect(dialog).toBeVisible();
    await dialog.getByRole("button", { name: "Tomorrow" }).click();
    await expect(row(page, TITLES[1])).toHaveCount(0);
    expect(await shownTitles(page)).toEqual([TITLES[0], TITLES[2]]);
  });

  test("Ctrl+ArrowDown moves a row down, and the order survives a reload", async ({ page }) => {
    await openInbox(page);
    await row(page, TITLES[0]).focus();
    await page.keyboard.press("Control+ArrowDown");
    await expect.poll(() => shownTitles(page)).toEqual([TITLES[1], TITLES[0], TITLES[2]]);
    await page.clock.runFor(100);
    await expect(row(page, TITLES[0])).toBeFocused();
    await page.clock.resume();
    await page.reload();
    await waitForStart(page);
    await expect.poll(() => shownTitles(page)).toEqual([TITLES[1], TITLES[0], TITLES[2]]);
  });
});

test("a right-click opens the row menu at the pointer, and Escape gives the focus back to the row", async ({ page }) => {
  await openInbox(page);
  const target = row(page, TITLES[1]);
  const box = (await target.boundingBox())!;
  const pointer = { x: box.x + 120, y: box.y + box.height / 2 };
  await page.mouse.click(pointer.x, pointer.y, { button: "right" });
  const menu = page.getByRole("menu");
  await expect(menu).toBeVisible();
  const menuBox = (await menu.boundingBox())!;
  expect(Math.abs(menuBox.x - pointer.x)).toBeLessThanOrEqual(4);
  expect(Math.abs(menuBox.y - pointer.y)).toBeLessThanOrEqual(4);
  await page.keyboard.press("Escape");
  await expect(menu).toHaveCount(0);
  // The focus comes back on the next frame, which runs on the page's paused clock.
  await page.clock.runFor(100);
  await expect(target).toBeFocused();
});

test("in the empty Inbox the empty state's button opens the composer, Enter adds rows at the end and Escape closes it", async ({
  page,
}) => {
  await openApp(page, "/inbox");
  const inboxCount = page.locator('[data-nav-id="inbox"]');
  await expect(inboxCount).not.toContainText(/\d/);
  await page.getByRole("main").getByRole("button", { name: "Add task" }).click();
  const composer = page.getByTestId("item-composer-input");
  await expect(composer).toBeFocused();
  for (const [index, title] of ["Pick up the parcel", "Return the library books"].entries()) {
    await composer.fill(title);
    await composer.press("Enter");
    await expect(row(page, title)).toBeVisible();
    await expect(composer).toHaveValue("");
    await expect(inboxCount).toContainText(String(index + 1));
  }
  expect(await shownTitles(page)).toEqual(["Pick up the parcel", "Return the library books"]);
  await composer.press("Escape");
  await expect(composer).toHaveCount(0);
  expect(await shownTitles(page)).toEqual(["Pick up the parcel", "Return the library books"]);
});

/** Rows with every mark and chip a row draws: a past deadline, tags past three, a priority, the evening, a long note, sub-tasks. */
async function seedRichRows(page: Page) {
  await page.evaluate(async () => {
    const now = new Date();
    const iso = now.toISOString();
    const day = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
    const base = { type: "task", tags: [], evening: false, someday: false, createdAt: iso, updatedAt: iso };
    const note = (text: string) => ({ type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] });
    await window.__cvnTest!.seed({
      items: [
        { ...base, id: "rich-late", title: "Send the signed lease back", order: "V1", inbox: true, dueAt: new Date(now.getTime() - 86_400_000).toISOString() },
        { ...base, id: "rich-tags", title: "Plan the garden beds", order: "V2", inbox: true, tags: ["garden", "spring", "home", "weekend", "seeds"] },
        { ...base, id: "rich-flag", title: "Renew the passport before the trip", order: "V3", inbox: true, priority: "urgent" },
        { ...base, id: "rich-evening", title: "Call grandma", order: "V4", inbox: true, scheduledFor: day, evening: true },
        { ...base, id: "rich-note", title: "Read the contract", order: "V5", inbox: true, body: note("Check the notice period, the deposit and who pays for repairs. ".repeat(4)) },
        { ...base, id: "rich-parent", title: "Pack for the weekend", order: "V6", inbox: true },
        { ...base, id: "rich-child-1", title: "Socks", order: "V7", inbox: false, parentId: "rich-parent", completedAt: iso },
        { ...base, id: "rich-child-2", title: "Charger", order: "V8", inbox: false, parentId: "rich-parent" },
      ],
    } as never);
  });
}

const RICH_TITLES = [
  "Send the signed lease back",
  "Plan the garden beds",
  "Renew the passport before the trip",
  "Call grandma",
  "Read the contract",
  "Pack for the weekend",
];

async function expectRowsInShape(page: Page) {
  const rows = page.locator(".item-list__body [data-item-id]");
  await expect(rows).toHaveCount(RICH_TITLES.length);
  expect(await shownTitles(page)).toEqual(RICH_TITLES);
  await expectNoOverlap(Object.fromEntries(RICH_TITLES.map((title) => [title, row(page, title)])));
  const outside = await rows.evaluateAll((elements) =>
    elements.flatMap((element) => {
      const box = element.getBoundingClientRect();
      return [...element.querySelectorAll<HTMLElement>(".item-row__chip")]
        .map((chip) => chip.getBoundingClientRect())
        .filter((chip) => chip.width > 0)
        .filter(
          (chip) =>
            chip.left < box.left - 0.5 || chip.right > box.right + 0.5 || chip.top < box.top - 0.5 || chip.bottom > box.bottom + 0.5,
        )
        .map(() => element.textContent);
    }),
  );
  expect(outside).toEqual([]);
  const header = await page.locator("main header.page-head").evaluate((element) => {
    const box = element.getBoundingClientRect();
    const main = element.closest("main")!.getBoundingClientRect();
    return { overflow: element.scrollWidth - element.clientWidth, inside: box.left >= main.left - 0.5 && box.right <= main.right + 0.5 };
  });
  expect(header).toEqual({ overflow: 0, inside: true });
  await expect(row(page, "Plan the garden beds")).toContainText("+2");
  await expect(row(page, "Pack for the weekend")).toContainText("1/2");
  await expect(row(page, "Call grandma").locator(".item-row__mark")).toHaveAttribute("aria-label", "This Evening");
  await expect(row(page, "Send the signed lease back").locator(".item-row__chip.is-late")).toBeVisible();
  await expectNoHorizontalOverflow(page);
}

for (const theme of ["light", "dark"] as const) {
  for (const phone of [false, true]) {
    test.describe(`rows with every mark, ${theme}, ${phone ? "390×844" : "1280×800"}`, () => {
      if (phone) test.use(PHONE);

      test(`geometry and a screenshot, ${theme}`, async ({ page }, testInfo) => {
        await openApp(page, "/");
        await page.evaluate((value) => localStorage.setItem("corvane.appearance.v1", JSON.stringify({ theme: value })), theme);
        await seedRichRows(page);
        await page.goto("/inbox");
        await waitForStart(page);
        // Rows still easing in when first measured overlap for a moment; a real overlap stays.
        await expect(() => expectRowsInShape(page)).toPass();
        await saveScreenshot(page, testInfo, "rows", theme);
      });
    });
  }
}

test("a tag chip opens the tag's list, its name encoded in the path", async ({ page }) => {
  await openApp(page, "/");
  await page.evaluate(async () => {
    const iso = new Date().toISOString();
    await window.__cvnTest!.seed({
      items: [
        {
          id: "item-tagged",
          title: "Tagged",
          type: "task",
          order: "V1",
          inbox: true,
          tags: ["a b/c"],
          evening: false,
          someday: false,
          createdAt: iso,
          updatedAt: iso,
        },
      ],
    } as never);
  });
  await page.goto("/inbox");
  await page.getByRole("button", { name: "#a b/c" }).click();
  await expect.poll(() => new URL(page.url()).pathname).toBe("/tag/a%20b%2Fc");
});

test.describe("on a phone", () => {
  test.use(PHONE);

  test("rows wrap their titles, keep their chips inside, and the check box and chips answer taps around them", async ({
    page,
  }) => {
    await openApp(page, "/");
    await page.evaluate(async () => {
      const iso = new Date().toISOString();
      await window.__cvnTest!.seed({
        items: [
          {
            id: "item-long",
            title:
              "Write the long quarterly report for the board with every figure checked twice and the charts redrawn",
            type: "task",
            order: "V1",
            inbox: true,
            priority: "high",
            tags: ["work", "report", "board", "q4", "figures"],
            evening: false,
            someday: false,
            createdAt: iso,
            updatedAt: iso,
          },
        ],
      } as never);
    });
    await page.goto("/inbox");
    await waitForStart(page);
    const item = page.locator('[data-item-id="item-long"]');
    await expect(item).toBeVisible();
    const facts = await item.evaluate((element) => {
      // The title's line holds the title and the marks after it, clamped to two lines.
      const title = element.querySelector<HTMLElement>(".item-row__title-line")!;
      const strip = element.querySelector<HTMLElement>(".item-row__strip");
      const lineHeight = parseFloat(getComputedStyle(title).lineHeight);
      const rowBox = element.getBoundingClientRect();
      // Chips the narrow window hides have no box.
      const chips = [...element.querySelectorAll<HTMLElement>(".item-row__chip")]
        .map((chip) => chip.getBoundingClientRect())
        .filter((chip) => chip.width > 0);
      return {
        titleLines: Math.round(title.getBoundingClientRect().height / lineHeight),
        stripBelowTitle: strip ? strip.getBoundingClientRect().top >= title.getBoundingClientRect().bottom - 1 : null,
        chips: chips.length,
        chipsInside: chips.every(
          (chip) => chip.left >= rowBox.left - 0.5 && chip.right <= rowBox.right + 0.5 && chip.bottom <= rowBox.bottom + 0.5,
        ),
        overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
      };
    });
    expect(facts.titleLines).toBeLessThanOrEqual(2);
    expect(facts.stripBelowTitle).toBe(true);
    expect(facts.chips).toBe(4);
    expect(facts.chipsInside).toBe(true);
    expect(facts.overflow).toBeLessThanOrEqual(0);

    // What a tap 12.5 px outside the check box's drawn box lands on, above, below and before it
    // (before it lies outside the row, in the list's side space).
    const hits = await item.evaluate((element) => {
      const check = element.querySelector(".check-control")!;
      const box = element.querySelector(".check-control__box")!.getBoundingClientRect();
      const middleX = box.left + box.width / 2;
      const middleY = box.top + box.height / 2;
      const points = {
        above: [middleX, box.top - 12.5],
        below: [middleX, box.bottom + 12.5],
        before: [box.left - 12.5, middleY],
      } as const;
      return Object.fromEntries(
        Object.entries(points).map(([side, [x, y]]) => [
          side,
          document.elementFromPoint(x, y)?.closest("button") === check,
        ]),
      );
    });
    expect(hits).toEqual({ above: true, below: true, before: true });
    // A chip's 44 px touch area, centred on the 20 px chip, takes taps up to 12 px above and below it.
    const chipHits = await item.evaluate((element) => {
      const chip = element.querySelector<HTMLElement>(".item-row__tag")!;
      const box = chip.getBoundingClientRect();
      const middleX = box.left + box.width / 2;
      const lands = (y: number) => document.elementFromPoint(middleX, y)?.closest("button") === chip;
      return { height: box.height, above: lands(box.top - 11.5), below: lands(box.bottom + 11.5), beyond: lands(box.bottom + 13) };
    });
    expect(chipHits).toEqual({ height: 20, above: true, below: true, beyond: false });
    const before = await item.evaluate((element) => {
      const box = element.querySelector(".check-control__box")!.getBoundingClientRect();
      return { x: box.left - 12.5, y: box.top + box.height / 2, outsideRow: box.left - 12.5 < element.getBoundingClientRect().left };
    });
    expect(before.outsideRow).toBe(true);
    await page.touchscreen.tap(before.x, before.y);
    await expect(item.locator(".check-control")).toHaveAttribute("aria-pressed", "true");
  });
});
