// A first start on a new device: the greeting over the frame, then the starter project.
import { expect, openApp, test } from '../support/fixtures';

test.use({ storagePreset: false });

test('greets over the frame, opens the starter project, and greets no more that day', async ({ page }) => {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await openApp(page, '/');
  const splash = page.getByTestId('splash');
  const cover = await splash.evaluate((element) => {
    const box = element.getBoundingClientRect();
    return {
      z: getComputedStyle(element).zIndex,
      covers: box.width === innerWidth && box.height === innerHeight,
      frameUnder: document.querySelector('main[data-scroll-root]') !== null,
    };
  });
  expect(cover).toEqual({ z: '200', covers: true, frameUnder: true });
  await expect(splash).toHaveCount(0);
  await expect(page).toHaveURL(/\/project\/[^/]+$/);
  const projectId = new URL(page.url()).pathname.split('/').pop()!;
  await expect(page.locator(`[data-project-id="${projectId}"]`)).toBeVisible();
  const day = await page.evaluate(() => {
    const now = new Date();
    const key = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
    return { stored: localStorage.getItem('corvane.splash-day.v1'), key };
  });
  expect(day.stored).toBe(day.key);

  await page.reload();
  await page.waitForFunction(() => window.__cvnTest !== undefined);
  await page.evaluate(() => window.__cvnTest!.ready());
  await expect(page.getByTestId('splash')).toHaveCount(0);
  await expect(page.locator('[data-project-id]')).toHaveCount(1);
});
