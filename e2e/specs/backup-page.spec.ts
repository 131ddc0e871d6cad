// The data page over the built client at 1280x800 and 390x844, light and dark: the backup rows,
// an export in progress with its bar and Cancel (a save picker held by the test, so the page is
// seen mid-export; Cancel leaves nothing written), a refused file's text under the restore row,
// and the preview of an older JSON backup; screenshots under build/e2e-artifacts/screens.
import type { Page } from '@playwright/test';
import {
  PHONE,
  expect,
  expectInViewport,
  expectNoHorizontalOverflow,
  expectNoOverlap,
  openApp,
  saveScreenshot,
  test,
} from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;
const LAYOUTS = [
  [1280, {}],
  [390, PHONE],
] as const;

test.describe.configure({ timeout: 60_000 });

declare global {
  interface Window {
    __heldSave?: { release(): void; written: number; closed: boolean; aborted: boolean };
  }
}

/** A save picker whose file takes no piece until the test releases it, and tells what it got. */
async function holdSavePicker(page: Page): Promise<void> {
  await page.evaluate(() => {
    let release = () => undefined as void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const held = { release: () => release(), written: 0, closed: false, aborted: false };
    window.__heldSave = held;
    Object.defineProperty(window, 'showSaveFilePicker', {
      configurable: true,
      value: async () => ({
        createWritable: async () => ({
          write: async (bytes: Uint8Array) => {
            await gate;
            held.written += bytes.length;
          },
          close: async () => void (held.closed = true),
          abort: async () => void (held.aborted = true),
        }),
      }),
    });
  });
}

const pageRows = (page: Page) => ({
  save: page.getByRole('button', { name: /Save backup/ }),
  restore: page.getByRole('button', { name: /Restore backup/ }),
  trash: page.getByRole('button', { name: /Trash/ }),
});

for (const theme of THEMES) {
  for (const [width, use] of LAYOUTS) {
    test.describe(`${theme} at ${width}`, () => {
      test.use({ ...use, storedEntries: { 'corvane.appearance.v1': JSON.stringify({ theme }) } });

      test('the data page: rows in place, an export shown mid-way and cancelled, a refusal and a preview', async ({
        page,
      }, testInfo) => {
        await openApp(page, '/settings/data');
        const rows = pageRows(page);
        for (const row of Object.values(rows)) await expectInViewport(page, row);
        await expectNoOverlap(rows);
        await expect(page.getByText('Files on this device')).toBeVisible();
        const size = page.getByText(/^\d+ B$/);
        await expect(size).toBeVisible();
        // The size stays whole beside the long description, never cut to an ellipsis.
        expect(await size.evaluate((value) => value.scrollWidth <= value.clientWidth)).toBe(true);
        await expectNoHorizontalOverflow(page);
        await saveScreenshot(page, testInfo, 'data-page', theme);

        await holdSavePicker(page);
        await rows.save.click();
        const bar = page.getByRole('progressbar', { name: 'Save backup' });
        await expect(bar).toHaveAttribute('aria-valuetext', 'Files: 0 of 0');
        await expect(rows.save).toBeDisabled();
        const cancel = page.getByRole('button', { name: 'Cancel' });
        await expectInViewport(page, cancel);
        await expectNoOverlap({ save: rows.save, bar, cancel, restore: rows.restore });
        await saveScreenshot(page, testInfo, 'exporting', theme);
        await cancel.click();
        await page.evaluate(() => window.__heldSave!.release());
        await expect(rows.save).toBeEnabled();
        await expect(bar).toHaveCount(0);
        expect(await page.evaluate(() => window.__heldSave)).toMatchObject({ closed: false, aborted: true });
        await expect(page.getByText(/Last backup/)).toHaveCount(0);

        await page.locator('input[data-backup-file]').setInputFiles({
          name: 'notes.quomabackup',
          mimeType: 'application/octet-stream',
          buffer: Buffer.from('not an archive'),
        });
        const failed = page.getByText('Could not process the backup. Check the file and available storage.');
        await expectInViewport(page, failed);
        await expectNoHorizontalOverflow(page);
        await saveScreenshot(page, testInfo, 'refused', theme);

        const stamp = new Date(Date.now() - 60_000).toISOString();
        await page.locator('input[data-backup-file]').setInputFiles({
          name: 'old-backup.json',
          mimeType: 'application/json',
          buffer: Buffer.from(
            JSON.stringify({
              version: 1,
              areas: [],
              projects: [],
              items: [
                {
                  id: 'legacy-1',
                  type: 'task',
                  title: 'From the old backup',
                  state: 'todo',
                  order: 'V1',
                  createdAt: stamp,
                  updatedAt: stamp,
                },
              ],
            }),
          ),
        });
        const dialog = page.getByRole('alertdialog', { name: 'Merge backup into current data?' });
        await expectInViewport(page, dialog);
        await expect(dialog).toContainText('This older backup has no attachment files.');
        await saveScreenshot(page, testInfo, 'legacy-preview', theme);
        await dialog.getByRole('button', { name: 'Restore backup' }).click();
        await expect(
          page.getByText('Records imported: 1 This is a legacy backup: attachment files are not included.'),
        ).toBeVisible();
        await saveScreenshot(page, testInfo, 'restored', theme);
      });
    });
  }
}
