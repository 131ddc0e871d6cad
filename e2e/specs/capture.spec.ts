// Capturing: Quick Add from the capture address and the keyboard, the brain dump from Shift+N and
// from a paste of several lines; their layout at desktop and phone sizes in light and dark.
import type { Locator, Page } from '@playwright/test';
import {
  PHONE,
  VIEWPORTS,
  expect,
  expectInViewport,
  expectNoHorizontalOverflow,
  expectNoOverlap,
  openApp,
  saveScreenshot,
  test,
  waitForStart,
} from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;

// On a busy machine a fresh page and the app's first load take most of a normal test's time
// before a flow begins, and every flow here loads the app, some twice, then a lazily loaded dialog.
test.slow(true, 'each flow loads the app and a capture dialog');

const quickAdd = (page: Page) => page.getByRole('dialog', { name: 'New task' });
const quickAddTitle = (page: Page) => page.getByRole('textbox', { name: 'What needs doing?' });
const brainDump = (page: Page) => page.getByRole('dialog', { name: 'Brain dump' });
const dumpLines = (page: Page) => brainDump(page).getByTestId('dump-line');

async function setTheme(page: Page, theme: 'light' | 'dark') {
  await page.evaluate((value) => localStorage.setItem('corvane.appearance.v1', JSON.stringify({ theme: value })), theme);
}

