// The settings screen as a person uses it: the theme and the language chosen on its pages, a
// sidebar section hidden and brought back, the debug log saved without the secrets its entries
// carried, signing out from the account page and in again; its pages at desktop and phone sizes,
// light and dark, saved as screenshots and checked for geometry.
import { waitFor, type FlowDriver } from './driver';
import { captureTask, expectEqual, type Flow } from './flowSteps';
import { expectSound, RAW_KEY_SCAN, settled } from './screenFlows';
import { gateAfterSignOut, signIn } from './syncFlows';

const SIGN_IN_MS = 60_000;
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
] as const;
const SHOWN_PAGES = ['preferences', 'appearance', 'sections', 'about'] as const;

/** Clicks the button (or switch) whose accessible name or text is `name`. */
export const clickNamed = (driver: FlowDriver, name: string, role = 'button') =>
  driver.click(
    `const [name, role] = args;
     const candidates = [...document.querySelectorAll(role === 'switch' ? '[role="switch"]' : 'button, a')];
     return candidates.find((element) => (element.getAttribute('aria-label') ?? element.textContent.trim()) === name && element.getClientRects().length > 0);`,
    name,
    role,
  );

const theme = (driver: FlowDriver) =>
  driver.run<string | null>(`return document.documentElement.getAttribute('data-theme');`);

/** The settings page on screen: its route, its header or top bar title, and its rows drawn. */
export async function openPage(driver: FlowDriver, id: string): Promise<void> {
  await driver.open(`/settings/${id}`);
  await waitFor(`the ${id} page drawn`, () =>
    driver.run<boolean>(
      `const [id] = args; return document.querySelector('[data-scroll-root] .settings-page') !== null && (id === 'account' || document.querySelector('[data-scroll-root] [data-settings-row]') !== null);`,
      id,
    ),
  );
  await settled(driver);
}

/** Text keys shown raw anywhere on the page, in texts or in names, placeholders and titles. */
const rawKeys = (driver: FlowDriver) => driver.run<string[]>(`${RAW_KEY_SCAN} return rawKeys;`);

const pageTexts = (driver: FlowDriver) =>
  driver.run<string[]>(
    `return [...document.querySelectorAll('[data-scroll-root] .cvn-settings-row-label, [data-settings-nav-row]')].map((element) => element.textContent.trim()).filter(Boolean);`,
  );

const themeFlow: Flow = {
  name: 'settings: dark and paper chosen on the appearance page hold on three pages; the pages fit 1280×800 and 390×844 in light and dark',
  async run(driver) {
    await openPage(driver, 'appearance');
    for (const [label, id] of [
      ['Dark', 'dark'],
      ['Paper', 'paper'],
    ] as const) {
      await clickNamed(driver, label);
      await waitFor(`the ${id} theme`, async () => (await theme(driver)) === id);
      for (const page of ['appearance', 'sections', 'about']) {
        await openPage(driver, page);
        expectEqual(await theme(driver), id, `the theme on the ${page} page`);
        await expectSound(driver, `the ${page} page in ${id}`);
        await driver.screenshot(`settings-${page}-${id}-1280`);
      }
      await openPage(driver, 'appearance');
    }
    for (const [label, id] of [
      ['Light', 'light'],
      ['Dark', 'dark'],
    ] as const) {
      await driver.resize(1280, 800);
      await openPage(driver, 'appearance');
      await clickNamed(driver, label);
      await waitFor(`the ${id} theme`, async () => (await theme(driver)) === id);
      for (const size of SIZES) {
        const inner = await driver.resize(size.width, size.height);
        for (const page of SHOWN_PAGES) {
          await openPage(driver, page);
          await expectSound(driver, `the ${page} page at ${inner.width}×${inner.height} in ${id}`);
          await driver.screenshot(`settings-${page}-${id}-${size.width}`);
        }
        if (size.width < 768) {
          await driver.open('/settings');
          await waitFor('the page list alone', () =>
            driver.run<boolean>(
              `return [...document.querySelectorAll('[data-settings-nav-row]')].some((row) => row.getClientRects().length > 0) && document.querySelector('.settings-shell__scroll')?.getClientRects().length === 0;`,
            ),
          );
          await settled(driver);
          await expectSound(driver, `the page list at ${inner.width}×${inner.height} in ${id}`);
          await driver.screenshot(`settings-index-${id}-${size.width}`);
        }
      }
    }
    await driver.resize(1280, 800);
  },
};

const languageFlow: Flow = {
  name: 'settings: the language chosen on the preferences page changes every text of every settings page at once, with no key shown raw',
  async run(driver) {
    const pages = ['preferences', 'appearance', 'notifications', 'sections', 'account', 'about', 'debug'];
    const english: Record<string, string[]> = {};
    for (const page of pages) {
      await openPage(driver, page);
      english[page] = await pageTexts(driver);
      expectEqual(await rawKeys(driver), [], `raw keys on the ${page} page in English`);
    }
    await openPage(driver, 'preferences');
    const before = await pageTexts(driver);
    await clickNamed(driver, 'Русский');
    await waitFor('the page in Russian', async () => {
      const lang = await driver.run<string>(`return document.documentElement.lang;`);
      const now = await pageTexts(driver);
      return (
        lang === 'ru' && now.length === before.length && now.every((text, index) => text !== before[index])
      );
    });
    for (const page of pages) {
      await openPage(driver, page);
      expectEqual(await rawKeys(driver), [], `raw keys on the ${page} page in Russian`);
      const russian = await pageTexts(driver);
      const kept = russian.filter(
        (text) => english[page]!.includes(text) && !/^[\d\s]|^(English|Русский)$/.test(text),
      );
      expectEqual(kept, [], `English texts left on the ${page} page`);
      await driver.screenshot(`settings-${page}-ru`);
    }
    await openPage(driver, 'preferences');
    await clickNamed(driver, 'English');
    await waitFor(
      'the page in English again',
      async () => (await driver.run<string>(`return document.documentElement.lang;`)) === 'en',
    );
  },
};

