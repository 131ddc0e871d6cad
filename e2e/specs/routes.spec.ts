// Typed addresses resolve through the route table's redirects, and history stays the browser's own.
import { expect, openApp, test } from '../support/fixtures';

// "/ideas" redirects to "/anytime?type=idea"; the Anytime screen takes the type into its filter
// and drops it from the address.
const ADDRESSES = [
  ['/ideas', '/anytime'],
  ['/workspace#audit', '/settings#workspace-audit'],
  ['/foo?x=1', '/?x=1'],
] as const;

const addressOf = (url: string) => {
  const { pathname, search, hash } = new URL(url);
  return pathname + search + hash;
};

test.describe('typed addresses', () => {
  for (const [typed, target] of ADDRESSES) {
    test(`${typed} ends on ${target}`, async ({ page }) => {
      await openApp(page, typed);
      await expect.poll(() => addressOf(page.url())).toBe(target);
    });
  }

  test('/ideas narrows Anytime to ideas', async ({ page }) => {
    await openApp(page, '/ideas');
    const storedFilter = () =>
      page.evaluate(() => JSON.parse(localStorage.getItem('corvane.listview.v1') ?? '{}')?.anytime?.filterType ?? null);
    await expect.poll(storedFilter).toBe('idea');
  });

  test('Back and Forward step through one entry per typed address', async ({ page }) => {
    for (const [typed, target] of ADDRESSES) {
      await openApp(page, typed);
      await expect.poll(() => addressOf(page.url())).toBe(target);
    }
    await page.goBack();
    await expect.poll(() => addressOf(page.url())).toBe(ADDRESSES[1][1]);
    await page.goBack();
    await expect.poll(() => addressOf(page.url())).toBe(ADDRESSES[0][1]);
    await page.goForward();
    await expect.poll(() => addressOf(page.url())).toBe(ADDRESSES[1][1]);
  });
});

test('with the blank entry in front, the first screen offers no Back', async ({ page }) => {
  expect(page.url()).toBe('about:blank');
  await openApp(page, '/inbox');
  expect(await page.evaluate(() => history.length)).toBeGreaterThan(1);
  expect(await page.evaluate(() => window.__cvnTest!.canGoBack())).toBe(false);
});
