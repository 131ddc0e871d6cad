// A first start on a new device: the greeting over the frame, then the starter project.
import {
  PHONE,
  expect,
  expectInViewport,
  expectNoHorizontalOverflow,
  openApp,
  saveScreenshot,
  test,
  waitForStart,
} from "../support/fixtures";

test.use({ storagePreset: false });

test("greets over the frame, opens the starter project, and greets no more that day", async ({
  page,
}) => {
  await page.emulateMedia({ reducedMotion: "reduce" });
  // The reduced-motion greeting lasts 700 ms: record what the page shows while it is up.
  await page.addInitScript(() => {
    const seen = { z: "", covers: false, frameUnder: false };
    (window as unknown as { __splashSeen: typeof seen }).__splashSeen = seen;
    new MutationObserver(() => {
      const splash = document.querySelector<HTMLElement>(
        '[data-testid="splash"]',
      );
      if (!splash) return;
      const box = splash.getBoundingClientRect();
      seen.z = getComputedStyle(splash).zIndex;
      seen.covers = box.width === innerWidth && box.height === innerHeight;
      seen.frameUnder ||=
        document.querySelector("main[data-scroll-root]") !== null;
    }).observe(document, { subtree: true, childList: true, attributes: true });
  });
  await openApp(page, "/");
  const splash = page.getByTestId("splash");
  await expect(splash).toHaveCount(0);
  expect(
    await page.evaluate(
      () => (window as unknown as { __splashSeen: unknown }).__splashSeen,
    ),
  ).toEqual({
    z: "200",
    covers: true,
    frameUnder: true,
  });
  await expect(page).toHaveURL(/\/project\/[^/]+$/);
  const projectId = new URL(page.url()).pathname.split("/").pop()!;
  await expect(page.locator(`[data-project-id="${projectId}"]`)).toBeVisible();
  const day = await page.evaluate(() => {
    const now = new Date();
    const key = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
    return { stored: localStorage.getItem("corvane.splash-day.v1"), key };
  });
  expect(day.stored).toBe(day.key);

  await page.reload();
  await page.waitForFunction(() => window.__cvnTest !== undefined);
  await waitForStart(page);
  await expect(page.getByTestId("splash")).toHaveCount(0);
  await expect(page.locator("[data-project-id]")).toHaveCount(1);
});

test.describe("the greeting on a phone", () => {
  test.use(PHONE);
  for (const theme of ["light", "dark"] as const) {
    test.describe(theme, () => {
      test.use({
        storedEntries: { "corvane.appearance.v1": JSON.stringify({ theme }) },
      });

      test(`shows the greeting and the wordmark inside the window, ${theme}`, async ({
        page,
      }, testInfo) => {
        const splash = page.getByTestId("splash");
        // The page's clock stands still and moves only in small steps the test takes, so the
        // greeting's last phase (1.3 s of the page's time) stays up for every check and the
        // screenshot however slow the machine is.
        await page.clock.install();
        await page.clock.pauseAt(Date.now() + 60_000);
        await page.goto("/");
        await expect(async () => {
          await page.clock.runFor(50);
          expect(
            await splash.getAttribute("data-phase", { timeout: 1_000 }),
          ).toBe("2");
        }).toPass({ intervals: [20], timeout: 60_000 });
        const greeting = splash.locator("p");
        await expect(greeting).not.toHaveText("");
        await expectInViewport(page, greeting);
        await expectInViewport(page, splash.locator("img"));
        await expectNoHorizontalOverflow(page);
        await saveScreenshot(page, testInfo, "greeting", theme);
        await expect(splash).toHaveAttribute("data-phase", "2");
        await expect(splash).not.toHaveClass(/leaving/);
      });
    });
  }
});
