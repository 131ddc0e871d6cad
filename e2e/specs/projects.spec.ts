// Projects and areas over the built client: creating a project from the sidebar and adding a heading,
// tasks added and dragged under headings, the status board, notes kept when another screen is opened
// or the page reloaded at once, deleting and restoring, drops that nest projects and file them into
// areas, a cropped picture icon, the area screen, Someday's parked lead, and the phone layouts with
// the long press and touch reorder; screenshots in light and dark at 1280 and 390 px.
import type { Locator, Page } from '@playwright/test';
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
import { finger } from '../support/touch';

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

/** Opens the empty notes through the project's menu, where the caret lands, and clicks into them. */
async function startNotes(page: Page) {
  await main(page).getByRole('button', { name: 'Menu' }).click();
  await page.getByRole('menuitem', { name: 'Add notes' }).click();
  // The menu closing must not take the caret back to its button: the empty notes would fold away.
  await expect(notes(page)).toBeFocused();
  await expect(main(page).getByRole('button', { name: 'Menu' })).not.toBeFocused();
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

/** Whether the element or one around it is drawn at 40 %, as the source of a drag under way is. */
const drawnAsDragged = (source: Locator) =>
  source.evaluate((element) => {
    for (let node: Element | null = element; node; node = node.parentElement)
      if (getComputedStyle(node).opacity === '0.4') return true;
    return false;
  });

/**
 * Waits until no transition or animation with an end runs in the page. A box read twice in a row can
 * look still while frames are late on a busy machine; a running transition cannot.
 */
async function untilAtRest(page: Page) {
  await expect
    .poll(() =>
      page.evaluate(
        () =>
          document
            .getAnimations()
            .filter(
              (animation) =>
                animation.playState === 'running' &&
                Number.isFinite(Number(animation.effect?.getComputedTiming().endTime)),
            ).length,
      ),
    )
    .toBe(0);
}

/**
 * A mouse drag from the source's centre to a point, in the steps the browser needs to send its drag
 * events, each step waiting on what makes the drop land: the page at rest before the press (at start
 * the sidebar draws the areas before their projects have loaded, then unfolds them), the source drawn
 * as dragged before the point is measured (a project drag unfolds the sidebar's "No area" zone, which
 * moves the tree down), and `live` showing that the target has taken the drag before the release.
 */
async function dragTo(page: Page, source: Locator, target: () => Promise<Point>, live: Locator) {
  await untilAtRest(page);
  const from = await pointOn(source)();
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x, from.y + 8);
  await expect.poll(() => drawnAsDragged(source)).toBe(true);
  await untilAtRest(page);
  const { x, y } = await target();
  await page.mouse.move(x, y + 2, { steps: 4 });
  await page.mouse.move(x, y);
  await expect(live).toBeVisible();
  await page.mouse.up();
}

/** The element's box when it has not moved since the last call for it, else null. */
const lastBoxes = new WeakMap<Locator, string>();
async function settledBox(locator: Locator) {
  const box = await locator.boundingBox();
  const seen = JSON.stringify(box);
  const still = box !== null && lastBoxes.get(locator) === seen;
  lastBoxes.set(locator, seen);
  return still ? box : null;
}

/** A point on the element at a share of its height, once the element has stopped moving. */
const pointOn = (locator: Locator, share = 0.5) => async (): Promise<Point> => {
  let box: Awaited<ReturnType<typeof settledBox>> = null;
  await expect.poll(async () => (box = await settledBox(locator))).not.toBeNull();
  return { x: box!.x + box!.width / 2, y: box!.y + box!.height * share };
};

const themed = (theme: (typeof THEMES)[number], entries: Record<string, string> = {}) => ({
  storedEntries: { 'corvane.appearance.v1': JSON.stringify({ theme }), ...entries },
});

const LAYOUTS = [
  [1280, {}],
  [390, PHONE],
] as const;

