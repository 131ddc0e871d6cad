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

  await page.evaluate(() => {
    history.pushState(history.state, "", "/item/item-1");
    dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
  });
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