const sectionsFlow: Flow = {
  name: 'settings: a sidebar section hidden on the sections page leaves the sidebar at desktop width and comes back',
  async run(driver) {
    await driver.resize(1280, 800);
    const sidebarRow = async (shown: boolean) => {
      await driver.open('/inbox');
      await waitFor(`Upcoming ${shown ? 'in' : 'gone from'} the sidebar`, () =>
        driver.run<boolean>(
          `const [shown] = args; return document.querySelector('[data-nav-id="inbox"]') !== null && (document.querySelector('[data-nav-id="upcoming"]') !== null) === shown;`,
          shown,
        ),
      );
    };
    await sidebarRow(true);
    await openPage(driver, 'sections');
    await clickNamed(driver, 'Upcoming', 'switch');
    await sidebarRow(false);
    await openPage(driver, 'sections');
    expectEqual(
      await driver.run<string | null>(
        `return document.querySelector('[role="switch"][aria-label="Upcoming"]')?.getAttribute('aria-checked') ?? null;`,
      ),
      'false',
      'the Upcoming switch after it was turned off',
    );
    await clickNamed(driver, 'Upcoming', 'switch');
    await sidebarRow(true);
  },
};

const debugFlow: Flow = {
  name: 'settings: the debug log downloaded from the debug page holds its entries and none of the secrets they carried',
  async run(driver) {
    await openPage(driver, 'debug');
    await clickNamed(driver, 'Debug log', 'switch');
    // An unhandled failure whose text carries credentials, as a failed request may.
    await driver.run(`
      Promise.reject(new Error('refresh failed for https://h.example/auth?token=SECRET-123 Authorization: Bearer BEARER-456'));
      window.__savedLogs = [];
      URL.createObjectURL = (blob) => { window.__savedLogs.push(blob); return 'blob:saved-log'; };
      URL.revokeObjectURL = () => undefined;
      HTMLAnchorElement.prototype.click = function () { window.__savedName = this.download; };
      return null;`);
    await waitFor('the failure in the log', () =>
      driver.run<boolean>(`return document.body.textContent.includes('unhandled promise error');`),
    );
    await clickNamed(driver, 'Download');
    const saved = await waitFor('the saved log', () =>
      driver.run<{ name: string; text: string } | null>(
        `return window.__savedLogs.length === 0 ? null : { name: window.__savedName, text: await window.__savedLogs[0].text() };`,
      ),
    );
    if (!/^corvane-debug-\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.txt$/.test(saved.name))
      throw new Error(`file name ${saved.name}`);
    for (const expected of ['INFO general: Debug logging enabled', 'ERROR general: unhandled promise error'])
      if (!saved.text.includes(expected))
        throw new Error(`the log lacks "${expected}": ${saved.text.slice(0, 300)}`);
    for (const secret of ['SECRET-123', 'BEARER-456'])
      if (saved.text.includes(secret)) throw new Error(`the log holds the secret ${secret}`);
    await driver.screenshot('settings-debug-log');
  },
};

const signOutFlow: Flow = {
  name: 'settings: signing out from the account page shows the gate; a code signs in again to the same data',
  signsIn: true,
  async run(driver, devices) {
    if (devices === null) throw new Error('this flow needs the local service');
    const { service } = devices;
    const email = `settings.sign.out.${Date.now()}@example.test`;
    await service.control('POST', '/__test/users', { email });
    await driver.open('/');
    const workspaceId = await signIn(driver, service, email);
    await driver.open('/inbox');
    const title = `Water the ferns ${Date.now()}`;
    const task = await captureTask(driver, title);

    await openPage(driver, 'account');
    await waitFor('the account identity', () =>
      driver.run<boolean>(
        `const [email] = args; return document.querySelector('[data-testid="account-identity"]')?.textContent.includes(email) ?? false;`,
        email,
      ),
    );
    await driver.screenshot('settings-account-signed-in');
    // The page may still move onto the account's data with a reload of its own: press once it holds the button.
    await waitFor('the sign-out pressed', async () => {
      try {
        await driver.click(`return document.querySelector('[data-testid="account-sign-out"]');`);
        return true;
      } catch {
        return false;
      }
    });
    await gateAfterSignOut(driver, workspaceId);

    expectEqual(await signIn(driver, service, email), workspaceId, 'the workspace after signing in again');
    await driver.open('/inbox');
    await waitFor(
      'the task on screen again',
      () =>
        driver.run<boolean>(
          `const [id] = args; return document.querySelector('main [data-item-id="' + id + '"]') !== null;`,
          task.id,
        ),
      SIGN_IN_MS,
    );
  },
};

export const SETTINGS_FLOWS: Flow[] = [themeFlow, languageFlow, sectionsFlow, debugFlow, signOutFlow];
