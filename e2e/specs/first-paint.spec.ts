// The first frame, before any module of the client runs: the pre-paint theme script alone.
import { expect, pixelColour, test, waitForStart } from '../support/fixtures';

const cases = [
  { name: 'dark-system', scheme: 'dark', stored: undefined, theme: 'dark', background: '#18181b' },
  {
    name: 'paper-stored',
    scheme: 'light',
    stored: '{"theme":"paper"}',
    theme: 'paper',
    background: '#faf8f4',
  },
  { name: 'nothing-stored', scheme: 'light', stored: undefined, theme: 'light', background: '#ffffff' },
] as const;

for (const c of cases) {
  test.describe(c.name, () => {
    test.use({
      colorScheme: c.scheme,
      storedEntries: c.stored ? { 'corvane.appearance.v1': c.stored } : {},
    });

    test(`paints ${c.background} with the entry module aborted`, async ({ page }) => {
      await page.route(/\/assets\/.*\.js$/, (route) => route.abort());
      await page.goto('/');
      const painted = await page.evaluate(() => ({
        theme: document.documentElement.getAttribute('data-theme'),
        meta: document.querySelector('meta[name="theme-color"]')?.getAttribute('content'),
        background: getComputedStyle(document.documentElement).backgroundColor,
        scheme: getComputedStyle(document.documentElement).colorScheme,
        tokens: document.getElementById('corvane-tokens'),
      }));
      expect(painted.theme).toBe(c.theme);
      expect(painted.meta).toBe(c.background);
      expect(painted.scheme).toBe(c.theme === 'dark' ? 'dark' : 'light');
      expect(painted.tokens).toBeNull();
      const png = await page.screenshot();
      expect(await pixelColour(page, png, 640, 400)).toBe(c.background);
    });
  });
}

/** The lightness of a colour as rgb(...) or #rrggbb, 0 to 255. */
function lightness(colour: string): number {
  const channels = colour.startsWith('#')
    ? [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16))
    : (colour.match(/\d+(\.\d+)?/g) ?? []).slice(0, 3).map(Number);
  return Math.max(...channels);
}

test.describe('dark from the first paint to the frame', () => {
  test.use({ colorScheme: 'dark' });

  test('every frame of the start is dark, and so are the sidebar and the main area', async ({ page }) => {
    // Each animation frame from the first one records the page's background, until start-up ends.
    await page.addInitScript(() => {
      const seen: string[] = [];
      (window as unknown as { startBackgrounds: string[] }).startBackgrounds = seen;
      const sample = () => {
        seen.push(getComputedStyle(document.documentElement).backgroundColor);
        if (document.body) seen.push(getComputedStyle(document.body).backgroundColor);
        if (seen.length < 2_000) requestAnimationFrame(sample);
      };
      requestAnimationFrame(sample);
    });
    await page.goto('/');
    await page.waitForFunction(() => window.__cvnTest !== undefined);
    await waitForStart(page);
    await expect(page.locator('#quoma-app-shell-sidebar')).toBeVisible();
    const seen = await page.evaluate(() => (window as unknown as { startBackgrounds: string[] }).startBackgrounds);
    // The first frame already carries the dark background (transparent would show the browser's white).
    expect(seen[0]).not.toBe('rgba(0, 0, 0, 0)');
    const painted = seen.filter((colour) => colour !== 'rgba(0, 0, 0, 0)');
    expect(painted.filter((colour) => lightness(colour) > 64)).toEqual([]);
    const png = await page.screenshot();
    for (const [x, y] of [
      [120, 500],
      [760, 500],
    ] as const)
      expect(lightness(await pixelColour(page, png, x, y)), `the pixel at ${x},${y}`).toBeLessThan(64);
  });
});
