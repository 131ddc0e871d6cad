// Whole-app flows over the screens as a whole: the main places, Quick Add and the palette at
// desktop and phone sizes, light and dark, saved as screenshots and checked for geometry; and the
// interface language, every visible text changing with it and no text key shown raw.
import { waitFor, type FlowDriver } from './driver';
import { expectEqual, pressUntil, type Flow } from './flowSteps';

const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
] as const;

/** The places shown, each with what is on screen once it has drawn. */
const PLACES = [
  ['today', '/today', 'main [data-item-id="sc-2"]'],
  ['inbox', '/inbox', 'main [data-item-id="sc-1"]'],
  ['project', '/project/sc-project', 'main [data-item-id="sc-4"]'],
  ['item', '/item/sc-3', 'main textarea'],
] as const;

/** A project and rows in the Inbox, Today and the project, with long titles. */
async function seedScreens(driver: FlowDriver): Promise<void> {
  await driver.run(`
    const iso = new Date().toISOString();
    await window.__cvnTest.seed({ projects: [{ id: 'sc-project', name: 'Move to the new flat before the end of the month', areaId: null, order: 'V1', workflow: 'list', createdAt: iso, updatedAt: iso }] });
    await seedItems([
      { id: 'sc-1', title: 'Call the plumber about the dripping kitchen tap', inbox: true },
      { id: 'sc-2', title: 'Pay the electricity and water bills', scheduledFor: dayKey(0), priority: 'high', tags: ['home'] },
      { id: 'sc-3', title: 'Read a chapter of the book club novel', scheduledFor: dayKey(0), evening: true },
      { id: 'sc-4', title: 'Pack the kitchen boxes with the plates wrapped in paper', projectId: 'sc-project' },
      { id: 'sc-5', title: 'Order the removal van', projectId: 'sc-project', deadline: dayKey(5) },
    ]);
    return null;`);
}

/**
 * What is wrong with the screen's geometry: the page wider than the window, the heading or an
 * open dialog outside it, texts cut off by their box without an ellipsis.
 */
const geometryFaults = (driver: FlowDriver) =>
  driver.run<string[]>(`
    const faults = [];
    const root = document.documentElement;
    if (root.scrollWidth > innerWidth) faults.push('the page is ' + root.scrollWidth + ' px wide in ' + innerWidth);
    const outside = (box) => box.left < -0.5 || box.top < -0.5 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5;
    const heading = document.querySelector('main h1, main textarea');
    if (!heading) faults.push('no heading');
    else if (outside(heading.getBoundingClientRect())) faults.push('the heading is outside the window');
    for (const dialog of document.querySelectorAll('[role="dialog"]'))
      if (outside(dialog.getBoundingClientRect())) faults.push('a dialog is outside the window: ' + dialog.textContent.trim().slice(0, 40));
    for (const element of document.querySelectorAll('body *')) {
      const ownText = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== '');
      if (!ownText || element.offsetParent === null) continue;
      // Texts kept for screen readers only sit in a box of a pixel or so.
      if (element.clientWidth <= 2 || element.clientHeight <= 2) continue;
      const style = getComputedStyle(element);
      if (style.overflowX === 'visible' || style.textOverflow === 'ellipsis') continue;
      if (element.scrollWidth > element.clientWidth + 1) faults.push('cut off: ' + element.textContent.trim().slice(0, 60));
    }
    return faults;`);

async function expectSound(driver: FlowDriver, where: string): Promise<void> {
  const faults = await geometryFaults(driver);
  if (faults.length > 0) throw new Error(`${where}: ${faults.join('; ')}`);
}

/** Waits until the open dialogs have finished their entrance. */
const settled = (driver: FlowDriver) =>
  driver.run(
    `await Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => null))); return null;`,
  );

const dialogWith = (driver: FlowDriver, selector: string) =>
  driver.run<boolean>(
    `const [selector] = args; const dialog = document.querySelector('[role="dialog"]'); return dialog !== null && dialog.contains(document.activeElement) && document.activeElement.matches(selector);`,
    selector,
  );

const blur = (driver: FlowDriver) => () => driver.run(`document.activeElement?.blur(); return null;`);

