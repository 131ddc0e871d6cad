// The frame: the sidebar beside the main area, its counts and menus, the layouts by width and the
// settings layout; screenshots in light and dark at both sizes.
import type { Page } from '@playwright/test';
import {
  PHONE,
  expect,
  expectNoHorizontalOverflow,
  expectNoOverlap,
  openApp,
  saveScreenshot,
  test,
} from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;
type Theme = 'light' | 'paper' | 'dark';

async function seedPlaces(page: Page) {
  await page.evaluate(async () => {
    const now = new Date();
    const iso = now.toISOString();
    const today = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
    const stamp = { createdAt: iso, updatedAt: iso };
    const task = (id: string, title: string, extra: Record<string, unknown>) => ({
      id,
      title,
      type: 'task',
      order: 'V' + id.slice(-1),
      tags: [],
      evening: false,
      someday: false,
      ...stamp,
      ...extra,
    });
    await window.__cvnTest!.seed({
      areas: [{ id: 'area-home', name: 'Home', order: 'V', color: 'green', ...stamp }],
      projects: [
        { id: 'proj-garden', name: 'Garden', areaId: 'area-home', parentId: null, order: 'V', workflowId: 'simple', ...stamp },
        { id: 'proj-trip', name: 'Summer trip', areaId: null, parentId: null, order: 'W', workflowId: 'simple', ...stamp },
      ],
      items: [
        task('item-1', 'Call the plumber', { inbox: true }),
        task('item-2', 'Buy seeds', { inbox: true }),
        task('item-3', 'Water the beds', { projectId: 'proj-garden', scheduledFor: today }),
        task('item-4', 'Book the ferry', { projectId: 'proj-trip', scheduledFor: today }),
        task('item-5', 'Pack', { projectId: 'proj-trip' }),
      ],
    } as never);
  });
}

async function setTheme(page: Page, theme: Theme) {
  await page.evaluate((value) => {
    localStorage.setItem('corvane.appearance.v1', JSON.stringify({ theme: value }));
  }, theme);
}

const sidebar = (page: Page) => page.locator('#quoma-app-shell-sidebar');
const main = (page: Page) => page.locator('main[data-scroll-root]');
const navRow = (page: Page, id: string) => page.locator(`[data-nav-id="${id}"]`);

/** Counts the right-clicks that reach the window with the view's own menu still allowed. */
async function countNativeMenus(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    const counter = window as unknown as { nativeMenus: number };
    counter.nativeMenus = 0;
    window.addEventListener('contextmenu', (event) => {
      if (!event.defaultPrevented) counter.nativeMenus += 1;
    });
  });
  return () => page.evaluate(() => (window as unknown as { nativeMenus: number }).nativeMenus);
}