async function pasteInto(field: Locator, text: string) {
  await field.evaluate((element, pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    element.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

/** Shift+N from the page; the line takes the caret once the dialog's code has loaded. */
async function openBrainDumpByKey(page: Page) {
  await expect(async () => {
    if ((await page.getByTestId('dump-line').count()) === 0) await page.locator('body').press('Shift+N');
    await expect(dumpLines(page).last()).toBeFocused({ timeout: 3_000 });
  }).toPass();
}

async function settle(dialog: Locator) {
  await dialog.evaluate((element) =>
    Promise.all(element.getAnimations({ subtree: true }).map((animation) => animation.finished)),
  );
}

test('the capture address opens Quick Add, and a typed line lands in its list with its tag', async ({ page }) => {
  await openApp(page, '/capture');
  await expect(quickAdd(page)).toBeVisible();
  await expect(quickAddTitle(page)).toBeFocused();
  await quickAddTitle(page).fill('Buy seeds #garden');
  await page.keyboard.press('Enter');
  await expect(quickAdd(page)).toBeHidden();
  await page.goto('/inbox');
  const row = page.getByRole('listitem').filter({ hasText: 'Buy seeds' });
  await expect(row).toBeVisible();
  await expect(row).toContainText('garden');
});

test('N opens Quick Add outside a list, and Escape closes it untouched', async ({ page }) => {
  await openApp(page, '/settings');
  await page.locator('body').press('n');
  await expect(quickAdd(page)).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(quickAdd(page)).toBeHidden();
});

test('Shift+N, three lines and Ctrl+Enter add them; the toast’s Undo takes all three back', async ({ page }) => {
  await openApp(page, '/inbox');
  await openBrainDumpByKey(page);
  await page.keyboard.type('Pay rent');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Call Ann tomorrow');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Fix the bike');
  await expect(brainDump(page).getByTestId('dump-add')).toHaveText(/Add 3 tasks/);
  await page.keyboard.press('Control+Enter');
  await expect(brainDump(page)).toBeHidden();
  // The rows land before the toast, whose Undo lasts six seconds: it is pressed as soon as it shows.
  await expect(page.getByRole('listitem').filter({ hasText: 'Pay rent' })).toBeVisible();
  await expect(page.getByRole('listitem').filter({ hasText: 'Fix the bike' })).toBeVisible();
  const toast = page.getByRole('status').filter({ hasText: '3 tasks — to “Inbox”' });
  await toast.getByRole('button', { name: 'Undo' }).click();
  await expect(page.getByRole('listitem').filter({ hasText: 'Pay rent' })).toHaveCount(0);
  await expect(page.getByRole('listitem').filter({ hasText: 'Fix the bike' })).toHaveCount(0);
});

test('the brain dump’s draft survives a reload', async ({ page }) => {
  await openApp(page, '/inbox');
  await openBrainDumpByKey(page);
  await page.keyboard.type('Remember the milk');
  await expect
    .poll(() =>
      page.evaluate(() =>
        Object.entries(localStorage).some(
          ([key, value]) => key.startsWith('corvane.brainDump.draft.v1') && value.includes('Remember the milk'),
        ),
      ),
    )
    .toBe(true);
  await page.reload();
  await waitForStart(page);
  await openBrainDumpByKey(page);
  await expect(dumpLines(page).first()).toHaveValue('Remember the milk');
});

test('a paste of three lines into Quick Add opens the brain dump with them', async ({ page }) => {
  await openApp(page, '/capture');
  await quickAddTitle(page).fill('abcd');
  await quickAddTitle(page).evaluate((element: HTMLInputElement) => element.setSelectionRange(2, 2));
  await pasteInto(quickAddTitle(page), 'one\ntwo\nthree');
  await expect(quickAdd(page)).toBeHidden();
  await expect(brainDump(page)).toBeVisible();
  await expect(dumpLines(page)).toHaveCount(4);
  expect(await dumpLines(page).evaluateAll((fields) => fields.map((field) => (field as HTMLInputElement).value))).toEqual([
    'abone',
    'two',
    'threecd',
    '',
  ]);
});

for (const theme of THEMES) {
  test.describe(`desktop, ${theme}`, () => {
    test.use({ viewport: VIEWPORTS.desktop });
    test('Quick Add is a centred dialog whose chips sit on one line under the title', async ({ page }, testInfo) => {
      await openApp(page, '/inbox');
      await setTheme(page, theme);
      await openApp(page, '/capture');
      await quickAddTitle(page).fill('Позвонить маме завтра в 9 #семья');
      await settle(quickAdd(page));
      const box = await expectInViewport(page, quickAdd(page));
      const size = page.viewportSize()!;
      expect(Math.abs(box.x + box.width / 2 - size.width / 2)).toBeLessThan(2);
      await expectNoOverlap({ title: quickAddTitle(page), chips: page.getByTestId('quick-add-chips') });
      const tops = await page.getByTestId('quick-add-chips').evaluate((row) =>
        [...row.children].map((chip) => Math.round(chip.getBoundingClientRect().top)),
      );
      expect(new Set(tops).size).toBe(1);
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'quick-add', theme);
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: 'Discard' }).click();
      await openBrainDumpByKey(page);
      await page.keyboard.type('Idea: a reading nook');
      await settle(brainDump(page));
      await expectInViewport(page, brainDump(page));
      await saveScreenshot(page, testInfo, 'brain-dump', theme);
    });
  });

  test.describe(`phone, ${theme}`, () => {
    test.use(PHONE);
    test('Quick Add is a bottom sheet with tall chips; the brain dump’s add button has its own line', async ({ page }, testInfo) => {
      await openApp(page, '/home');
      await setTheme(page, theme);
      await openApp(page, '/capture');
      await quickAddTitle(page).fill('Купить хлеб когда-нибудь #дом');
      await settle(quickAdd(page));
      const box = await expectInViewport(page, quickAdd(page));
      expect(Math.abs(box.y + box.height - page.viewportSize()!.height)).toBeLessThan(2);
      const heights = await page.getByTestId('quick-add-chips').evaluate((row) =>
        [...row.children].map((chip) => chip.getBoundingClientRect().height),
      );
      for (const height of heights) expect(height).toBeGreaterThanOrEqual(36);
      await expectNoOverlap({ title: quickAddTitle(page), chips: page.getByTestId('quick-add-chips') });
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'quick-add', theme);
      // The chips that do not fit stay on their line, which scrolls sideways to show them.
      const sideways = await page.getByTestId('quick-add-chips').evaluate((row) => {
        const hidden = row.scrollWidth - row.clientWidth;
        row.scrollLeft = hidden;
        return { hidden, scrolled: row.scrollLeft };
      });
      expect(sideways.hidden).toBeGreaterThan(0);
      expect(sideways.scrolled).toBeGreaterThan(0);
      await expectNoHorizontalOverflow(page);
      await pasteInto(quickAddTitle(page), 'first\nsecond');
      await expect(brainDump(page)).toBeVisible();
      await settle(brainDump(page));
      const add = (await page.getByTestId('dump-add').boundingBox())!;
      const place = (await page.getByTestId('dump-place').boundingBox())!;
      expect(add.height).toBeGreaterThanOrEqual(44);
      await expect(page.getByTestId('dump-add-hint')).toBeHidden();
      expect(add.y).toBeGreaterThanOrEqual(place.y + place.height);
      await expectInViewport(page, brainDump(page));
      await saveScreenshot(page, testInfo, 'brain-dump', theme);
    });
  });
}
