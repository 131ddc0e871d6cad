// The first frame, before any module of the client runs: the pre-paint theme script alone.
import { expect, pixelColour, test } from '../support/fixtures';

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
