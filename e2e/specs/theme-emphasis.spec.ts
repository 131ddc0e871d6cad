// Emphasis and layers in each theme, at both sizes: a switch that is on takes the accent, the
// search palette's backdrop dims the page behind it (never lightens it), and its native checkbox
// is drawn on the theme's own ground rather than the engine's white.
import { readFileSync } from 'node:fs';
import { type Page } from '@playwright/test';
import { expect, expectInViewport, openApp, PHONE, pixelColour, saveScreenshot, test, VIEWPORTS } from '../support/fixtures';

const BACKGROUND = { light: '#ffffff', dark: '#18181b' } as const;

/** The largest channel of a colour as #rrggbb or rgb(...), 0 to 255. */
function lightness(colour: string): number {
  const channels = colour.startsWith('#')
    ? [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16))
    : (colour.match(/\d+(\.\d+)?/g) ?? []).slice(0, 3).map(Number);
  return Math.max(...channels);
}

const palette = (page: Page) => page.getByRole('dialog', { name: 'Search' });

async function openPalette(page: Page, phone: boolean) {
  if (phone) {
    await page.getByRole('button', { name: 'Search' }).tap();
    await expect(palette(page)).toBeVisible();
    return;
  }
  await expect(async () => {
    if ((await palette(page).count()) === 0) await page.keyboard.press('Control+k');
    await expect(palette(page)).toBeVisible({ timeout: 1_000 });
  }).toPass();
}

/** The computed colour `property` of the element, and of `--accent` on the root, as rgb(...). */
async function colours(page: Page, selector: string, property: string) {
  return page.evaluate(
    ([selector, property]) => {
      const probe = document.createElement('span');
      probe.style.color = 'var(--accent)';
      document.body.append(probe);
      const accent = getComputedStyle(probe).color;
      probe.remove();
      const element = document.querySelector(selector)!;
      return { value: getComputedStyle(element).getPropertyValue(property), accent };
    },
    [selector, property] as const,
  );
}

for (const theme of ['light', 'dark'] as const) {
  for (const [size, options] of [
    ['desktop', { viewport: VIEWPORTS.desktop }],
    ['phone', PHONE],
  ] as const) {
    test.describe(`${theme} at ${size}`, () => {
      test.use({ ...options, storedEntries: { 'corvane.appearance.v1': JSON.stringify({ theme }) } });

      test('a switch that is on takes the accent', async ({ page }, testInfo) => {
        await openApp(page, '/settings/notifications');
        await expect(page.getByRole('switch', { checked: true }).first()).toBeVisible();
        const track = await colours(page, '[role="switch"][aria-checked="true"] .settings-toggle__track', 'background-color');
        expect(track.value).toBe(track.accent);
        await saveScreenshot(page, testInfo, 'switches', theme);
      });

      test('the palette dims the page behind it, and its checkbox sits on the theme’s ground', async ({ page }, testInfo) => {
        const phone = size === 'phone';
        await openApp(page, phone ? '/home' : '/today');
        await openPalette(page, phone);
        await expectInViewport(page, palette(page));
        // Wait out the backdrop's fade-in before reading its colour.
        await page.waitForFunction(() => {
          const backdrop = document.querySelector('.command-palette');
          return backdrop !== null && getComputedStyle(backdrop).opacity === '1';
        });
        const file = await saveScreenshot(page, testInfo, 'palette', theme);
        const viewport = page.viewportSize()!;
        // A corner of the backdrop, away from the panel.
        const behind = await pixelColour(page, readFileSync(file), viewport.width - 8, viewport.height - 8);
        expect(lightness(behind)).toBeLessThan(lightness(BACKGROUND[theme]) + 1);
        if (theme === 'dark') expect(lightness(behind)).toBeLessThan(lightness(BACKGROUND.dark));

        const box = palette(page).getByRole('checkbox');
        await expect(box).toBeVisible();
        const drawn = await box.boundingBox();
        expect(Math.round(drawn!.width)).toBe(14);
        expect(Math.round(drawn!.height)).toBe(14);
        const unchecked = await colours(page, '.command-palette input[type="checkbox"]', 'background-color');
        const ground = await page.evaluate(() => {
          const probe = document.createElement('span');
          probe.style.color = 'var(--color-bg)';
          document.body.append(probe);
          const colour = getComputedStyle(probe).color;
          probe.remove();
          return colour;
        });
        expect(unchecked.value).toBe(ground);
        await box.check();
        const checked = await colours(page, '.command-palette input[type="checkbox"]', 'background-color');
        expect(checked.value).toBe(checked.accent);
        await saveScreenshot(page, testInfo, 'palette-checked', theme);
      });
    });
  }
}
