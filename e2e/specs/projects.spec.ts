// Projects over the built client: creating one from the sidebar and adding a heading, notes kept
// when another screen is opened at once, deleting through the menu and restoring from the Trash, and a
// parked project in Someday's lead.
import type { Locator, Page } from '@playwright/test';
import {
  PHONE,
  expect,
  expectInViewport,
  openApp,
  saveScreenshot,
  test,
  waitForStart,
} from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;

// Most flows load the app twice or more; a busy machine needs the room.
test.describe.configure({ timeout: 60_000 });

interface Seed {
  areas?: Record<string, unknown>[];
  projects?: Record<string, unknown>[];
  headings?: Record<string, unknown>[];
  items?: Record<string, unknown>[];
}

async function seed(page: Page, rows: Seed) {
  await page.evaluate(async (rows) => {
    const iso = new Date().toISOString();
    const stamp = { createdAt: iso, updatedAt: iso };
    await window.__cvnTest!.seed({
      areas: (rows.areas ?? []).map((area, index) => ({
        parentId: null,
        order: `V${index + 1}`,
        ...stamp,
        ...area,
      })),
      headings: (rows.headings ?? []).map((heading, index) => ({
        order: `V${index + 1}`,
        ...stamp,
        ...heading,
      })),
      projects: (rows.projects ?? []).map((project, index) => ({
        areaId: null,
        parentId: null,
        order: `V${index + 1}`,
        workflowId: 'simple',
        ...stamp,
        ...project,
      })),
      items: (rows.items ?? []).map((item, index) => ({
        type: 'task',
        order: `V${index + 1}`,
        tags: [],
        evening: false,
        someday: false,
        inbox: false,
        ...stamp,
        ...item,
      })),
    } as never);
  }, rows);
}

const GARDEN: Seed = {
  projects: [{ id: 'proj-garden', name: 'Garden' }],
  items: [
    { id: 'item-1', title: 'Dig the beds', projectId: 'proj-garden' },
    { id: 'item-2', title: 'Buy seeds', projectId: 'proj-garden' },
  ],
};

async function openWith(page: Page, path: string, rows: Seed) {
  await openApp(page, '/');
  await seed(page, rows);
  await openApp(page, path);
}

const main = (page: Page) => page.locator('main[data-scroll-root]');
const sidebar = (page: Page) => page.locator('#quoma-app-shell-sidebar');
const notes = (page: Page) => page.getByTestId('project-notes').locator('[contenteditable="true"]');