function screensFlow(theme: 'light' | 'dark'): Flow {
  return {
    name: `screens in ${theme} at 1280×800 and 390×844: Today, Inbox, a project, an item, Quick Add and the palette fit the window`,
    async run(driver) {
      await driver.open('/inbox');
      await seedScreens(driver);
      await driver.run(
        `const [theme] = args; localStorage.setItem('corvane.appearance.v1', JSON.stringify({ theme })); return null;`,
        theme,
      );
      await driver.restart();
      expectEqual(
        await driver.run<string | null>(`return document.documentElement.getAttribute('data-theme');`),
        theme,
        'the theme after a restart',
      );
      for (const size of SIZES) {
        const inner = await driver.resize(size.width, size.height);
        const tag = `${theme}-${size.width}`;
        for (const [name, path, drawn] of PLACES) {
          await driver.open(path);
          await waitFor(`${name} drawn`, () =>
            driver.run<boolean>(
              `const [drawn] = args; return document.querySelector(drawn) !== null;`,
              drawn,
            ),
          );
          await settled(driver);
          await expectSound(driver, `${name} at ${inner.width}×${inner.height}`);
          await driver.screenshot(`screens-${name}-${tag}`);
        }
        await driver.open('/inbox');
        await pressUntil(
          driver,
          'Control+Enter',
          'Quick Add',
          () => dialogWith(driver, 'textarea, input'),
          blur(driver),
        );
        await settled(driver);
        await expectSound(driver, `Quick Add at ${inner.width}×${inner.height}`);
        await driver.screenshot(`screens-quick-add-${tag}`);
        await driver.press('Escape');
        await waitFor('Quick Add closed', async () => !(await dialogWith(driver, '*')));

        await pressUntil(
          driver,
          'Control+k',
          'the palette',
          () => dialogWith(driver, '[role="combobox"]'),
          blur(driver),
        );
        await settled(driver);
        await expectSound(driver, `the palette at ${inner.width}×${inner.height}`);
        await driver.screenshot(`screens-palette-${tag}`);
        await driver.press('Escape');
        await waitFor('the palette closed', async () => !(await dialogWith(driver, '*')));
      }
    },
  };
}

/** The sidebar's rows, the settings' sections and the heading, as their texts, and every text key shown raw. */
interface Wording {
  lang: string;
  nav: Record<string, string>;
  heading: string;
  rawKeys: string[];
}

const wording = (driver: FlowDriver) =>
  driver.run<Wording>(`
    const KEY = /^[a-z][A-Za-z0-9]*(\\.[A-Za-z0-9_]+)+$/;
    const rawKeys = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      if (KEY.test(node.textContent.trim())) rawKeys.push(node.textContent.trim());
    for (const element of document.querySelectorAll('[aria-label], [title], [placeholder]'))
      for (const name of ['aria-label', 'title', 'placeholder'])
        if (KEY.test(element.getAttribute(name)?.trim() ?? '')) rawKeys.push(name + '=' + element.getAttribute(name));
    const nav = {};
    const text = (element) => element.textContent.replace(/\\d+/g, '').trim();
    for (const row of document.querySelectorAll('[data-nav-id]')) nav[row.dataset.navId] = text(row);
    document.querySelectorAll('main nav :is(a, button, h2)').forEach((entry, index) => { if (text(entry)) nav['settings-' + index] = text(entry); });
    return { lang: document.documentElement.lang, nav, heading: document.querySelector('main h1')?.textContent.trim() ?? '', rawKeys };`);

async function wordingIn(driver: FlowDriver, locale: 'en' | 'ru', path: string): Promise<Wording> {
  await driver.run(
    `const [locale] = args; localStorage.setItem('corvane.locale.v1', locale); return null;`,
    locale,
  );
  await driver.restart();
  await driver.open(path);
  const shown = await wording(driver);
  expectEqual(
    [shown.lang, shown.rawKeys],
    [locale, []],
    `the page in ${locale}: its language and raw text keys`,
  );
  if (Object.keys(shown.nav).length === 0)
    throw new Error(`no sidebar or section rows in ${locale} on ${path}`);
  return shown;
}

const languageFlow: Flow = {
  name: 'Russian and English: switching the language changes every sidebar row and heading, no text key shows raw',
  async run(driver) {
    await driver.open('/inbox');
    for (const path of ['/inbox', '/settings']) {
      const english = await wordingIn(driver, 'en', path);
      const russian = await wordingIn(driver, 'ru', path);
      expectEqual(Object.keys(russian.nav), Object.keys(english.nav), `the sidebar rows on ${path}`);
      const unchanged = Object.keys(english.nav).filter((id) => english.nav[id] === russian.nav[id]);
      if (english.heading === russian.heading) unchanged.push(`the heading "${english.heading}"`);
      expectEqual(unchanged, [], `texts left in English on ${path}`);
      await driver.screenshot(`language-ru${path.replace('/', '-')}`);
    }
  },
};

export const SCREEN_FLOWS: Flow[] = [screensFlow('light'), screensFlow('dark'), languageFlow];
