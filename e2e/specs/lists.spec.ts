// The day lists against the built client: Today's completion grace, midnight and focus mode,
// Upcoming's days and picker, the list toolbar on the Inbox, the Trash's restore, Logbook paging, Anytime's type from the
// address, the phone layout, and screenshots in light and dark at both sizes.
import type { Page } from '@playwright/test';
import {
  PHONE,
  expect,
  expectInViewport,
  expectNoHorizontalOverflow,
  openApp,
  saveScreenshot,
  test,
  waitForStart,
} from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;
/** How long a list of a few hundred rows may take to draw on a busy machine. */
const LONG_LIST_MS = 30_000;

/** The local calendar key of a day offset from the page's now. */
async function dayKey(page: Page, offset: number): Promise<string> {
  return page.evaluate((days) => {
    const date = new Date();
    date.setDate(date.getDate() + days);
    return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
  }, offset);
}

type Row = { id: string; title: string } & Record<string, unknown>;

async function seedItems(page: Page, rows: Row[]) {
  await page.evaluate(async (items) => {
    const iso = new Date().toISOString();
    const full = items.map((row, index) => ({
      type: 'task',
      state: 'todo',
      order: `V${String(index).padStart(4, '0')}`,
      projectId: null,
      areaId: null,
      parentId: null,
      source: 'manual',
      createdBy: 'user',
      tags: [],
      createdAt: iso,
      updatedAt: iso,
      ...row,
    }));
    await window.__cvnTest!.seed({ items: full } as never);
  }, rows);
}

async function setTheme(page: Page, theme: 'light' | 'dark') {
  await page.evaluate(
    (value) => localStorage.setItem('corvane.appearance.v1', JSON.stringify({ theme: value })),
    theme,
  );
}

const region = (page: Page, name: string | RegExp) =>
  page.getByRole('region', typeof name === 'string' ? { name, exact: true } : { name });
const row = (page: Page, title: string) => page.getByRole('listitem', { name: title });

test.describe('Today', () => {
  test('a tick keeps the row until the grace ends, then Done today holds it; ticking it there reopens it', async ({
    page,
  }) => {
    await page.clock.install();
    await openApp(page, '/');
    await seedItems(page, [{ id: 'a', title: 'Water the plants', scheduledFor: await dayKey(page, 0) }]);
    const target = row(page, 'Water the plants');
    await expect(target).toBeVisible();
    await page.clock.pauseAt(Date.now() + 1_000);
    await target.getByRole('button', { name: 'Complete “Water the plants”' }).click();
    await page.clock.runFor(1_000);
    await expect(target).toHaveClass(/row-complete-pending/);
    await page.clock.runFor(400);
    await expect(region(page, 'Today')).toHaveCount(0);
    const done = region(page, 'Done today · 1');
    await expect(done).toBeVisible();
    await done.getByRole('button', { name: 'Done today · 1' }).click();
    const completed = done.getByRole('listitem', { name: 'Water the plants' });
    await expect(completed).toBeVisible();
    // The grace is measured; the reopening is not, and the row wrappers' pointer handling runs
    // on timers that a paused clock would hold.
    await page.clock.resume();
    await completed.getByRole('button', { name: 'Reopen “Water the plants”' }).click();
    await expect(region(page, 'Today').getByRole('listitem', { name: 'Water the plants' })).toBeVisible();
  });

  test('at midnight the date check moves today into Overdue and empties Done today', async ({ page }) => {
    // 23:59:40 in Berlin, where the pages run.
    await page.clock.install({ time: new Date('2026-03-10T23:59:40+01:00') });
    await openApp(page, '/');
    await seedItems(page, [
      { id: 'a', title: 'Send the invoice', scheduledFor: '2026-03-10' },
      { id: 'b', title: 'Morning run', scheduledFor: '2026-03-10', completedAt: '2026-03-10T07:00:00.000Z' },
    ]);
    await expect(row(page, 'Send the invoice')).toBeVisible();
    await expect(region(page, 'Done today · 1')).toBeVisible();
    await page.clock.runFor(30_000);
    await expect(region(page, 'Overdue · 1').getByRole('listitem', { name: 'Send the invoice' })).toBeVisible();
    await expect(region(page, /Done today/)).toHaveCount(0);
  });

  test('Focus opens on the first open task, Done moves on, Escape gives the focus back', async ({ page }) => {
    await openApp(page, '/');
    const today = await dayKey(page, 0);
    await seedItems(page, [
      { id: 'a', title: 'Draft the agenda', scheduledFor: today },
      { id: 'b', title: 'Book the room', scheduledFor: today },
    ]);
    const focusButton = page.getByRole('button', { name: 'Focus', exact: true });
    await focusButton.click();
    const dialog = page.getByRole('dialog', { name: 'Focus' });
    await expect(dialog.getByRole('heading', { name: 'Draft the agenda' })).toBeVisible();
    await dialog.getByRole('button', { name: 'Done' }).click();
    await expect(dialog.getByRole('heading', { name: 'Book the room' })).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
    await expect(focusButton).toBeFocused();
  });

  for (const theme of THEMES)
    for (const size of ['desktop', 'phone'] as const)
      test(`all five sections and focus mode (${theme}, ${size})`, async ({ page }, testInfo) => {
        if (size === 'phone') await page.setViewportSize({ width: 390, height: 844 });
        await openApp(page, '/today');
        await setTheme(page, theme);
        await page.reload();
        await openApp(page, '/today');
        const today = await dayKey(page, 0);
        await seedItems(page, [
          { id: 'late', title: 'Return the library books', scheduledFor: await dayKey(page, -2) },
          { id: 'day', title: 'Call the bank about the card', scheduledFor: today, priority: 'high' },
          { id: 'eve', title: 'Read a chapter', scheduledFor: today, evening: true },
          { id: 'done', title: 'Water the plants', scheduledFor: today, completedAt: new Date().toISOString() },
        ]);
        await expect(row(page, 'Read a chapter')).toBeVisible();
        await page.getByRole('button', { name: 'Done today · 1' }).click();
        await expect(row(page, 'Water the plants')).toBeVisible();
        const boxes = await Promise.all(
          ['Overdue · 1', 'Today', 'This Evening', 'Done today · 1'].map((name) =>
            region(page, name).boundingBox(),
          ),
        );
        for (let index = 1; index < boxes.length; index += 1)
          expect(boxes[index]!.y).toBeGreaterThanOrEqual(boxes[index - 1]!.y + boxes[index - 1]!.height);
        await expectNoHorizontalOverflow(page);
        await saveScreenshot(page, testInfo, 'today', theme);
        await page.getByRole('button', { name: 'Focus', exact: true }).click();
        const dialog = page.getByRole('dialog', { name: 'Focus' });
        await expectInViewport(page, dialog.getByRole('button', { name: 'Done' }));
        await saveScreenshot(page, testInfo, 'focus-running', theme);
        for (let step = 0; step < 3; step += 1) await dialog.getByRole('button', { name: 'Skip' }).click();
        await expect(dialog.getByRole('heading', { name: 'All done!' })).toBeVisible();
        await saveScreenshot(page, testInfo, 'focus-finished', theme);
      });
});

