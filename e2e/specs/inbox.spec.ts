// The Inbox list over the built client: the completion grace on its own clock, the Logbook after
// it, the keys that take a row out of the Inbox, and the order kept over a reload.
import type { Page } from "@playwright/test";
import { expect, openApp, PHONE, test, waitForStart } from "../support/fixtures";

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
      const running = await row(page, TITLES[0]).evaluate(
        (element) => element.getAnimations().filter((a) => a.playState === "running").length,
      );
      if (motion === "reduce") expect(running).toBe(0);
      else expect(running).toBeGreaterThan(0);
      await page.clock.runFor(260);
      await expect(row(page, TITLES[0])).toHaveCount(0);
      expect(await shownTitles(page)).toEqual(TITLES.slice(1));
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
    await page.reload();
    await waitForStart(page);
    await expect.poll(() => shownTitles(page)).toEqual([TITLES[1], TITLES[0], TITLES[2]]);
  });
});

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
