// The Todoist import on the data page: a CSV export picked through the file chooser becomes a project
// with its headings, tasks, tags and dates, outside the undo history; a token reads the account from
// Todoist's sync API (answered here by a route, never the network); screenshots in light and dark at
// 1280 and 390 px.
import type { Page } from '@playwright/test';
import {
  PHONE,
  expect,
  expectInViewport,
  expectNoHorizontalOverflow,
  expectNoOverlap,
  openApp,
  saveScreenshot,
  test,
} from '../support/fixtures';

const THEMES = ['light', 'dark'] as const;

test.describe.configure({ timeout: 90_000 });

const HEADER = 'TYPE,CONTENT,DESCRIPTION,PRIORITY,INDENT,AUTHOR,RESPONSIBLE,DATE,DATE_LANG,TIMEZONE';
const GARDEN_CSV = [
  HEADER,
  'task,Buy seeds @shopping,Tomatoes and basil,1,1,,,tomorrow,en,',
  'note,The big packs,,,,,,,,',
  'section,Грядки,,,,,,,,',
  'task,Вскопать грядки @дача,,2,1,,,завтра,ru,',
  'task,Полить рассаду,,4,2,,,каждый день,ru,Europe/Berlin',
].join('\r\n');

async function setTheme(page: Page, theme: 'light' | 'dark') {
  await page.evaluate(
    (value) => localStorage.setItem('corvane.appearance.v1', JSON.stringify({ theme: value })),
    theme,
  );
}

async function openDataPage(page: Page, theme: 'light' | 'dark') {
  await openApp(page, '/');
  await setTheme(page, theme);
  await openApp(page, '/settings/data');
  await expect(page.getByRole('heading', { name: 'Import from Todoist' })).toBeVisible();
}

const main = (page: Page) => page.locator('main[data-scroll-root]');
const tokenField = (page: Page) => page.getByRole('textbox', { name: 'Todoist API token' });
const chooseRow = (page: Page) => page.getByRole('button', { name: /Choose files/ });

async function checkSectionGeometry(page: Page) {
  await expectInViewport(page, tokenField(page));
  await expectInViewport(page, page.getByRole('button', { name: 'Load' }));
  await expectNoOverlap({
    field: tokenField(page),
    load: page.getByRole('button', { name: 'Load' }),
    status: page.getByRole('status').filter({ hasText: 'The token is used once' }),
  });
  await expectNoHorizontalOverflow(page);
}

for (const theme of THEMES) {
  test(`a CSV export picked on the data page becomes a project with headings, tags and dates, ${theme}`, async ({
    page,
  }, testInfo) => {
    await openDataPage(page, theme);
    await checkSectionGeometry(page);
    await saveScreenshot(page, testInfo, 'data-page', theme);

    const chooser = page.waitForEvent('filechooser');
    await chooseRow(page).click();
    await (
      await chooser
    ).setFiles({
      name: 'Garden [2203].csv',
      mimeType: 'text/csv',
      buffer: Buffer.from(GARDEN_CSV),
    });

    const dialog = page.getByRole('alertdialog', {
      name: 'Import from Todoist?',
    });
    await expect(dialog).toContainText('This creates 1 projects, 1 headings and 3 tasks.');
    await saveScreenshot(page, testInfo, 'confirm', theme);
    await dialog.getByRole('button', { name: 'Import' }).click();
    await expect(chooseRow(page)).toContainText('Done: 3 tasks, 1 projects, 1 headings.');
    await saveScreenshot(page, testInfo, 'done', theme);

    // Nothing of the import is on the undo stack.
    await page.keyboard.press('Control+z');
    await page.getByRole('button', { name: 'Back to Quoma' }).click();
    await page
      .getByRole('link', { name: 'Garden' })
      .or(page.getByRole('button', { name: 'Garden' }))
      .first()
      .click();
    await expect(main(page).getByRole('heading', { name: 'Garden', level: 1 })).toBeVisible();
    await expect(main(page).getByTestId('heading-title').getByText('Грядки', { exact: true })).toBeVisible();
    const seeds = main(page).getByRole('listitem').filter({ hasText: 'Buy seeds' });
    await expect(seeds).toContainText('shopping');
    await expect(seeds).toContainText('Tomorrow');
    await expect(main(page).getByRole('listitem').filter({ hasText: 'Вскопать грядки' })).toContainText(
      'дача',
    );
    await saveScreenshot(page, testInfo, 'project', theme);
  });
}

test.describe('on a phone', () => {
  test.use(PHONE);

  for (const theme of THEMES) {
    test(`a token reads the account from Todoist and imports it, ${theme}`, async ({ page }, testInfo) => {
      const requests: {
        authorization?: string;
        cookie?: string;
        body: string;
      }[] = [];
      await page.route('https://api.todoist.com/**', async (route) => {
        const request = route.request();
        if (request.method() === 'OPTIONS') {
          await route.fulfill({
            status: 204,
            headers: {
              'access-control-allow-origin': '*',
              'access-control-allow-headers': 'authorization, content-type',
              'access-control-allow-methods': 'POST',
            },
          });
          return;
        }
        const headers = await request.allHeaders();
        requests.push({
          authorization: headers.authorization,
          cookie: headers.cookie,
          body: request.postData() ?? '',
        });
        await route.fulfill({
          status: 200,
          headers: {
            'content-type': 'application/json',
            'access-control-allow-origin': '*',
          },
          body: JSON.stringify({
            projects: [
              { id: 'in', name: 'Inbox', inbox_project: true, child_order: 0 },
              { id: 'p', name: 'Reading', child_order: 1 },
            ],
            sections: [{ id: 's', project_id: 'p', name: 'Books', section_order: 1 }],
            items: [
              {
                id: 'a',
                project_id: 'in',
                content: 'Call the bank',
                priority: 4,
                child_order: 0,
              },
              {
                id: 'b',
                project_id: 'p',
                section_id: 's',
                content: 'Dune',
                labels: ['sci-fi'],
                child_order: 0,
              },
            ],
          }),
        });
      });
      await openDataPage(page, theme);
      await checkSectionGeometry(page);
      await saveScreenshot(page, testInfo, 'data-page', theme);

      await tokenField(page).fill('0123456789abcdef');
      await tokenField(page).press('Enter');
      const dialog = page.getByRole('alertdialog', {
        name: 'Import from Todoist?',
      });
      await expect(dialog).toContainText('This creates 1 projects, 1 headings and 2 tasks.');
      await expectInViewport(page, dialog);
      await saveScreenshot(page, testInfo, 'confirm', theme);
      await dialog.getByRole('button', { name: 'Import' }).click();
      await expect(page.getByRole('status').filter({ hasText: 'Done' })).toHaveText(
        'Done: 2 tasks, 1 projects, 1 headings.',
      );
      await expect(tokenField(page)).toHaveValue('');
      expect(requests).toHaveLength(1);
      expect(requests[0]).toMatchObject({
        authorization: 'Bearer 0123456789abcdef',
        cookie: undefined,
      });
      expect(new URLSearchParams(requests[0]!.body).get('sync_token')).toBe('*');
      await expectNoHorizontalOverflow(page);
      await saveScreenshot(page, testInfo, 'done', theme);
    });
  }
});
