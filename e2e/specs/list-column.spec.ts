// The list screens share one content column: the title and the rows of Today, Upcoming, the Inbox,
// Anytime, Someday, the Logbook, a project and a tag start at the same x at every window size.
import type { Page } from '@playwright/test';
import { expect, openApp, saveScreenshot, test } from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;

async function dayKey(page: Page, offset: number): Promise<string> {
  return page.evaluate((days) => {
    const date = new Date();
    date.setDate(date.getDate() + days);
    return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
  }, offset);
}

/** One row for each list screen, and the project they share. */
async function seedOneRowEach(page: Page): Promise<void> {
  const [today, tomorrow] = [await dayKey(page, 0), await dayKey(page, 1)];
  await page.evaluate(
    async ({ today, tomorrow }) => {
      const iso = new Date().toISOString();
      const base = {
        type: 'task',
        state: 'todo',
        projectId: null,
        areaId: null,
        parentId: null,
        source: 'manual',
        createdBy: 'user',
        tags: [] as string[],
        createdAt: iso,
        updatedAt: iso,
      };
      await window.__cvnTest!.seed({
        projects: [
          { id: 'col-p', name: 'Balcony', areaId: null, parentId: null, workflowId: 'simple', order: 'V1', createdAt: iso, updatedAt: iso },
        ],
        items: [
          { ...base, id: 'col-today', title: 'Call the bank', order: 'V1', scheduledFor: today },
          { ...base, id: 'col-next', title: 'Collect the parcel', order: 'V2', scheduledFor: tomorrow },
          { ...base, id: 'col-inbox', title: 'Sort the receipts', order: 'V3', inbox: true },
          { ...base, id: 'col-any', title: 'Oil the hinges', order: 'V4', projectId: 'col-p', tags: ['home'] },
          { ...base, id: 'col-some', title: 'Learn to juggle', order: 'V5', someday: true },
          { ...base, id: 'col-done', title: 'Post the letter', order: 'V6', completedAt: iso },
        ],
      } as never);
    },
    { today, tomorrow },
  );
}

const SCREENS = [
  ['/today', 'col-today'],
  ['/upcoming', 'col-next'],
  ['/inbox', 'col-inbox'],
  ['/anytime', 'col-any'],
  ['/someday', 'col-some'],
  ['/logbook', 'col-done'],
  ['/project/col-p', 'col-any'],
  ['/tag/home', 'col-any'],
] as const;

/** The left edges of the header's title row (its marks, then the title) and of the row on `path`. */
async function edgesOn(page: Page, path: string, rowId: string) {
  await openApp(page, path);
  await expect(page.getByRole('main').getByRole('heading', { level: 1 })).toBeVisible();
  const title = page.locator('main .page-head .page-title-row').first();
  const row = page.locator(`main [role="listitem"][data-item-id="${rowId}"]`);
  await expect(row).toBeVisible();
  await expect(title).toBeVisible();
  const [titleBox, rowBox] = [await title.boundingBox(), await row.boundingBox()];
  return { title: titleBox!.x, row: rowBox!.x, rowRight: rowBox!.x + rowBox!.width };
}

for (const size of [
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
  { width: 390, height: 844 },
])
  test(`one content column on every list screen at ${size.width}x${size.height}`, async ({ page }) => {
    await page.setViewportSize(size);
    await openApp(page, '/inbox');
    await seedOneRowEach(page);
    const edges: Record<string, Awaited<ReturnType<typeof edgesOn>>> = {};
    for (const [path, rowId] of SCREENS) edges[path] = await edgesOn(page, path, rowId);
    const first = edges['/today']!;
    for (const [path, edge] of Object.entries(edges)) {
      expect(Math.abs(edge.row - first.row), `the row's left edge on ${path}`).toBeLessThanOrEqual(1);
      expect(Math.abs(edge.rowRight - first.rowRight), `the row's right edge on ${path}`).toBeLessThanOrEqual(1);
      if (size.width > 767)
        expect(Math.abs(edge.title - first.title), `the title's left edge on ${path}`).toBeLessThanOrEqual(1);
    }
    if (size.width > 767) {
      // The column is centred in the content area and at most 828 px wide.
      const main = (await page.getByRole('main').boundingBox())!;
      expect(first.rowRight - first.row).toBeLessThanOrEqual(828 + 1);
      const [leftGap, rightGap] = [first.row - main.x, main.x + main.width - first.rowRight];
      expect(Math.abs(leftGap - rightGap)).toBeLessThanOrEqual(8);
    }
  });

for (const theme of THEMES)
  for (const width of [1280, 390])
    test(`the column of Today, Upcoming, the Inbox and a project (${theme}, ${width})`, async ({ page }, testInfo) => {
      await page.setViewportSize(width === 390 ? { width: 390, height: 844 } : { width: 1280, height: 800 });
      await openApp(page, '/inbox');
      await page.evaluate(
        (value) => localStorage.setItem('corvane.appearance.v1', JSON.stringify({ theme: value })),
        theme,
      );
      await page.reload();
      await openApp(page, '/inbox');
      await seedOneRowEach(page);
      for (const [path, rowId] of SCREENS.filter(([path]) => ['/today', '/upcoming', '/inbox', '/project/col-p'].includes(path))) {
        await edgesOn(page, path, rowId);
        await saveScreenshot(page, testInfo, path.split('/')[1]!, theme);
      }
    });