test.describe('Upcoming', () => {
  test('starts and deadlines on their days; a picked day alone; all days again; Today opens Today', async ({
    page,
  }) => {
    await openApp(page, '/upcoming');
    await seedItems(page, [
      { id: 'a', title: 'Pack the bags', scheduledFor: await dayKey(page, 2) },
      { id: 'b', title: 'Renew the passport', dueAt: `${await dayKey(page, 4)}T10:00:00.000Z` },
    ]);
    const days = page.locator('section.upcoming-day');
    await expect(days).toHaveCount(7);
    await expect(days.nth(1).getByRole('listitem', { name: 'Pack the bags' })).toBeVisible();
    await expect(days.nth(3).getByRole('listitem', { name: 'Renew the passport' })).toBeVisible();
    await page.getByRole('button', { name: 'Choose a day' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Next week' }).click();
    await expect(days).toHaveCount(1);
    await page.getByRole('button', { name: 'Show all days' }).click();
    await expect(days).toHaveCount(7);
    await page.getByRole('button', { name: 'Choose a day' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Today' }).click();
    await expect(page).toHaveURL(/\/$/);
  });

  for (const theme of THEMES)
    test(`the week ahead (${theme})`, async ({ page }, testInfo) => {
      await openApp(page, '/');
      await setTheme(page, theme);
      await page.reload();
      await openApp(page, '/upcoming');
      await seedItems(page, [
        { id: 'a', title: 'Pack the bags for the trip', scheduledFor: await dayKey(page, 1) },
        { id: 'b', title: 'Renew the passport', dueAt: `${await dayKey(page, 3)}T10:00:00.000Z` },
      ]);
      await expect(row(page, 'Renew the passport')).toBeVisible();
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'upcoming', theme);
    });
});

test('the toolbar groups and sorts the Inbox by keyboard, keeps it after a reload, and resets', async ({ page }) => {
  await openApp(page, '/inbox');
  await seedItems(page, [
    { id: 'a', title: 'Zebra crossing paint', inbox: true },
    { id: 'b', title: 'Apple pie recipe', inbox: true, type: 'idea' },
  ]);
  await expect(row(page, 'Apple pie recipe')).toBeVisible();
  const display = page.getByRole('button', { name: 'Display options' });
  await display.focus();
  await page.keyboard.press('Enter');
  const popover = page.getByRole('dialog', { name: 'Display options' });
  await popover.getByRole('button', { name: 'Grouping: No grouping' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('menuitemradio', { name: 'Type' }).focus();
  await page.keyboard.press('Enter');
  await popover.getByRole('button', { name: 'Sort: Manual' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('menuitemradio', { name: 'Title' }).focus();
  await page.keyboard.press('Enter');
  await expect(popover.getByRole('button', { name: 'Grouping: Type' })).toBeVisible();
  await page.keyboard.press('Escape');
  await page.reload();
  await openApp(page, '/inbox');
  await display.click();
  await expect(popover.getByRole('button', { name: 'Grouping: Type' })).toBeVisible();
  await expect(popover.getByRole('button', { name: 'Sort: Title' })).toBeVisible();
  await popover.getByRole('button', { name: 'Reset' }).click();
  await expect(popover.getByRole('button', { name: 'Grouping: No grouping' })).toBeVisible();
  await expect(popover.getByRole('button', { name: 'Sort: Manual' })).toBeVisible();
});

test('a task deleted from Today shows in the Trash under today; Restore offers to open it', async ({ page }) => {
  await openApp(page, '/today');
  await seedItems(page, [{ id: 'gone', title: 'Cancel the gym', scheduledFor: await dayKey(page, 0) }]);
  const task = row(page, 'Cancel the gym');
  await task.focus();
  await page.keyboard.press('Delete');
  await expect(task).toHaveCount(0);
  await expect
    .poll(() => page.evaluate(async () => Boolean((await window.__cvnTest!.item('gone'))?.deletedAt)))
    .toBe(true);
  await page.goto('/trash');
  await waitForStart(page);
  const today = page.getByRole('region', { name: 'Today', exact: true });
  await expect(today.getByText('Cancel the gym')).toBeVisible();
  await today.getByRole('button', { name: 'Restore: Cancel the gym' }).click();
  await expect(page.getByText('Restored: “Cancel the gym”')).toBeVisible();
  await page.getByRole('button', { name: 'Open', exact: true }).click();
  await expect(page).toHaveURL(/gone/);
});

test('the Logbook shows 200 of 250 completed items, and the rest on request', async ({ page }) => {
  // Start-up, one write of 250 rows and 200 full rows drawn at once: on a busy machine that is
  // more than a plain flow's time, so this one has three times as long.
  test.slow();
  await openApp(page, '/logbook');
  const rows: Row[] = Array.from({ length: 250 }, (_, index) => ({
    id: `done-${String(index).padStart(3, '0')}`,
    title: `Finished ${index}`,
    completedAt: new Date(Date.UTC(2025, 0, 1, 9, 0, index)).toISOString(),
  }));
  await seedItems(page, rows);
  // The paging button shows once the store holds all 250; only then are the rows counted, so the
  // count is not polled over a list still being drawn.
  const more = page.getByRole('button', { name: 'Show 50 more' });
  await expect(more).toBeVisible({ timeout: LONG_LIST_MS });
  await expect(page.getByRole('listitem')).toHaveCount(200, { timeout: LONG_LIST_MS });
  await more.click();
  await expect(more).toBeHidden({ timeout: LONG_LIST_MS });
  await expect(page.getByRole('listitem')).toHaveCount(250, { timeout: LONG_LIST_MS });
});

test('"/ideas" lists only ideas, at "/anytime"', async ({ page }) => {
  await openApp(page, '/anytime');
  await seedItems(page, [
    { id: 'a', title: 'Plain task', dueAt: '2030-01-01T09:00:00.000Z' },
    { id: 'b', title: 'A bright idea', type: 'idea', dueAt: '2030-01-01T09:00:00.000Z' },
  ]);
  await expect(row(page, 'Plain task')).toBeVisible();
  await page.goto('/ideas');
  await waitForStart(page);
  await expect(page).toHaveURL(/\/anytime$/);
  await expect(row(page, 'A bright idea')).toBeVisible();
  await expect(row(page, 'Plain task')).toHaveCount(0);
});

test.describe('phone', () => {
  test.use(PHONE);

  test("Today's sections and Upcoming's day heads stack inside the width; the picker stays inside", async ({
    page,
  }) => {
    await openApp(page, '/today');
    const today = await dayKey(page, 0);
    await seedItems(page, [
      { id: 'late', title: 'Return the library books before the fine', scheduledFor: await dayKey(page, -1) },
      { id: 'day', title: 'Call the bank', scheduledFor: today },
      { id: 'eve', title: 'Read a chapter', scheduledFor: today, evening: true },
    ]);
    await expect(row(page, 'Read a chapter')).toBeVisible();
    await expectNoHorizontalOverflow(page);
    await page.goto('/upcoming');
    await waitForStart(page);
    const heads = page.locator('.upcoming-day__head');
    await expect(heads).toHaveCount(7);
    // Read in one frame once the screen's entrance has ended: boxes read one by one while it runs
    // come from frames apart.
    const boxes = await heads.evaluateAll(async (elements) => {
      const ending = document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity);
      await Promise.all(ending.map((animation) => animation.finished.catch(() => undefined)));
      return elements.map((element) => {
        const box = element.getBoundingClientRect();
        return { top: box.top, bottom: box.bottom };
      });
    });
    for (let index = 1; index < boxes.length; index += 1) {
      expect(boxes[index]!.top).toBeGreaterThanOrEqual(boxes[index - 1]!.bottom);
    }
    await expectNoHorizontalOverflow(page);
    await page.getByRole('button', { name: 'Choose a day' }).click();
    const picker = page.getByRole('dialog');
    const box = (await picker.boundingBox())!;
    expect(box.x).toBeGreaterThanOrEqual(8);
    expect(box.x + box.width).toBeLessThanOrEqual(390 - 8);
  });
});
