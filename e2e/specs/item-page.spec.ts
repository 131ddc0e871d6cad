// Opening one item on its own page: the editor arrives only with the page, and a missing item says so.
import { expect, openApp, test } from "../support/fixtures";

const EDITOR_CHUNK = /\/assets\/RichTextEditor-[^/]*\.js$/;

test("Today fetches no editor chunk; opening an item fetches it", async ({
  page,
}) => {
  const scripts: string[] = [];
  page.on("request", (request) => {
    if (request.resourceType() === "script")
      scripts.push(new URL(request.url()).pathname);
  });
  await openApp(page, "/");
  await page.evaluate(async () => {
    const iso = new Date().toISOString();
    await window.__cvnTest!.seed({
      items: [
        {
          id: "item-1",
          title: "Call the plumber",
          type: "task",
          order: "V",
          inbox: true,
          tags: [],
          evening: false,
          someday: false,
          createdAt: iso,
          updatedAt: iso,
        },
      ],
    });
  });
  await expect(page.locator("main")).toBeVisible();
  expect(scripts.filter((path) => EDITOR_CHUNK.test(path))).toEqual([]);

  await page.getByRole("button", { name: /^Inbox/ }).click();
  await page.locator("main").getByText("Call the plumber").click();
  await page.keyboard.press("Enter");
  await expect(
    page.locator('.cvn-item-page__body [contenteditable="true"]'),
  ).toBeVisible();
  expect(scripts.some((path) => EDITOR_CHUNK.test(path))).toBe(true);
  await expect(page.locator("textarea[data-large-field]")).toHaveValue(
    "Call the plumber",
  );
});

test("an unknown item shows that it is not here", async ({ page }) => {
  await openApp(page, "/item/no-such-item");
  await expect(
    page.getByText(
      "This task isn’t here — it may have been deleted, or hasn’t synced yet.",
    ),
  ).toBeVisible();
});

test("a task captured with Quick Add is edited on its page and is all still there after a reload", async ({
  page,
}) => {
  // Two start-ups, the editor's chunk and a dozen edits: on a busy machine this takes longer than
  // one test's usual time, though no single step is slow.
  test.slow();
  await openApp(page, "/");
  await expect(page.locator("main")).toBeVisible();
  await page.keyboard.press("Control+Enter");
  const capture = page.getByRole("textbox", { name: "What needs doing?" });
  await capture.fill("Buy paint");
  await capture.press("Enter");
  await expect(capture).toBeHidden();
  const row = page.locator("main").getByText("Buy paint");
  await expect(row).toBeVisible();
  await row.click();
  await page.keyboard.press("Enter");
  const title = page.locator("textarea[data-large-field]");
  await expect(title).toHaveValue("Buy paint");
  const itemPath = new URL(page.url()).pathname;
  expect(itemPath).toMatch(/^\/item\//);

  await title.fill("Buy blue paint");
  const body = page.locator('.cvn-item-page__body [contenteditable="true"]');
  await body.click();
  await page.keyboard.type("Two litres, matt finish");
  await page.getByRole("button", { name: /^When/ }).click();
  await page.getByRole("button", { name: "Tomorrow" }).click();
  await page.getByRole("button", { name: /^Tags/ }).click();
  await page.getByRole("combobox", { name: "Add a tag" }).fill("diy");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Escape");
  await expect(page.getByRole("button", { name: "Tags: #diy" })).toBeVisible();
  // The body waits half a second before it is written; leaving the page writes it at once.
  await page.getByRole("button", { name: "Close" }).click();
  await expect(page.locator(".cvn-item-page")).toBeHidden();

  await openApp(page, itemPath);
  await expect(title).toHaveValue("Buy blue paint");
  await expect(body).toHaveText("Two litres, matt finish");
  await expect(page.getByRole("button", { name: "When: Tomorrow" })).toBeVisible();
  await expect(page.getByRole("button", { name: "Tags: #diy" })).toBeVisible();
});

test("the page's enter animation is skipped under reduced motion", async ({ page }) => {
  await page.emulateMedia({ reducedMotion: "reduce" });
  await openApp(page, "/item/no-such-item");
  const article = page.locator(".cvn-item-page");
  await expect(article).toBeVisible();
  expect(await article.evaluate((node) => getComputedStyle(node).animationName)).toBe("none");
  await page.emulateMedia({ reducedMotion: "no-preference" });
  await openApp(page, "/item/another-missing-item");
  expect(await article.evaluate((node) => getComputedStyle(node).animationName)).not.toBe("none");
});
