// The phone frame at 390×844 with touch: the phone home, its top bar, the add button and its card,
// Back without in-app history; geometry and screenshots in light and dark.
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

async function seedHome(page: Page) {
  await page.evaluate(async () => {
    const iso = new Date().toISOString();
    const stamp = { createdAt: iso, updatedAt: iso };
    const project = (id: string, name: string, order: string, areaId: string | null) => ({
      id,
      name,
      areaId,
      parentId: null,
      order,
      workflowId: 'simple',
      ...stamp,
    });
    const areas = ['Home', 'Work', 'Health', 'Family'].map((name, index) => ({
      id: `area-${index}`,
      name,
      order: `V${index}`,
      color: ['green', 'indigo', 'rose', 'amber'][index],
      ...stamp,
    }));
    await window.__cvnTest!.seed({
      areas,
      projects: [
        project('proj-trip', 'Summer trip', 'V', null),
        project('proj-books', 'Reading list', 'W', null),
        project('proj-garden', 'Garden', 'V', 'area-0'),
        project('proj-launch', 'Product launch', 'V', 'area-1'),
        project('proj-run', 'Half marathon', 'V', 'area-2'),
      ],
      items: [
        { id: 'item-1', title: 'Call the plumber', type: 'task', order: 'V', tags: [], evening: false, someday: false, inbox: true, ...stamp },
      ],
    } as never);
  });
}

async function setTheme(page: Page, theme: 'light' | 'dark') {
  await page.evaluate((value) => localStorage.setItem('corvane.appearance.v1', JSON.stringify({ theme: value })), theme);
}

const main = (page: Page) => page.locator('main[data-scroll-root]');
const topBar = (page: Page) => page.locator('header.mobile-nav-bar');
const addButton = (page: Page) => page.getByRole('button', { name: 'New task' });

test.describe('the phone frame', () => {
  test.use(PHONE);

  test('a fresh load at / lands on the phone home with its root bar', async ({ page }) => {
    await openApp(page, '/');
    await expect(page).toHaveURL(/\/home$/);
    await expect(page.getByTestId('mobile-home')).toBeVisible();
    await expect(topBar(page).getByRole('button', { name: 'Back' })).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'Search' })).toBeVisible();
    await expect(page.getByRole('button', { name: 'Menu' })).toBeVisible();
  });

  test('the home bar backdrop fades in over the first 28 px of scrolling', async ({ page }) => {
    await openApp(page, '/');
    await seedHome(page);
    const backdrop = page.locator('.mobile-nav-bar__backdrop');
    const opacity = () => backdrop.evaluate((element) => Number(getComputedStyle(element).opacity));
    await expect.poll(opacity).toBe(0);
    await main(page).evaluate((element) => element.scrollTo(0, 14));
    await expect.poll(opacity).toBeCloseTo(0.5, 1);
    await main(page).evaluate((element) => element.scrollTo(0, 60));
    await expect.poll(opacity).toBe(1);
    await expect(topBar(page)).toHaveAttribute('data-collapse-progress', '0.000');
  });

  test('the add button opens the card of four entries; Escape closes it and gives the focus back', async ({
    page,
  }) => {
    // A cold start on a busy machine can take most of the default time before the card is reached.
    test.slow();
    await openApp(page, '/');
    // Only the home's add button opens the card (elsewhere it opens Quick Add): press it once the
    // home is shown and the button is the card's trigger, and wait for the card to take the focus.
    await expect(page.getByTestId('mobile-home')).toBeVisible();
    const trigger = addButton(page);
    await expect(trigger).toHaveAttribute('aria-haspopup', 'dialog');
    await trigger.press('Enter');
    const card = page.getByRole('dialog', { name: 'New task' });
    await expect(card).toBeVisible();
    await expect(card.getByRole('button')).toHaveCount(4);
    await expect(card.getByRole('button').first()).toBeFocused();
    await expect(page.locator('#app')).toHaveAttribute('aria-hidden', 'true');
    await page.keyboard.press('Escape');
    await expect(card).toHaveCount(0);
    await expect(addButton(page)).toBeFocused();
    await expect(page.locator('#app')).not.toHaveAttribute('aria-hidden', 'true');
  });

  test('an entry of the card runs and closes it: the brain dump entry opens the brain dump', async ({ page }) => {
    await openApp(page, '/');
    await addButton(page).tap();
    await page.getByRole('dialog', { name: 'New task' }).getByRole('button', { name: /Brain dump/ }).tap();
    await expect(page.getByRole('dialog', { name: 'New task' })).toHaveCount(0);
  });

  test('the add button is absent on /settings and on an item page', async ({ page }) => {
    await openApp(page, '/');
    await seedHome(page);
    await openApp(page, '/inbox');
    await expect(addButton(page)).toBeVisible();
    await openApp(page, '/settings');
    await expect(page.getByRole('heading', { name: 'Settings', level: 1 })).toBeVisible();
    await expect(addButton(page)).toHaveCount(0);
    await expect(page.locator('main')).toHaveCount(1);
    await openApp(page, '/item/item-1');
    await expect(topBar(page).getByRole('button', { name: 'Back' })).toBeVisible();
    await expect(addButton(page)).toHaveCount(0);
  });

  test('on a route loaded directly, Back goes to /home', async ({ page }) => {
    await openApp(page, '/');
    await seedHome(page);
    await openApp(page, '/project/proj-trip');
    const back = topBar(page).getByRole('button', { name: 'Back' });
    await expect(back).toBeVisible();
    await back.tap();
    await expect(page).toHaveURL(/\/home$/);
  });

  test('Back after navigating from the home goes back one step', async ({ page }) => {
    await openApp(page, '/');
    await seedHome(page);
    await page.getByRole('button', { name: 'Summer trip' }).tap();
    await expect(page).toHaveURL(/\/project\/proj-trip$/);
    await topBar(page).getByRole('button', { name: 'Back' }).tap();
    await expect(page).toHaveURL(/\/home$/);
  });

  for (const theme of THEMES) {
    test(`geometry and screenshots of the phone home and the card, ${theme}`, async ({ page }, testInfo) => {
      await openApp(page, '/');
      await setTheme(page, theme);
      await seedHome(page);
      await openApp(page, '/home');
      await expect(page.getByRole('button', { name: 'Half marathon' })).toBeVisible();
      const fab = await expectInViewport(page, addButton(page));
      expect(Math.round(390 - fab.x - fab.width)).toBe(20);
      expect(Math.round(fab.width)).toBe(56);
      const firstList = page.locator('.cvn-mobile-list-surface').first();
      await expectNoOverlap({ bar: page.locator('.mobile-nav-bar__row'), list: firstList });
      await expectNoOverlap({ bar: page.locator('.mobile-nav-bar__row'), fab: addButton(page) });
      const lists = page.locator('.cvn-mobile-list-surface');
      const count = await lists.count();
      for (let index = 0; index < count; index += 1) {
        const box = (await lists.nth(index).boundingBox())!;
        expect(box.x).toBeGreaterThanOrEqual(0);
        expect(box.x + box.width).toBeLessThanOrEqual(390);
      }
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'home', theme);
      await main(page).evaluate((element) => element.scrollTo(0, element.scrollHeight));
      const lastList = lists.last();
      await expectNoOverlap({ fab: addButton(page), lastRow: lastList.locator('button').last() });
      await saveScreenshot(page, testInfo, 'home-end', theme);
      await addButton(page).tap();
      const card = page.getByRole('dialog', { name: 'New task' });
      await expect(card).toBeVisible();
      await expectInViewport(page, card);
      await saveScreenshot(page, testInfo, 'card', theme);
    });
  }
});