test('the sidebar "+" opens the project dialog with the name focused; Enter saves it; on its screen H adds a heading', async ({
  page,
}) => {
  await openWith(page, '/inbox', GARDEN);
  await sidebar(page).getByRole('button', { name: 'New project', exact: true }).click();
  const dialog = page.getByRole('dialog');
  const name = dialog.getByRole('textbox').first();
  await expect(name).toBeFocused();
  await page.keyboard.type('Summer trip');
  await page.keyboard.press('Enter');
  await expect(dialog).toHaveCount(0);
  await sidebar(page).getByRole('button', { name: /^Summer trip/ }).click();
  await expect(main(page).getByRole('heading', { name: 'Summer trip', level: 1 })).toBeVisible();
  expect(new URL(page.url()).pathname).toMatch(/^\/project\//);

  await main(page).click({ position: { x: 10, y: 300 } });
  await page.keyboard.press('h');
  const draft = page.getByPlaceholder('Heading name…');
  await expect(draft).toBeFocused();
  await page.keyboard.type('Bookings');
  await page.keyboard.press('Enter');
  await expect(main(page).getByText('Bookings', { exact: true })).toBeVisible();
});

/** Opens the empty notes through the project's menu and puts the caret in them. */
async function startNotes(page: Page) {
  await main(page).getByRole('button', { name: 'Menu' }).click();
  await page.getByRole('menuitem', { name: 'Add notes' }).click();
  await notes(page).click();
}

test('notes typed and another screen opened at once are kept', async ({ page }) => {
  await openWith(page, '/project/proj-garden', GARDEN);
  await startNotes(page);
  await page.keyboard.type('Compost first, then seeds.');
  await sidebar(page).getByRole('button', { name: /^Inbox/ }).click();
  await expect(main(page).getByRole('heading', { name: 'Inbox', level: 1 })).toBeVisible();
  await openApp(page, '/project/proj-garden');
  await expect(notes(page)).toContainText('Compost first, then seeds.');
});

/** A row as the database holds it, read beside the app through IndexedDB itself. */
async function storedRow(page: Page, table: string, id: string): Promise<Record<string, unknown> | null> {
  return page.evaluate(
    ([table, id]) =>
      new Promise<Record<string, unknown> | null>((resolve, reject) => {
        const opened = indexedDB.open('corvane');
        opened.onerror = () => reject(opened.error);
        opened.onsuccess = () => {
          const db = opened.result;
          const read = db.transaction(table, 'readonly').objectStore(table).get(id);
          read.onsuccess = () => {
            db.close();
            resolve((read.result as Record<string, unknown> | undefined) ?? null);
          };
          read.onerror = () => reject(read.error);
        };
      }),
    [table, id] as const,
  );
}

test('notes typed and the page reloaded at once are in the database and on the screen', async ({ page }) => {
  await openWith(page, '/project/proj-garden', GARDEN);
  await startNotes(page);
  await page.keyboard.type('Water at dawn.');
  await page.reload();
  await waitForStart(page);
  await expect(notes(page)).toContainText('Water at dawn.');
  await expect
    .poll(async () => JSON.stringify((await storedRow(page, 'projects', 'proj-garden'))?.note ?? null))
    .toContain('Water at dawn.');
});

for (const theme of THEMES) {
  test.describe(() => {
    test.use({ storedEntries: { 'corvane.appearance.v1': JSON.stringify({ theme }) } });
    test(`the menu's delete asks; the Trash holds the project with its tasks counted; Restore brings it back (${theme})`, async ({
      page,
    }, testInfo) => {
      await openWith(page, '/project/proj-garden', GARDEN);
      await main(page).getByRole('button', { name: 'Menu' }).click();
      await page.getByRole('menuitem', { name: 'Delete' }).click();
      const confirm = page.getByRole('alertdialog');
      await expect(confirm).toBeVisible();
      await expect(confirm.getByRole('button', { name: 'Cancel' })).toBeFocused();
      await saveScreenshot(page, testInfo, 'delete-confirmation', theme);
      await confirm.getByRole('button', { name: 'Delete' }).click();
      // The screen stays; it says the project is gone.
      await expect(main(page).getByText('Nothing here — it may have been deleted.')).toBeVisible();
      await expect(sidebar(page).getByRole('button', { name: /^Garden/ })).toHaveCount(0);

      await openApp(page, '/trash');
      await expect(main(page).getByText('and 2 more tasks')).toBeVisible();
      await main(page).getByRole('button', { name: 'Restore: Garden' }).click();
      await expect(sidebar(page).getByRole('button', { name: /^Garden/ })).toBeVisible();
      await openApp(page, '/project/proj-garden');
      await expect(main(page).getByText('Dig the beds', { exact: true })).toBeVisible();
    });
  });
}

test("Someday lists a parked project in its lead section", async ({ page }) => {
  await openWith(page, '/someday', {
    projects: [
      { id: 'proj-garden', name: 'Garden' },
      { id: 'proj-boat', name: 'Build a boat', someday: true },
    ],
  });
  await expect(main(page).getByRole('button', { name: /Build a boat/ })).toBeVisible();
  await expect(main(page).getByRole('button', { name: /Garden/ })).toHaveCount(0);
});

/** Every stored row of a table, deleted or not. */
async function storedRows(page: Page, table: string): Promise<Record<string, unknown>[]> {
  return page.evaluate(
    (table) =>
      new Promise<Record<string, unknown>[]>((resolve, reject) => {
        const opened = indexedDB.open('corvane');
        opened.onerror = () => reject(opened.error);
        opened.onsuccess = () => {
          const db = opened.result;
          const read = db.transaction(table, 'readonly').objectStore(table).getAll();
          read.onsuccess = () => {
            db.close();
            resolve(read.result as Record<string, unknown>[]);
          };
          read.onerror = () => reject(read.error);
        };
      }),
    table,
  );
}

const storedField = async (page: Page, table: string, id: string, field: string) =>
  (await storedRow(page, table, id))?.[field] ?? null;

/** The titles of the rows drawn under one section of the list (a heading's id, or "" for none). */
const sectionTitles = (page: Page, section: string) =>
  main(page)
    .locator(`.list-row-cell[data-section="${section}"] [id^="item-title-"]`)
    .allTextContents()
    .then((texts) => texts.map((text) => text.trim()));

async function centre(locator: Locator) {
  const box = (await locator.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

type Point = { x: number; y: number };

/**
 * A mouse drag from the source's centre to a point, in the steps the browser needs to send its drag
 * events. The point is measured once the drag has begun: a project drag opens the sidebar's
 * "No area" zone, which moves the tree down.
 */
async function dragTo(page: Page, source: Locator, target: () => Promise<Point>) {
  const from = await centre(source);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x, from.y + 8);
  const { x, y } = await target();
  await page.mouse.move(x, y + 2);
  await page.mouse.move(x, y);
  await page.mouse.up();
}

/** A point on the element at a share of its height, once the element has stopped moving. */
const pointOn = (locator: Locator, share = 0.5) => async (): Promise<Point> => {
  let last = '';
  let box = (await locator.boundingBox())!;
  await expect
    .poll(async () => {
      box = (await locator.boundingBox())!;
      const seen = JSON.stringify(box);
      const still = seen === last;
      last = seen;
      return still;
    })
    .toBe(true);
  return { x: box.x + box.width / 2, y: box.y + box.height * share };
};

const themed = (theme: (typeof THEMES)[number], entries: Record<string, string> = {}) => ({
  storedEntries: { 'corvane.appearance.v1': JSON.stringify({ theme }), ...entries },
});

const WITH_HEADINGS: Seed = {
  areas: [{ id: 'area-home', name: 'Home', color: 'teal' }],
  projects: [{ id: 'proj-garden', name: 'Garden', areaId: 'area-home' }],
  headings: [
    { id: 'heading-soil', projectId: 'proj-garden', title: 'Soil' },
    { id: 'heading-beds', projectId: 'proj-garden', title: 'Beds' },
  ],
  items: [
    { id: 'item-1', title: 'Dig the beds', projectId: 'proj-garden', areaId: 'area-home' },
    { id: 'item-2', title: 'Buy seeds', projectId: 'proj-garden', areaId: 'area-home' },
    { id: 'item-3', title: 'Test the pH', projectId: 'proj-garden', areaId: 'area-home', headingId: 'heading-soil' },
  ],
};

const headingRow = (page: Page, title: string) =>
  main(page).getByTestId('heading-row').filter({ has: page.getByTestId('heading-title').getByText(title, { exact: true }) });

test.describe('headings', () => {
  test('a task added under a heading is stored and shown there; one dragged onto a heading moves under it', async ({
    page,
  }) => {
    await openWith(page, '/project/proj-garden', WITH_HEADINGS);
    await expect.poll(() => sectionTitles(page, 'heading-soil')).toEqual(['Test the pH']);
    await headingRow(page, 'Soil').hover();
    await page.getByRole('button', { name: 'Add a task to «Soil»' }).click();
    const composer = main(page).getByRole('textbox', { name: 'New task' });
    await expect(composer).toBeFocused();
    await page.keyboard.type('Spread the compost');
    await page.keyboard.press('Enter');
    await expect.poll(() => sectionTitles(page, 'heading-soil')).toEqual(['Test the pH', 'Spread the compost']);
    await expect
      .poll(async () => (await storedRows(page, 'items')).find((row) => row.title === 'Spread the compost'))
      .toMatchObject({ projectId: 'proj-garden', areaId: 'area-home', headingId: 'heading-soil' });
    await page.keyboard.press('Escape');

    await dragTo(page, main(page).getByRole('listitem').filter({ hasText: 'Buy seeds' }), pointOn(headingRow(page, 'Beds')));
    await expect.poll(() => storedField(page, 'items', 'item-2', 'headingId')).toBe('heading-beds');
    await expect.poll(() => sectionTitles(page, 'heading-beds')).toEqual(['Buy seeds']);
    expect(await sectionTitles(page, '')).toEqual(['Dig the beds']);
  });
});

const BOARD_SEED: Seed = {
  ...GARDEN,
  items: GARDEN.items!.map((item) => ({ ...item, state: 'todo' })),
};
const BOARD_VIEW = {
  'corvane.project-headings-view.v1': '1',
  'corvane.listview.v1': JSON.stringify({ 'project:proj-garden': { layout: 'board', groupBy: 'status' } }),
};
const column = (page: Page, key: string) => main(page).locator(`[data-col-key="${key}"]`);
const card = (page: Page, title: string) => main(page).locator('[data-card-id]').filter({ hasText: title });
const headerRing = (page: Page) => main(page).locator('.project-screen__head .project-ring');

test.describe('the status board', () => {
  for (const theme of THEMES) {
    for (const [width, use] of [
      [1280, {}],
      [390, PHONE],
    ] as const) {
      test.describe(() => {
        test.use({ ...use, ...themed(theme, BOARD_VIEW) });
        test(`groups the project's tasks by status in columns side by side (${theme}, ${width} px)`, async ({
          page,
        }, testInfo) => {
          await openWith(page, '/project/proj-garden', BOARD_SEED);
          await expect(card(page, 'Dig the beds')).toBeVisible();
          const todo = (await column(page, 'todo').boundingBox())!;
          const done = (await column(page, 'done').boundingBox())!;
          expect(Math.abs(todo.y - done.y)).toBeLessThanOrEqual(1);
          expect(done.x).toBeGreaterThanOrEqual(todo.x + todo.width);
          expect(todo.width).toBeGreaterThan(200);
          await expect(column(page, 'todo').locator('[data-card-id]')).toHaveCount(2);
          const cardBox = (await card(page, 'Dig the beds').boundingBox())!;
          expect(cardBox.x).toBeGreaterThanOrEqual(todo.x);
          expect(cardBox.x + cardBox.width).toBeLessThanOrEqual(todo.x + todo.width + 0.5);
          await expectInViewport(page, main(page).getByRole('heading', { name: 'Garden', level: 1 }));
          await saveScreenshot(page, testInfo, 'status-board', theme);
        });
      });
    }
  }

  test.describe(() => {
    test.use({ storedEntries: BOARD_VIEW });
    test('a card dragged to "done" is completed and the ring fills', async ({ page }) => {
      await openWith(page, '/project/proj-garden', BOARD_SEED);
      await expect(headerRing(page)).toHaveAttribute('data-shape', 'empty');
      await dragTo(page, card(page, 'Buy seeds'), pointOn(column(page, 'done')));
      await expect.poll(() => storedField(page, 'items', 'item-2', 'completedAt')).not.toBeNull();
      await expect(column(page, 'done').locator('[data-card-id="item-2"]')).toBeVisible();
      await expect(headerRing(page)).toHaveAttribute('data-shape', 'pie');
      expect(await storedField(page, 'items', 'item-1', 'completedAt')).toBeNull();
    });
  });
});

const TREE: Seed = {
  areas: [
    { id: 'area-home', name: 'Home', color: 'teal' },
    { id: 'area-work', name: 'Work', color: 'rose' },
  ],
  projects: [
    { id: 'proj-garden', name: 'Garden', areaId: 'area-home' },
    { id: 'proj-shed', name: 'Shed', areaId: 'area-home' },
    { id: 'proj-report', name: 'Report', areaId: 'area-work' },
  ],
};
const treeProject = (page: Page, id: string) => sidebar(page).locator(`[data-project-id="${id}"]`);
const treeArea = (page: Page, id: string) => sidebar(page).locator(`[data-area-id="${id}"]`);

test.describe('nesting by drop in the sidebar', () => {
  test('a project dropped on another\'s middle nests under it; on its top 30 % it goes before it', async ({ page }) => {
    await openWith(page, '/area/area-home', TREE);
    await expect(treeProject(page, 'proj-shed')).toBeVisible();
    await dragTo(page, treeProject(page, 'proj-shed'), pointOn(treeProject(page, 'proj-garden')));
    await expect.poll(() => storedField(page, 'projects', 'proj-shed', 'parentId')).toBe('proj-garden');
    // The area screen lists its top-level projects only; the sub-project is on its parent's screen.
    await expect(main(page).getByTestId('project-row')).toHaveCount(1);
    await openApp(page, '/project/proj-garden');
    await expect(main(page).getByTestId('project-row').filter({ hasText: 'Shed' })).toBeVisible();

    await openApp(page, '/area/area-home');
    await dragTo(page, treeProject(page, 'proj-report'), pointOn(treeProject(page, 'proj-garden'), 0.15));
    await expect.poll(() => storedField(page, 'projects', 'proj-report', 'areaId')).toBe('area-home');
    expect(await storedField(page, 'projects', 'proj-report', 'parentId')).toBeNull();
    await expect(main(page).getByTestId('project-row')).toHaveText([/Report/, /Garden/]);
    const report = (await treeProject(page, 'proj-report').boundingBox())!;
    const gardenAgain = (await treeProject(page, 'proj-garden').boundingBox())!;
    expect(report.y).toBeLessThan(gardenAgain.y);
  });

  test('a project dropped on an area joins it and shows on its screen', async ({ page }) => {
    await openWith(page, '/area/area-work', TREE);
    await expect(main(page).getByTestId('project-row')).toHaveCount(1);
    await dragTo(page, treeProject(page, 'proj-garden'), pointOn(treeArea(page, 'area-work')));
    await expect.poll(() => storedField(page, 'projects', 'proj-garden', 'areaId')).toBe('area-work');
    await expect(main(page).getByTestId('project-row').filter({ hasText: 'Garden' })).toBeVisible();
  });
});

/** A 96 × 64 PNG of coloured bands, drawn by the browser. */
async function smallPng(page: Page): Promise<Buffer> {
  const data = await page.evaluate(async () => {
    const canvas = new OffscreenCanvas(96, 64);
    const context = canvas.getContext('2d')!;
    ['#e4572e', '#29335c', '#f3a712', '#669bbc'].forEach((colour, band) => {
      context.fillStyle = colour;
      context.fillRect(band * 24, 0, 24, 64);
    });
    const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  });
  return Buffer.from(data, 'base64');
}

test('a small PNG chosen in the icon field and cropped shows in the header and the sidebar; Remove brings the glyph back', async ({
  page,
}) => {
  await openWith(page, '/project/proj-garden', GARDEN);
  await main(page).getByRole('button', { name: 'Menu' }).click();
  await page.getByRole('menuitem', { name: 'Edit project' }).click();
  const dialog = page.getByRole('dialog', { name: 'Edit project' });
  await expect(dialog.getByRole('button', { name: 'Upload image' })).toBeVisible();
  await dialog.locator('input[type="file"]').setInputFiles({
    name: 'garden.png',
    mimeType: 'image/png',
    buffer: await smallPng(page),
  });
  const cropper = page.getByRole('dialog', { name: 'Crop the icon' });
  await expectInViewport(page, cropper);
  await cropper.getByRole('button', { name: 'Apply' }).click();
  await expect(cropper).toHaveCount(0);
  await expect(dialog.getByRole('button', { name: 'Change' })).toBeVisible();
  await expect
    .poll(async () =>
      (await storedRows(page, 'assets')).some((asset) => asset.projectId === 'proj-garden' && !asset.deletedAt),
    )
    .toBe(true);
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  const headerIcon = main(page).locator('.project-screen__head .entity-icon');
  await expect(headerIcon).toHaveAttribute('data-has-picture', 'true');
  await expect(headerIcon.locator('img')).toHaveJSProperty('complete', true);
  expect(await headerIcon.locator('img').evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(512);
  await expect(treeProject(page, 'proj-garden').locator('img')).toBeVisible();

  await main(page).getByRole('button', { name: 'Menu' }).click();
  await page.getByRole('menuitem', { name: 'Edit project' }).click();
  await dialog.getByRole('button', { name: 'Remove' }).click();
  await expect(dialog.getByRole('button', { name: 'Upload image' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(main(page).locator('.project-screen__head .entity-icon')).toHaveCount(0);
  await expect(treeProject(page, 'proj-garden').locator('img')).toHaveCount(0);
  await expect
    .poll(async () =>
      (await storedRows(page, 'assets')).every((asset) => asset.projectId !== 'proj-garden' || asset.deletedAt),
    )
    .toBe(true);
});
