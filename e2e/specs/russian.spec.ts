// The main screens in Russian, whose words run longer than the English ones: nothing wider than
// the window, no text cut off without an ellipsis; screenshots at desktop and phone sizes, light
// and dark.
import type { Page } from '@playwright/test';
import { expect, expectNoHorizontalOverflow, openApp, PHONE, saveScreenshot, test } from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;
const SCREENS = ['/inbox', '/today', '/upcoming', '/anytime', '/someday', '/logbook', '/settings'] as const;

async function seed(page: Page) {
  await page.evaluate(async () => {
    const iso = new Date().toISOString();
    const day = (offset: number) => {
      const date = new Date();
      date.setDate(date.getDate() + offset);
      return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
    };
    const base = { type: 'task', state: 'todo', projectId: null, areaId: null, parentId: null, source: 'manual', createdBy: 'user', tags: [], createdAt: iso, updatedAt: iso };
    await window.__cvnTest!.seed({
      areas: [{ id: 'home', name: 'Дом и семья', order: 'V1', createdAt: iso, updatedAt: iso }],
      projects: [{ id: 'move', name: 'Переезд на новую квартиру', areaId: 'home', order: 'V1', workflow: 'list', createdAt: iso, updatedAt: iso }],
      items: [
        { ...base, id: 'i1', title: 'Позвонить сантехнику насчёт крана', order: 'V1', inbox: true },
        { ...base, id: 'i2', title: 'Оплатить коммунальные услуги', order: 'V2', scheduledFor: day(0), priority: 'high', tags: ['дом'] },
        { ...base, id: 'i3', title: 'Прочитать главу книги', order: 'V3', scheduledFor: day(0), evening: true },
        { ...base, id: 'i4', title: 'Вернуть книги в библиотеку', order: 'V4', scheduledFor: day(-2) },
        { ...base, id: 'i5', title: 'Записаться к стоматологу', order: 'V5', scheduledFor: day(3), deadline: day(5) },
        { ...base, id: 'i6', title: 'Упаковать коробки с посудой', order: 'V6', projectId: 'move' },
        { ...base, id: 'i7', title: 'Выучить испанский', order: 'V7', someday: true },
        { ...base, id: 'i8', title: 'Полить цветы', order: 'V8', completedAt: iso },
      ],
    } as never);
  });
}

/** Texts cut off by their box without an ellipsis, as "tag: text". */
async function clippedTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const clipped: string[] = [];
    for (const element of Array.from(document.querySelectorAll<HTMLElement>('body *'))) {
      const ownText = Array.from(element.childNodes).some((node) => node.nodeType === Node.TEXT_NODE && node.textContent!.trim() !== '');
      if (!ownText || element.offsetParent === null) continue;
      // Texts kept for screen readers only sit in a box of a pixel or so.
      if (element.clientWidth <= 2 || element.clientHeight <= 2) continue;
      const style = getComputedStyle(element);
      if (style.overflowX === 'visible' || style.textOverflow === 'ellipsis') continue;
      if (element.scrollWidth > element.clientWidth + 1) clipped.push(`${element.tagName.toLowerCase()}: ${element.textContent!.trim().slice(0, 60)}`);
    }
    return clipped;
  });
}

for (const theme of THEMES)
  for (const size of ['desktop', 'phone'] as const)
    test.describe(`in Russian (${theme}, ${size})`, () => {
      test.use({ storagePreset: { locale: 'ru' }, colorScheme: theme, ...(size === 'phone' ? PHONE : {}) });

      test('the main screens fit the window and cut no text short', async ({ page }, testInfo) => {
        await page.addInitScript((value) => localStorage.setItem('corvane.appearance.v1', JSON.stringify({ theme: value })), theme);
        await openApp(page, '/inbox');
        await seed(page);
        for (const path of SCREENS) {
          await openApp(page, path);
          await expect(page.locator('main h1').first()).toBeVisible();
          await expect(page.locator('html')).toHaveAttribute('lang', 'ru');
          await saveScreenshot(page, testInfo, `ru${path.replace('/', '-')}`, theme);
          await expectNoHorizontalOverflow(page);
          expect(await clippedTexts(page), `clipped on ${path}`).toEqual([]);
        }
      });
    });
