// The global stylesheet, probed on elements injected into the started page.
import type { Page } from '@playwright/test';
import { expect, openApp, PHONE, test } from '../support/fixtures';

async function inject(page: Page, html: string): Promise<void> {
  await page.evaluate((markup) => document.body.insertAdjacentHTML('beforeend', markup), html);
}

const seconds = (value: string) => Math.max(...value.split(',').map((part) => parseFloat(part)));

test.describe('stylesheet', () => {
  test('stacking tokens and the navigation row', async ({ page }) => {
    await openApp(page);
    await inject(page, '<button id="probe" class="cvn-nav-row">Today</button>');
    const facts = await page.evaluate(() => {
      const root = getComputedStyle(document.documentElement);
      const z = ['modal', 'command', 'confirm', 'toast', 'splash', 'sheet'].map((name) =>
        root.getPropertyValue(`--z-${name}`).trim(),
      );
      return { z, navHeight: getComputedStyle(document.getElementById('probe')!).minHeight };
    });
    expect(facts).toEqual({ z: ['100', '110', '120', '130', '200', '320'], navHeight: '32px' });
  });

  test('reduced motion shortens every transition and animation', async ({ page }) => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await openApp(page);
    await inject(
      page,
      '<div id="menu" class="cvn-menu">m</div><div id="glass" class="cvn-glass-control">g</div>',
    );
    const timings = await page.evaluate(() =>
      ['menu', 'glass'].map((id) => {
        const style = getComputedStyle(document.getElementById(id)!);
        return [style.transitionDuration, style.animationDuration];
      }),
    );
    for (const value of timings.flat()) expect(seconds(value)).toBeLessThanOrEqual(0.000001);
  });

  test('reduced transparency removes the menu blur', async ({ page }) => {
    const session = await page.context().newCDPSession(page);
    await session.send('Emulation.setEmulatedMedia', {
      features: [{ name: 'prefers-reduced-transparency', value: 'reduce' }],
    });
    await openApp(page);
    await inject(page, '<div id="menu" class="cvn-menu">m</div>');
    const filter = await page.evaluate(
      () => getComputedStyle(document.getElementById('menu')!).backdropFilter,
    );
    expect(filter).toBe('none');
  });

  test('without reduced transparency the menu is blurred', async ({ page }) => {
    await openApp(page);
    await inject(page, '<div id="menu" class="cvn-menu">m</div>');
    const filter = await page.evaluate(
      () => getComputedStyle(document.getElementById('menu')!).backdropFilter,
    );
    expect(filter).toContain('blur(24px)');
  });

  test.describe('on a touch screen', () => {
    test.use(PHONE);

    test('text inputs are at least 16 px', async ({ page }) => {
      await openApp(page);
      await inject(
        page,
        `<input id="text" class="text-[13px]" type="text"><textarea id="area" class="text-[12px]"></textarea>
         <input id="box" type="checkbox"><input id="large" data-large-field style="font-size: 13px">`,
      );
      const sizes = await page.evaluate(() =>
        ['text', 'area', 'box', 'large'].map((id) =>
          parseFloat(getComputedStyle(document.getElementById(id)!).fontSize),
        ),
      );
      expect(sizes[0]).toBeGreaterThanOrEqual(16);
      expect(sizes[1]).toBeGreaterThanOrEqual(16);
      expect(sizes[3]).toBe(13);
    });
  });

  test.describe('content size large', () => {
    test.use({ storedEntries: { 'corvane.appearance.v1': '{"contentSize":"large"}' } });

    for (const [width, expected] of [
      [1280, 15],
      [767, 20],
    ] as const) {
      test(`is ${expected} px at ${width} px`, async ({ page }) => {
        await page.setViewportSize({ width, height: 800 });
        await openApp(page);
        await inject(page, '<p id="row" style="font-size: var(--content-font)">row</p>');
        const size = await page.evaluate(() => getComputedStyle(document.getElementById('row')!).fontSize);
        expect(size).toBe(`${expected}px`);
      });
    }
  });

  test('Geist 600 covers Cyrillic text from the bundled files', async ({ page }) => {
    await openApp(page);
    const fonts = await page.evaluate(async () => {
      const loaded = await document.fonts.load('600 16px Geist', 'Корвейн');
      return { faces: loaded.length, check: document.fonts.check('600 16px Geist', 'Корвейн') };
    });
    expect(fonts.faces).toBeGreaterThan(0);
    expect(fonts.check).toBe(true);
  });

  test('the page never scrolls as a whole', async ({ page }) => {
    await openApp(page);
    await inject(page, '<div style="height: 5000px; width: 4000px">tall</div>');
    const scrolled = await page.evaluate(() => {
      window.scrollTo(500, 1000);
      document.documentElement.scrollTop = 1000;
      return { x: window.scrollX, y: window.scrollY, overflow: getComputedStyle(document.body).overflow };
    });
    await page.mouse.wheel(0, 2000);
    expect(scrolled).toEqual({ x: 0, y: 0, overflow: 'hidden' });
    expect(await page.evaluate(() => window.scrollY)).toBe(0);
  });
});