test.describe('the desktop frame', () => {
  for (const theme of ['light', 'paper', 'dark'] as const) {
    test(`sidebar and main area at 1280×800, ${theme}`, async ({ page }, testInfo) => {
      // Two starts, the seeding and a screenshot: on a busy machine this takes more than the default time.
      test.slow();
      await openApp(page, '/');
      await setTheme(page, theme);
      await seedPlaces(page);
      await openApp(page, '/inbox');
      await expect(navRow(page, 'inbox')).toContainText('2');
      await expect(navRow(page, 'today')).toContainText('2');
      await expect(navRow(page, 'upcoming')).not.toContainText(/\d/);
      await expect(page.getByRole('button', { name: 'Summer trip' })).toBeVisible();
      await expect(page.locator('[data-area-id="area-home"]')).toContainText('Home');
      await expect(page.getByRole('button', { name: 'Garden' })).toBeVisible();
      await expectNoOverlap({ sidebar: sidebar(page), main: main(page) });
      const box = (await main(page).boundingBox())!;
      expect(Math.round(box.y)).toBe(8);
      expect(Math.round(1280 - box.x - box.width)).toBe(8);
      expect(Math.round(800 - box.y - box.height)).toBe(8);
      const count = navRow(page, 'inbox').locator('span').last();
      const rowBox = (await navRow(page, 'inbox').boundingBox())!;
      const countBox = (await count.boundingBox())!;
      expect(rowBox.x + rowBox.width - (countBox.x + countBox.width)).toBeLessThan(14);
      await expect(navRow(page, 'inbox')).toHaveAttribute('aria-current', 'page');
      await expect(page).toHaveTitle('Inbox — Corvane Quoma');
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'frame', theme);
    });
  }

  test('a right-click on the Inbox row offers its menu; customize opens the sections page', async ({ page }) => {
    await openApp(page, '/inbox');
    const nativeMenus = await countNativeMenus(page);
    await navRow(page, 'inbox').click({ button: 'right' });
    const menu = page.getByRole('menu');
    await expect(menu.getByRole('menuitem')).toHaveText([/^New task/, /^Brain dump/, /^Customise sections/]);
    await expect(menu.getByRole('separator')).toHaveCount(1);
    expect(await nativeMenus()).toBe(0);
    await menu.getByRole('menuitem').last().click();
    await expect(page).toHaveURL(/\/settings\/sections$/);
  });

  test('a right-click on empty sidebar space opens the background menu, on the search row nothing', async ({
    page,
  }) => {
    await openApp(page, '/');
    const nativeMenus = await countNativeMenus(page);
    const nav = sidebar(page).locator('nav');
    const box = (await nav.boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height - 20, { button: 'right' });
    await expect(page.getByRole('menu').getByRole('menuitem')).toHaveCount(3);
    expect(await nativeMenus()).toBe(0);
    // The menu hears keys once it has settled after opening, which a loaded machine can delay
    // past the first press: press again while it stays.
    await expect(async () => {
      await page.keyboard.press('Escape');
      await expect(page.getByRole('menu')).toHaveCount(0, { timeout: 2_000 });
    }).toPass({ timeout: 20_000 });
    await sidebar(page).getByRole('button').first().click({ button: 'right' });
    await expect(page.getByRole('menu')).toHaveCount(0);
  });

  test('Enter on a fold button folds without navigating; Enter on a project row navigates', async ({
    page,
  }) => {
    await openApp(page, '/');
    await seedPlaces(page);
    const fold = page.locator('[data-area-id="area-home"] button.sidebar-area__fold');
    await expect(fold).toHaveAccessibleName('Collapse');
    await fold.focus();
    await page.keyboard.press('Enter');
    await expect(fold).toHaveAttribute('aria-expanded', 'false');
    await expect(fold).toHaveAccessibleName('Expand');
    await expect(page.getByRole('button', { name: 'Garden' })).toHaveCount(0);
    expect(new URL(page.url()).pathname).toBe('/');
    await page.getByRole('button', { name: 'Summer trip' }).focus();
    await page.keyboard.press('Enter');
    await expect(page).toHaveURL(/\/project\/proj-trip$/);
  });

  test('the splitter handle is a labelled separator that moves with the keys', async ({ page }) => {
    await openApp(page, '/');
    const handle = page.getByRole('separator', { name: 'Resize sidebar' });
    await handle.focus();
    // Pixel sizes are kept as fractions of the group, so a width may be off by up to 2 px.
    const width = async () => (await sidebar(page).boundingBox())!.width;
    expect(Math.abs((await width()) - 248)).toBeLessThanOrEqual(2);
    await page.keyboard.press('End');
    await expect.poll(async () => Math.abs((await width()) - 336)).toBeLessThanOrEqual(2);
    await page.keyboard.press('Home');
    await expect.poll(async () => Math.abs((await width()) - 220)).toBeLessThanOrEqual(2);
    await page.keyboard.press('ArrowRight');
    await expect.poll(width).toBeGreaterThan(221);
    const before = await width();
    await page.setViewportSize({ width: 1100, height: 800 });
    await expect.poll(async () => Math.abs((await width()) - before)).toBeLessThanOrEqual(2);
  });

  test('a drag of the handle to 300 px survives a reload; past the limit it stops at 336', async ({ page }) => {
    await openApp(page, '/');
    const handle = page.getByRole('separator', { name: 'Resize sidebar' });
    const width = async () => (await sidebar(page).boundingBox())!.width;
    // Drags the handle so that the sidebar's right edge lands at the given width.
    const dragSidebarTo = async (target: number) => {
      const box = (await handle.boundingBox())!;
      const panel = (await sidebar(page).boundingBox())!;
      const grab = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      await page.mouse.move(grab, y);
      await page.mouse.down();
      await page.mouse.move(panel.x + target + (grab - (panel.x + panel.width)), y, { steps: 8 });
      await page.mouse.up();
    };
    await dragSidebarTo(300);
    await expect.poll(async () => Math.abs((await width()) - 300)).toBeLessThanOrEqual(2);
    // The layout is written shortly after the drag ends; reload once the new width is stored.
    const storedWidth = () =>
      page.evaluate(() => {
        const stored = JSON.parse(localStorage.getItem('reka:quoma-app-shell-v1') ?? '{}');
        const layout = Object.values(stored as Record<string, { layout: number[] }>)[0]?.layout ?? [0];
        const group = document.getElementById('quoma-app-shell-sidebar')!.parentElement!.getBoundingClientRect();
        return ((layout[0] ?? 0) / 100) * group.width;
      });
    await expect.poll(async () => Math.abs((await storedWidth()) - 300)).toBeLessThanOrEqual(4);
    await openApp(page, '/');
    await expect.poll(async () => Math.abs((await width()) - 300)).toBeLessThanOrEqual(2);
    await dragSidebarTo(600);
    await expect.poll(async () => Math.abs((await width()) - 336)).toBeLessThanOrEqual(2);
  });
});

