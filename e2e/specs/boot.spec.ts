// A normal start in a plain browser: the web adapter, the token sheet, the stored record.
import { expect, openApp, test, waitForStart } from '../support/fixtures';

test.describe('a start', () => {
  test.use({ storedEntries: { 'corvane.appearance.v1': '{"theme":"dark","taskFont":"large","extra":1}' } });

  test('runs on the web adapter with scale 1, one token sheet and the record in its current shape', async ({
    page,
  }) => {
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await openApp(page);
    const facts = await page.evaluate(() => ({
      platform: document.documentElement.getAttribute('data-platform'),
      scale: document.documentElement.style.getPropertyValue('--system-text-scale'),
      sheets: document.querySelectorAll('#corvane-tokens').length,
      theme: document.documentElement.getAttribute('data-theme'),
      contentSize: document.documentElement.getAttribute('data-content-size'),
      record: localStorage.getItem('corvane.appearance.v1'),
      viewport: document.querySelector('#app > .app-viewport') !== null,
    }));
    expect(facts).toEqual({
      platform: 'web',
      scale: '1',
      sheets: 1,
      theme: 'dark',
      contentSize: 'large',
      record: '{"theme":"dark","accent":"zinc","density":"comfortable","contentSize":"large"}',
      viewport: true,
    });
    expect(errors).toEqual([]);
  });
});

test('starts without a storage manager or service workers, silently', async ({ page }) => {
  await page.addInitScript(() => {
    for (const name of ['storage', 'serviceWorker']) {
      Object.defineProperty(Navigator.prototype, name, { configurable: true, get: () => undefined });
    }
  });
  const errors: string[] = [];
  const lines: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => lines.push(message.text()));
  await openApp(page);
  expect(await page.evaluate(() => navigator.storage)).toBeUndefined();
  expect(errors).toEqual([]);
  expect(lines.filter((line) => line.startsWith('[storage]'))).toEqual([]);
  expect(lines.filter((line) => line.startsWith('[unhandled'))).toEqual([]);
});

test('asks for persistent storage where the page has a storage manager', async ({ page }) => {
  const lines: string[] = [];
  page.on('console', (message) => lines.push(message.text()));
  await openApp(page);
  await expect.poll(() => lines.filter((line) => line.startsWith('[storage]')).length).toBe(2);
});

test('runs under the page policy, which refuses inline scripts', async ({ page }) => {
  const violations: string[] = [];
  page.on('console', (message) => {
    if (message.text().includes('Content Security Policy')) violations.push(message.text());
  });
  const response = await page.goto('/');
  expect(response!.headers()['content-security-policy']).toContain("script-src 'self'");
  await waitForStart(page);
  expect(violations).toEqual([]);
  const outcome = await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true';
    document.head.appendChild(script);
    return (window as { __inlineRan?: boolean }).__inlineRan === true;
  });
  expect(outcome).toBe(false);
  await expect.poll(() => violations.length).toBe(1);
});

test('the seed hook writes rows through the repositories, each with its sync ticket', async ({ page }) => {
  await openApp(page);
  const stored = await page.evaluate(async () => {
    const now = new Date().toISOString();
    await window.__cvnTest!.seed({
      items: [
        {
          id: '01JSEEDITEM0000000000000001',
          title: 'Seeded task',
          type: 'task',
          order: 'V',
          tags: [],
          evening: false,
          someday: false,
          createdAt: now,
          updatedAt: now,
        },
      ],
    });
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open('corvane');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const read = (store: string) =>
      new Promise<unknown[]>((resolve, reject) => {
        const request = db.transaction(store).objectStore(store).getAll();
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    const [items, tickets] = await Promise.all([read('items'), read('syncOutbox')]);
    db.close();
    return {
      titles: (items as { title: string }[]).map((item) => item.title),
      tickets: (tickets as { recordId: string }[]).map((ticket) => ticket.recordId),
    };
  });
  expect(stored).toEqual({ titles: ['Seeded task'], tickets: ['01JSEEDITEM0000000000000001'] });
});
