// The command palette and the global keys at 1280×800 (and the palette at 390 px): opening on any
// layout, finding an item by a word of its note, focus and Tab inside, the shortcut help, undo.
import type { Page } from '@playwright/test';
import { PHONE, expect, expectInViewport, expectNoHorizontalOverflow, openApp, saveScreenshot, test } from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;

async function seed(page: Page) {
  await page.evaluate(async () => {
    const iso = new Date().toISOString();
    const stamp = { createdAt: iso, updatedAt: iso };
    const doc = (text: string) => ({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });
    const task = (id: string, title: string, extra: Record<string, unknown> = {}) => ({
      id,
      title,
      type: 'task',
      order: 'V' + id.slice(-1),
      tags: [],
      evening: false,
      someday: false,
      inbox: true,
      ...stamp,
      ...extra,
    });
    await window.__cvnTest!.seed({
      areas: [{ id: 'area-home', name: 'Home', order: 'V', color: 'green', ...stamp }],
      projects: [{ id: 'proj-trip', name: 'Summer trip', areaId: null, parentId: null, order: 'V', workflowId: 'simple', ...stamp }],
      items: [
        task('item-1', 'Call the plumber', {
          body: doc('The first floor bathroom needs a look before the weekend, and the kitchen tap drips: mention the quotation from Kowalski as well.'),
        }),
        task('item-2', 'Buy seeds'),
        task('item-3', 'Book the ferry', { projectId: 'proj-trip', inbox: false }),
      ],
    } as never);
  });
}

async function setTheme(page: Page, theme: 'light' | 'dark') {
  await page.evaluate((value) => localStorage.setItem('corvane.appearance.v1', JSON.stringify({ theme: value })), theme);
}

const palette = (page: Page) => page.getByRole('dialog', { name: 'Search' });

/** Ctrl+K once the global keys are listening (they are installed once the stores have loaded). */
async function openPalette(page: Page) {
  await expect(async () => {
    if ((await palette(page).count()) === 0) await page.keyboard.press('Control+k');
    await expect(palette(page)).toBeVisible({ timeout: 1_000 });
  }).toPass();
}
const field = (page: Page) => palette(page).getByRole('combobox', { name: 'Search' });

test.describe('the command palette', () => {
  test('Ctrl+K opens it, and so does Ctrl with the key of K on a Russian layout', async ({ page }) => {
    await openApp(page, '/inbox');
    await openPalette(page);
    await expect(field(page)).toBeFocused();
    await page.keyboard.press('Control+k');
    await expect(palette(page)).toHaveCount(0);
    await page.evaluate(() =>
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'л', code: 'KeyK', ctrlKey: true, bubbles: true, cancelable: true })),
    );
    await expect(palette(page)).toBeVisible();
  });

  test('a word found only in a note shows a row with an excerpt; Enter opens the item', async ({ page }) => {
    await openApp(page, '/inbox');
    await seed(page);
    await openPalette(page);
    await field(page).fill('kowalski');
    const row = palette(page).getByRole('option').filter({ hasText: 'Call the plumber' });
    await expect(row).toBeVisible();
    await expect(row).toHaveAttribute('aria-selected', 'true');
    await expect(row).toContainText('…');
    await expect(row).toContainText('Kowalski');
    await expect(field(page)).toHaveAttribute('aria-activedescendant', 'command-result-0');
    await page.keyboard.press('Enter');
    await expect(page).toHaveURL(/\/item\/item-1$/);
    await expect(palette(page)).toHaveCount(0);
  });

  test('Escape gives the focus back to the sidebar row that had it; Tab stays inside', async ({ page }) => {
    await openApp(page, '/inbox');
    const inbox = page.locator('[data-nav-id="inbox"]');
    await inbox.focus();
    await openPalette(page);
    await expect(field(page)).toBeFocused();
    for (let step = 0; step < 4; step += 1) {
      await page.keyboard.press('Tab');
      expect(await palette(page).evaluate((panel) => panel.contains(document.activeElement))).toBe(true);
    }
    await page.keyboard.press('Shift+Tab');
    expect(await palette(page).evaluate((panel) => panel.contains(document.activeElement))).toBe(true);
    await page.keyboard.press('Escape');
    await expect(palette(page)).toHaveCount(0);
    await expect(inbox).toBeFocused();
  });

  for (const theme of THEMES) {
    test(`screenshots at 1280×800, ${theme}`, async ({ page }, testInfo) => {
      await openApp(page, '/');
      await setTheme(page, theme);
      await seed(page);
      await openApp(page, '/inbox');
      await openPalette(page);
      await expect(palette(page).getByRole('option')).not.toHaveCount(0);
      const panel = await expectInViewport(page, palette(page));
      expect(Math.round(panel.width)).toBe(600);
      expect(Math.abs(panel.x + panel.width / 2 - 640)).toBeLessThan(1);
      await saveScreenshot(page, testInfo, 'empty', theme);
      await field(page).fill('the');
      await expect(palette(page).getByRole('option').filter({ hasText: 'Call the plumber' })).toBeVisible();
      await saveScreenshot(page, testInfo, 'query', theme);
    });
  }
});

test.describe('the command palette on a phone', () => {
  test.use(PHONE);

  for (const theme of THEMES) {
    test(`opens from the home's search button and fits 390 px, ${theme}`, async ({ page }, testInfo) => {
      await openApp(page, '/');
      await setTheme(page, theme);
      await seed(page);
      await openApp(page, '/home');
      await page.getByRole('button', { name: 'Search' }).tap();
      await expect(palette(page)).toBeVisible();
      await field(page).fill('plumb');
      await expect(palette(page).getByRole('option').first()).toContainText('Call the plumber');
      await expectInViewport(page, palette(page));
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'phone', theme);
    });
  }
});

test.describe('the global keys', () => {
  test('"?" opens the shortcut help with Ctrl caps, Escape closes it', async ({ page }) => {
    await openApp(page, '/inbox');
    const help = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
    await expect(async () => {
      if ((await help.count()) === 0) await page.keyboard.press('Shift+?');
      await expect(help).toBeVisible({ timeout: 1_000 });
    }).toPass();
    await expect(help.locator('kbd').filter({ hasText: 'Ctrl' }).first()).toBeVisible();
    await expect(help.locator('kbd').filter({ hasText: '⌘' })).toHaveCount(0);
    await page.keyboard.press('Escape');
    await expect(help).toHaveCount(0);
  });

  test('Ctrl+Z reverts the latest change; in a text field it leaves the data alone', async ({ page }) => {
    await openApp(page, '/inbox');
    await seed(page);
    await page.evaluate(() => window.__cvnTest!.updateItem('item-2', { title: 'Buy tulip bulbs' }));
    const title = () => page.evaluate(async () => (await window.__cvnTest!.item('item-2'))?.title);
    await expect.poll(title).toBe('Buy tulip bulbs');
    await openPalette(page);
    await field(page).fill('x');
    await field(page).press('Control+z');
    await page.keyboard.press('Escape');
    await expect.poll(title).toBe('Buy tulip bulbs');
    await page.locator('body').click({ position: { x: 5, y: 790 } });
    await page.keyboard.press('Control+z');
    await expect.poll(title).toBe('Buy seeds');
  });
});
