// Projects over the built client: creating one from the sidebar and adding a heading, notes kept
// when another screen is opened at once, deleting through the menu and restoring from the Trash, and a
// parked project in Someday's lead.
import type { Page } from '@playwright/test';
import { expect, openApp, saveScreenshot, test, waitForStart } from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;

// Most flows load the app twice or more; a busy machine needs the room.
test.describe.configure({ timeout: 60_000 });

interface Seed {
  projects?: Record<string, unknown>[];
  items?: Record<string, unknown>[];
}

async function seed(page: Page, rows: Seed) {
  await page.evaluate(async (rows) => {
    const iso = new Date().toISOString();
    const stamp = { createdAt: iso, updatedAt: iso };
    await window.__cvnTest!.seed({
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