test.describe('layouts by width', () => {
  for (const [width, sidebarShown] of [
    [767, false],
    [768, true],
  ] as const) {
    test(`at ${width} px the sidebar is ${sidebarShown ? 'shown' : 'absent'}`, async ({ page }) => {
      await page.setViewportSize({ width, height: 800 });
      await openApp(page, '/inbox');
      await expect(main(page)).toBeVisible();
      await expect(sidebar(page)).toHaveCount(sidebarShown ? 1 : 0);
    });
  }

  for (const theme of THEMES) {
    test(`/settings at 1280 px has no sidebar and lists the pages, ${theme}`, async ({ page }, testInfo) => {
      await openApp(page, '/');
      await setTheme(page, theme);
      await openApp(page, '/settings');
      await expect(sidebar(page)).toHaveCount(0);
      await expect(page.getByRole('button', { name: 'Back to Quoma' })).toBeVisible();
      await expect(page.getByRole('navigation', { name: 'Settings pages' }).getByRole('button')).toHaveCount(6);
      await expect(page.getByRole('button', { name: 'Preferences' })).toHaveAttribute('aria-current', 'page');
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'settings', theme);
    });
  }
});

test.describe('on a phone', () => {
  test.use(PHONE);

  test('a fresh load at / lands on /home', async ({ page }) => {
    await openApp(page, '/');
    await expect(page).toHaveURL(/\/home$/);
  });

  for (const theme of THEMES) {
    test(`the narrow frame and the settings list, ${theme}`, async ({ page }, testInfo) => {
      await openApp(page, '/');
      await setTheme(page, theme);
      await openApp(page, '/inbox');
      await expect(main(page)).toBeVisible();
      await expect(sidebar(page)).toHaveCount(0);
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'narrow', theme);
      await openApp(page, '/settings');
      await expect(page.getByRole('heading', { name: 'Settings', level: 1 })).toBeVisible();
      await expect(page.getByRole('button', { name: 'Back to Quoma' })).toBeVisible();
      await expect(page.getByRole('button', { name: 'Preferences' })).toBeVisible();
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'settings', theme);
    });
  }
});

test.describe('favourites', () => {
  test.use({
    storedEntries: {
      'cvn.favorites.v1:@local:anon': JSON.stringify([
        { kind: 'project', id: 'proj-trip' },
        { kind: 'area', id: 'area-home' },
        { kind: 'project', id: 'proj-garden' },
      ]),
    },
  });

  test('a favourite dragged down keeps its new place after a reload', async ({ page }) => {
    await openApp(page, '/');
    await seedPlaces(page);
    const order = () =>
      page.locator('[data-favorite]').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-favorite')));
    await expect.poll(order).toEqual(['project:proj-trip', 'area:area-home', 'project:proj-garden']);
    await page.locator('[data-favorite="project:proj-trip"]').dragTo(page.locator('[data-favorite="area:area-home"]'));
    await expect.poll(order).toEqual(['area:area-home', 'project:proj-trip', 'project:proj-garden']);
    await openApp(page, '/');
    await expect.poll(order).toEqual(['area:area-home', 'project:proj-trip', 'project:proj-garden']);
  });
});

test.describe('drops on the sidebar', () => {
  test('a list row dragged onto a project row is filed there, and onto the Inbox row comes back', async ({ page }) => {
    await openApp(page, '/');
    await seedPlaces(page);
    await openApp(page, '/inbox');
    const row = main(page).getByRole('listitem').filter({ hasText: 'Call the plumber' });
    await expect(row).toBeVisible();
    await row.dragTo(sidebar(page).getByRole('button', { name: 'Summer trip' }));
    await expect.poll(() => page.evaluate(() => window.__cvnTest!.item('item-1').then((item) => item?.projectId))).toBe('proj-trip');
    await expect(row).toHaveCount(0);

    await openApp(page, '/project/proj-trip');
    const filed = main(page).getByRole('listitem').filter({ hasText: 'Call the plumber' });
    await expect(filed).toBeVisible();
    await filed.dragTo(sidebar(page).getByRole('button', { name: /^Inbox/ }));
    await expect
      .poll(() => page.evaluate(() => window.__cvnTest!.item('item-1').then((item) => [item?.projectId ?? null, item?.inbox])))
      .toEqual([null, true]);
    await openApp(page, '/inbox');
    await expect(main(page).getByRole('listitem').filter({ hasText: 'Call the plumber' })).toBeVisible();
  });
});
