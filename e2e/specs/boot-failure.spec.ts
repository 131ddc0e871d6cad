// A start that cannot open the local database: the plain message in the browser's language.
import { expect, saveScreenshot, test, VIEWPORTS } from '../support/fixtures';

const cases = [
  { locale: 'en-US', text: 'The app could not start. Close it and try again.' },
  { locale: 'ru-RU', text: 'Не удалось запустить приложение. Закройте его и попробуйте снова.' },
] as const;

for (const c of cases) {
  test.describe(c.locale, () => {
    test.use({ locale: c.locale, storedEntries: { 'corvane.account': 'u:x' } });

    test('fits the phone width', async ({ page }, testInfo) => {
      await page.setViewportSize(VIEWPORTS.phone);
      await page.addInitScript(() => {
        IDBFactory.prototype.open = function () {
          throw new DOMException('The database is blocked by the test.', 'UnknownError');
        };
      });
      await page.goto('/');
      const alert = page.getByRole('alert');
      await expect(alert).toHaveText(c.text);
      const box = (await alert.boundingBox())!;
      expect(box.width).toBeLessThanOrEqual(VIEWPORTS.phone.width);
      expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(
        VIEWPORTS.phone.width,
      );
      await saveScreenshot(page, testInfo, `failure-${c.locale}`, 'light');
    });

    test('shows the failure message and logs one unhandled promise error', async ({ page }, testInfo) => {
      await page.addInitScript(() => {
        IDBFactory.prototype.open = function () {
          throw new DOMException('The database is blocked by the test.', 'UnknownError');
        };
      });
      const unhandled: string[] = [];
      page.on('console', (message) => {
        if (message.type() === 'error' && message.text().startsWith('[unhandled:'))
          unhandled.push(message.text());
      });
      await page.goto('/');
      const alert = page.getByRole('alert');
      await expect(alert).toHaveText(c.text);
      await page.evaluate(() => window.__cvnTest?.ready());
      expect(unhandled).toHaveLength(1);
      expect(unhandled[0]).toMatch(/^\[unhandled:promise\]/);
      expect(unhandled[0]).toContain('bootstrap');
      await expect(page.locator('#app > *')).toHaveCount(1);
      await saveScreenshot(page, testInfo, `failure-${c.locale}`, 'light');
    });
  });
}