/** Defines the tests once per theme and viewport (the phone's with its touch screen). */
function eachLayout(define: (theme: (typeof THEMES)[number], width: number) => void, entries: Record<string, string> = {}) {
  for (const theme of THEMES) {
    for (const [width, use] of LAYOUTS) {
      test.describe(() => {
        test.use({ ...use, ...themed(theme, entries) });
        define(theme, width);
      });
    }
  }
}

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

    await dragTo(
      page,
      main(page).getByRole('listitem').filter({ hasText: 'Buy seeds' }),
      pointOn(headingRow(page, 'Beds')),
      main(page)
        .locator('.section-drop.is-over')
        .filter({ has: page.getByTestId('heading-title').getByText('Beds', { exact: true }) }),
    );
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
  eachLayout((theme, width) => {
    test(`groups the project's tasks by status in columns side by side (${theme}, ${width} px)`, async ({
      page,
    }, testInfo) => {
      await openWith(page, '/project/proj-garden', BOARD_SEED);
      await expect(card(page, 'Dig the beds')).toBeVisible();
      await expect(column(page, 'todo').locator('[data-card-id]')).toHaveCount(2);
      // The columns ease in: measure until they have settled; columns out of line stay so.
      await expect(async () => {
        const todo = (await column(page, 'todo').boundingBox())!;
        const done = (await column(page, 'done').boundingBox())!;
        expect(Math.abs(todo.y - done.y)).toBeLessThanOrEqual(1);
        expect(done.x).toBeGreaterThanOrEqual(todo.x + todo.width);
        expect(todo.width).toBeGreaterThan(200);
        const cardBox = (await card(page, 'Dig the beds').boundingBox())!;
        expect(cardBox.x).toBeGreaterThanOrEqual(todo.x);
        expect(cardBox.x + cardBox.width).toBeLessThanOrEqual(todo.x + todo.width + 0.5);
      }).toPass();
      await expectInViewport(page, main(page).getByRole('heading', { name: 'Garden', level: 1 }));
      await saveScreenshot(page, testInfo, 'status-board', theme);
    });
  }, BOARD_VIEW);

  test.describe(() => {
    test.use({ storedEntries: BOARD_VIEW });
    test('a card dragged to "done" is completed and the ring fills', async ({ page }) => {
      await openWith(page, '/project/proj-garden', BOARD_SEED);
      await expect(headerRing(page)).toHaveAttribute('data-shape', 'empty');
      await dragTo(page, card(page, 'Buy seeds'), pointOn(column(page, 'done')), column(page, 'done').and(page.locator('.is-over')));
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
/** The project's tree row while it shows a drop: ringed to nest or file, or the line before or after it. */
const treeRowShowing = (page: Page, id: string, shown: 'ringed' | 'line-before' | 'line-after') =>
  treeProject(page, id).and(page.locator(`.sidebar-tree-row--${shown}`));

test.describe('nesting by drop in the sidebar', () => {
  test('a project dropped on another\'s middle nests under it; on its top 30 % it goes before it', async ({ page }) => {
    await openWith(page, '/area/area-home', TREE);
    await expect(treeProject(page, 'proj-shed')).toBeVisible();
    await dragTo(page, treeProject(page, 'proj-shed'), pointOn(treeProject(page, 'proj-garden')), treeRowShowing(page, 'proj-garden', 'ringed'));
    await expect.poll(() => storedField(page, 'projects', 'proj-shed', 'parentId')).toBe('proj-garden');
    // The area screen lists its top-level projects only; the sub-project is on its parent's screen.
    await expect(main(page).getByTestId('project-row')).toHaveCount(1);
    await openApp(page, '/project/proj-garden');
    await expect(main(page).getByTestId('project-row').filter({ hasText: 'Shed' })).toBeVisible();

    await openApp(page, '/area/area-home');
    await dragTo(
      page,
      treeProject(page, 'proj-report'),
      pointOn(treeProject(page, 'proj-garden'), 0.15),
      treeRowShowing(page, 'proj-garden', 'line-before'),
    );
    await expect.poll(() => storedField(page, 'projects', 'proj-report', 'areaId')).toBe('area-home');
    expect(await storedField(page, 'projects', 'proj-report', 'parentId')).toBeNull();
    await expect(main(page).getByTestId('project-row')).toHaveText([/Report/, /Garden/]);
    // The row that left the other area fades out before it goes.
    await expect(treeProject(page, 'proj-report')).toHaveCount(1);
    const report = (await treeProject(page, 'proj-report').boundingBox())!;
    const gardenAgain = (await treeProject(page, 'proj-garden').boundingBox())!;
    expect(report.y).toBeLessThan(gardenAgain.y);
  });

  test('a project dropped on an area joins it and shows on its screen', async ({ page }) => {
    await openWith(page, '/area/area-work', TREE);
    await expect(main(page).getByTestId('project-row')).toHaveCount(1);
    await dragTo(page, treeProject(page, 'proj-garden'), pointOn(treeArea(page, 'area-work')), treeArea(page, 'area-work').and(page.locator('.sidebar-tree-row--ringed')));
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
  const headerIcon = main(page).locator('.project-screen__head .container-icon');
  await expect(headerIcon).toHaveAttribute('data-has-picture', 'true');
  await expect(headerIcon.locator('img')).toHaveJSProperty('complete', true);
  expect(await headerIcon.locator('img').evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(512);
  await expect(treeProject(page, 'proj-garden').locator('img')).toBeVisible();

  await main(page).getByRole('button', { name: 'Menu' }).click();
  await page.getByRole('menuitem', { name: 'Edit project' }).click();
  await dialog.getByRole('button', { name: 'Remove' }).click();
  await expect(dialog.getByRole('button', { name: 'Upload image' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(main(page).locator('.project-screen__head .container-icon')).toHaveCount(0);
  await expect(treeProject(page, 'proj-garden').locator('img')).toHaveCount(0);
  await expect
    .poll(async () =>
      (await storedRows(page, 'assets')).every((asset) => asset.projectId !== 'proj-garden' || asset.deletedAt),
    )
    .toBe(true);
});

const AREA: Seed = {
  areas: [
    { id: 'area-home', name: 'Home', color: 'teal' },
    { id: 'area-club', name: 'Garden club', color: 'rose', parentId: 'area-home' },
  ],
  projects: [
    { id: 'proj-garden', name: 'Garden', areaId: 'area-home' },
    { id: 'proj-boat', name: 'Build a boat', areaId: 'area-home', someday: true },
    { id: 'proj-old', name: 'Old fence', areaId: 'area-home', completedAt: '2025-01-01T10:00:00.000Z' },
  ],
  items: [
    { id: 'item-1', title: 'Dig the beds', projectId: 'proj-garden', areaId: 'area-home' },
    { id: 'item-2', title: 'Pay the water bill', areaId: 'area-home' },
  ],
};
const entityRows = (page: Page) => main(page).locator('[data-testid="area-row"], [data-testid="project-row"]');

/** Every box of the list lies inside the viewport's width and no two of them overlap. */
async function expectStacked(page: Page, rows: Locator) {
  const width = page.viewportSize()!.width;
  const boxes = await rows.evaluateAll((nodes) =>
    nodes.map((node) => {
      const box = node.getBoundingClientRect();
      return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
    }),
  );
  expect(boxes.length).toBeGreaterThan(0);
  for (const [index, box] of boxes.entries()) {
    expect(box.left).toBeGreaterThanOrEqual(0);
    expect(box.right).toBeLessThanOrEqual(width + 0.5);
    if (index > 0) expect(box.top).toBeGreaterThanOrEqual(boxes[index - 1]!.bottom - 0.5);
  }
}

test.describe('the area screen', () => {
  eachLayout((theme, width) => {
    test(`shows its sub-areas, open projects and loose tasks, not the projects' tasks (${theme}, ${width} px)`, async ({
      page,
    }, testInfo) => {
      await openWith(page, '/area/area-home', AREA);
      await expect(entityRows(page)).toHaveText([/Garden club/, /Garden/, /Build a boat/]);
      await expect(main(page).getByTestId('project-row').filter({ hasText: 'Build a boat' }).getByTestId('project-parked')).toBeVisible();
      await expect(main(page).getByText('Old fence')).toHaveCount(0);
      await expect(main(page).getByRole('listitem').filter({ hasText: 'Pay the water bill' })).toBeVisible();
      await expect(main(page).getByRole('listitem').filter({ hasText: 'Dig the beds' })).toHaveCount(0);
      const title = await expectInViewport(page, main(page).getByRole('heading', { name: 'Home', level: 1 }));
      const rows = entityRows(page);
      expect((await rows.first().boundingBox())!.y).toBeGreaterThanOrEqual(title.y + title.height - 1);
      await expectStacked(page, rows);
      const lastRow = (await rows.last().boundingBox())!;
      const task = (await main(page).getByRole('listitem').filter({ hasText: 'Pay the water bill' }).boundingBox())!;
      expect(task.y).toBeGreaterThanOrEqual(lastRow.y + lastRow.height - 1);
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'area', theme);
    });
  });

  test('renames in place, and a right-click beside the list adds a task to the area', async ({ page }) => {
    await openWith(page, '/area/area-home', AREA);
    await main(page).getByRole('heading', { name: 'Home', level: 1 }).click();
    const field = main(page).getByRole('textbox', { name: 'Name' });
    await expect(field).toBeFocused();
    await field.fill('Household');
    await field.press('Enter');
    await expect(main(page).getByRole('heading', { name: 'Household', level: 1 })).toBeVisible();
    await expect.poll(() => storedField(page, 'areas', 'area-home', 'name')).toBe('Household');
    await expect(sidebar(page).locator('[data-area-id="area-home"]')).toContainText('Household');

    // The page column itself, beside the list's column: the first point of its left margin that no row covers.
    const beside = await main(page)
      .getByTestId('area-page')
      .evaluate((column) => {
        const box = column.getBoundingClientRect();
        for (let y = box.top + 40; y < box.bottom; y += 10) {
          if (document.elementFromPoint(box.left + 6, y) === column) return { x: 6, y: y - box.top };
        }
        return null;
      });
    expect(beside).not.toBeNull();
    await main(page).getByTestId('area-page').click({ button: 'right', position: beside! });
    await page.getByRole('menuitem', { name: 'Add task' }).click();
    const capture = page.getByRole('textbox', { name: 'What needs doing?' });
    await expect(capture).toBeFocused();
    await capture.fill('Fix the gate');
    await capture.press('Enter');
    await expect(capture).toBeHidden();
    await expect(main(page).getByRole('listitem').filter({ hasText: 'Fix the gate' })).toBeVisible();
    await expect
      .poll(async () => (await storedRows(page, 'items')).find((row) => row.title === 'Fix the gate'))
      .toMatchObject({ areaId: 'area-home' });
    expect((await storedRows(page, 'items')).find((row) => row.title === 'Fix the gate')?.projectId ?? null).toBeNull();
  });
});

const FULL_PROJECT: Seed = {
  areas: [{ id: 'area-home', name: 'Home', color: 'teal' }],
  projects: [
    {
      id: 'proj-garden',
      name: 'Garden',
      areaId: 'area-home',
      someday: true,
      note: {
        type: 'doc',
        content: Array.from({ length: 10 }, (_, index) => ({
          type: 'paragraph',
          content: [{ type: 'text', text: `Line ${index + 1} of the planting notes` }],
        })),
      },
    },
    { id: 'proj-shed', name: 'Shed', areaId: 'area-home', parentId: 'proj-garden' },
  ],
  headings: WITH_HEADINGS.headings,
  items: WITH_HEADINGS.items,
};

test.describe('the project screen', () => {
  eachLayout((theme, width) => {
    test(`draws the parked banner, folded notes, a sub-project and its headings in one column (${theme}, ${width} px)`, async ({
      page,
    }, testInfo) => {
      await openWith(page, '/project/proj-garden', FULL_PROJECT);
      const title = await expectInViewport(page, main(page).getByRole('heading', { name: 'Garden', level: 1 }));
      const banner = main(page).getByTestId('project-parked-banner');
      const notesBox = main(page).getByTestId('project-notes');
      await expect(main(page).getByTestId('project-notes-more')).toBeVisible();
      const sub = main(page).getByTestId('project-row').filter({ hasText: 'Shed' });
      const soil = headingRow(page, 'Soil');
      await expect(soil).toBeVisible();
      await expectStacked(page, main(page).locator('[data-testid="project-parked-banner"], [data-testid="project-notes"], [data-testid="project-row"]'));
      expect((await banner.boundingBox())!.y).toBeGreaterThanOrEqual(title.y + title.height - 1);
      const folded = (await notesBox.boundingBox())!;
      expect(folded.height).toBeLessThan(220);
      expect((await sub.boundingBox())!.y).toBeGreaterThanOrEqual(folded.y + folded.height - 1);
      expect((await soil.boundingBox())!.y).toBeGreaterThan((await sub.boundingBox())!.y);
      await expectNoHorizontalOverflow(page);
      if (width === 390) {
        // The list options and the menu sit in the top bar, above the large title.
        const filter = await expectInViewport(page, page.getByRole('button', { name: 'Filter' }));
        expect(filter.y + filter.height).toBeLessThanOrEqual(title.y);
      }
      await saveScreenshot(page, testInfo, 'project', theme);
    });
  });

  test.describe('on a phone', () => {
    test.use(PHONE);
    test('the menu is a sheet and the edit dialog fits the screen', async ({ page }, testInfo) => {
      await openWith(page, '/project/proj-garden', FULL_PROJECT);
      await page.getByRole('button', { name: 'Menu' }).click();
      const sheet = page.getByRole('dialog', { name: 'Garden' });
      await expect.poll(() => settledBox(sheet)).not.toBeNull();
      const box = await expectInViewport(page, sheet);
      expect(box.width).toBeGreaterThan(300);
      expect(Math.abs(box.x + box.width / 2 - page.viewportSize()!.width / 2)).toBeLessThanOrEqual(1);
      expect(box.y + box.height).toBeGreaterThan(page.viewportSize()!.height / 2);
      await saveScreenshot(page, testInfo, 'menu-sheet', 'light');
      await sheet.getByRole('button', { name: 'Edit project' }).click();
      const dialog = page.getByRole('dialog', { name: 'Edit project' });
      await expectInViewport(page, dialog);
      await expectInViewport(page, dialog.getByRole('button', { name: 'Save' }));
      await saveScreenshot(page, testInfo, 'project-dialog', 'light');
    });

    test("a long press on a sub-project opens its menu; pressing and moving a task reorders it", async ({ page }) => {
      await openWith(page, '/project/proj-garden', {
        ...WITH_HEADINGS,
        projects: [...WITH_HEADINGS.projects!, { id: 'proj-shed', name: 'Shed', areaId: 'area-home', parentId: 'proj-garden' }],
        items: [...WITH_HEADINGS.items!, { id: 'item-4', title: 'Mow the lawn', projectId: 'proj-garden', areaId: 'area-home' }],
      });
      const touch = await finger(page);
      const sub = await centre(main(page).getByTestId('project-row').filter({ hasText: 'Shed' }));
      await touch.down(sub.x, sub.y);
      const sheet = page.getByRole('dialog', { name: 'Shed' });
      await expect(sheet.getByRole('button', { name: 'Edit project' })).toBeVisible();
      await touch.up();
      await expectInViewport(page, sheet);
      // The lift's click neither opened the sub-project nor reached an entry.
      await expect.poll(() => new URL(page.url()).pathname).toBe('/project/proj-garden');
      await page.keyboard.press('Escape');
      await expect(sheet).toHaveCount(0);

      await expect.poll(() => sectionTitles(page, '')).toEqual(['Dig the beds', 'Buy seeds', 'Mow the lawn']);
      const first = await centre(main(page).getByRole('listitem').filter({ hasText: 'Dig the beds' }));
      const second = await centre(main(page).getByRole('listitem').filter({ hasText: 'Buy seeds' }));
      await touch.down(first.x, first.y);
      await expect(page.getByRole('dialog', { name: 'Dig the beds' })).toBeVisible();
      await touch.move(first.x, second.y + second.box.height / 4, 12);
      await expect(page.getByRole('dialog', { name: 'Dig the beds' })).toHaveCount(0);
      await touch.up();
      await expect.poll(() => sectionTitles(page, '')).toEqual(['Buy seeds', 'Dig the beds', 'Mow the lawn']);
      expect(await storedField(page, 'items', 'item-1', 'headingId')).toBeNull();
      await expect
        .poll(async () => {
          const [dig, buy] = await Promise.all([
            storedField(page, 'items', 'item-1', 'order'),
            storedField(page, 'items', 'item-2', 'order'),
          ]);
          return String(buy) < String(dig);
        })
        .toBe(true);
    });
  });
});

test.describe('the phone home', () => {
  test.use(PHONE);
  const homeRow = (page: Page, id: string) => main(page).locator(`[data-rid="${id}"]`);
  const homeOrder = (page: Page) =>
    main(page)
      .locator('[data-rid^="proj-"]')
      .evaluateAll((rows) => rows.map((row) => row.getAttribute('data-rid')));

  test('a long press on a project row opens its menu at the row; moving on reorders it among the projects', async ({
    page,
  }) => {
    await openWith(page, '/home', {
      projects: [
        { id: 'proj-garden', name: 'Garden' },
        { id: 'proj-shed', name: 'Shed' },
        { id: 'proj-trip', name: 'Summer trip' },
      ],
    });
    await expect.poll(() => homeOrder(page)).toEqual(['proj-garden', 'proj-shed', 'proj-trip']);
    const touch = await finger(page);
    const garden = await centre(homeRow(page, 'proj-garden'));
    await touch.down(garden.x, garden.y);
    const edit = page.getByRole('menuitem', { name: 'Edit project' }).or(page.getByRole('button', { name: 'Edit project' }));
    await expect(edit).toBeVisible();
    const anchor = (await homeRow(page, 'proj-garden').getByTestId('home-menu-anchor').boundingBox())!;
    expect(anchor.x - garden.box.x).toBeCloseTo(32, 0);
    expect(anchor.y - garden.box.y).toBeCloseTo(36, 0);

    const shed = await centre(homeRow(page, 'proj-shed'));
    await touch.move(garden.x, shed.y + shed.box.height / 4, 12);
    await expect(edit).toHaveCount(0);
    await touch.up();
    await expect.poll(() => homeOrder(page)).toEqual(['proj-shed', 'proj-garden', 'proj-trip']);
    await expect
      .poll(async () => {
        const [gardenOrder, shedOrder, tripOrder] = await Promise.all(
          ['proj-garden', 'proj-shed', 'proj-trip'].map((id) => storedField(page, 'projects', id, 'order')),
        );
        return String(shedOrder) < String(gardenOrder) && String(gardenOrder) < String(tripOrder);
      })
      .toBe(true);
  });
});
