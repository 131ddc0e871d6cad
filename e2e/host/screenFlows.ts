// Whole-app flows over the screens as a whole: the main places, Quick Add and the palette at
// desktop and phone sizes, light and dark, saved as screenshots and checked for geometry; and the
// interface language, every visible text changing with it and no text key shown raw.
import { waitFor, type FlowDriver } from './driver';
import { expectEqual, pressUntil, type Flow } from './flowSteps';

export const SIZES = [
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
export const geometryFaults = (driver: FlowDriver) =>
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

export async function expectSound(driver: FlowDriver, where: string): Promise<void> {
  const faults = await geometryFaults(driver);
  if (faults.length > 0) throw new Error(`${where}: ${faults.join('; ')}`);
}

/**
 * Waits until the entrances on screen have finished: every animation with an end (a spinner or a
 * caret that runs for ever has none), for three seconds at most.
 */
export const settled = (driver: FlowDriver) =>
  driver.run(`
    const finite = document.getAnimations().filter((animation) => Number.isFinite(animation.effect?.getComputedTiming().endTime ?? Infinity));
    await Promise.race([
      Promise.all(finite.map((animation) => animation.finished.catch(() => null))),
      new Promise((resolve) => setTimeout(resolve, 3000)),
    ]);
    return null;`);

const dialogWith = (driver: FlowDriver, selector: string) =>
  driver.run<boolean>(
    `const [selector] = args; const dialog = document.querySelector('[role="dialog"]'); return dialog !== null && dialog.contains(document.activeElement) && document.activeElement.matches(selector);`,
    selector,
  );

const blur = (driver: FlowDriver) => () => driver.run(`document.activeElement?.blur(); return null;`);

type Size = (typeof SIZES)[number];

function screensFlow(theme: 'light' | 'dark', size: Size): Flow {
  return {
    name: `screens in ${theme} at ${size.width}×${size.height}: Today, Inbox, a project, an item, Quick Add and the palette fit the window`,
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
      const inner = await driver.resize(size.width, size.height);
      const tag = `${theme}-${size.width}`;
      for (const [name, path, drawn] of PLACES) {
        await driver.open(path);
        await waitFor(`${name} drawn`, () =>
          driver.run<boolean>(`const [drawn] = args; return document.querySelector(drawn) !== null;`, drawn),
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
      await expectFocusRings(driver, `the Inbox at ${inner.width}×${inner.height}`);
      await driver.screenshot(`screens-focus-${tag}`);
    },
  };
}

/**
 * The element that holds the focus, described, once it is another than the last one checked; null
 * while the page itself or the last one checked holds it.
 */
const newlyFocused = (driver: FlowDriver) =>
  driver.run<string | null>(`
    const element = document.activeElement;
    if (!element || element === document.body || element === window.__ringChecked) return null;
    const name = element.getAttribute('aria-label') ?? element.textContent.trim().slice(0, 30);
    return element.tagName.toLowerCase() + ' "' + name + '"';`);

/**
 * What is wrong with the focused element's ring: the page without the keyboard focus, no ring
 * drawn, or one drawn outside the window.
 */
const focusRingFaults = (driver: FlowDriver) =>
  driver.run<string[]>(`
    const element = document.activeElement;
    window.__ringChecked = element;
    const style = getComputedStyle(element);
    const outlined = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    const shadowed = style.boxShadow !== 'none' && style.boxShadow !== '';
    const faults = [];
    // A page without the keyboard focus matches neither :focus nor :focus-visible.
    if (!document.hasFocus()) faults.push('the page does not have the keyboard focus');
    if (!outlined && !shadowed) faults.push('no focus ring');
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.height === 0 || box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight)
      faults.push('outside the window: ' + [box.left, box.top, box.right, box.bottom].map(Math.round).join(','));
    return faults;`);

/** Tabs through the first controls of the screen: each focused one shows its ring inside the window. */
async function expectFocusRings(driver: FlowDriver, where: string): Promise<void> {
  await driver.run(`document.activeElement?.blur(); window.__ringChecked = null; return null;`);
  for (let step = 1; step <= 4; step += 1) {
    await driver.press('Tab');
    const focused = await waitFor(`the focus moved by Tab ${step}`, () => newlyFocused(driver));
    await settled(driver);
    const faults = await focusRingFaults(driver);
    if (faults.length > 0) throw new Error(`${where}, Tab ${step} on ${focused}: ${faults.join('; ')}`);
  }
}

/** The sidebar's rows, the settings' sections and the heading, as their texts, and every text key shown raw. */
interface Wording {
  lang: string;
  nav: Record<string, string>;
  heading: string;
  rawKeys: string[];
}

/** Page script lines that gather into `rawKeys` every text key shown raw, in texts and in names. */
export const RAW_KEY_SCAN = `
    const KEY = /^[a-z][A-Za-z0-9]*(\\.[A-Za-z0-9_]+)+$/;
    const rawKeys = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode())
      if (KEY.test(node.textContent.trim())) rawKeys.push(node.textContent.trim());
    for (const element of document.querySelectorAll('[aria-label], [title], [placeholder]'))
      for (const name of ['aria-label', 'title', 'placeholder'])
        if (KEY.test(element.getAttribute(name)?.trim() ?? '')) rawKeys.push(name + '=' + element.getAttribute(name));`;

const wording = (driver: FlowDriver) =>
  driver.run<Wording>(`${RAW_KEY_SCAN}
    const nav = {};
    const text = (element) => element.textContent.replace(/\\d+/g, '').trim();
    for (const row of document.querySelectorAll('[data-nav-id]')) nav[row.dataset.navId] = text(row);
    document.querySelectorAll('main nav :is(a, button, h2)').forEach((entry, index) => { if (text(entry)) nav['settings-' + index] = text(entry); });
    return { lang: document.documentElement.lang, nav, heading: document.querySelector('main h1')?.textContent.trim() ?? '', rawKeys };`);

const LOCALE_KEY = 'corvane.locale.v1';

/**
 * Switches the interface language the way a switch made in another window of the app reaches
 * this one: the stored choice changes and the page hears of it through a storage event.
 */
async function switchLanguage(driver: FlowDriver, locale: 'en' | 'ru'): Promise<void> {
  await driver.run(
    `const [key, locale] = args;
     const oldValue = localStorage.getItem(key);
     localStorage.setItem(key, locale);
     dispatchEvent(new StorageEvent('storage', { key, oldValue, newValue: locale, storageArea: localStorage }));
     return null;`,
    LOCALE_KEY,
    locale,
  );
}

/** The wording once the page is in `locale` with no raw key and none of `before`'s texts left. */
async function wordingAfterSwitch(driver: FlowDriver, locale: 'en' | 'ru', before: Wording, where: string) {
  let last: Wording | null = null;
  const left = (shown: Wording) => [
    ...Object.keys(before.nav).filter((id) => shown.nav[id] === before.nav[id]),
    ...(shown.heading === before.heading ? [`the heading "${shown.heading}"`] : []),
  ];
  try {
    return await waitFor(`the page in ${locale}`, async () => {
      last = await wording(driver);
      return last.lang === locale && last.rawKeys.length === 0 && left(last).length === 0 ? last : null;
    });
  } catch {
    const shown = last ?? (await wording(driver));
    throw new Error(
      `${where} in ${locale}: lang ${shown.lang}, raw keys ${JSON.stringify(shown.rawKeys)}, unchanged ${JSON.stringify(left(shown))}`,
    );
  }
}

const languageFlow: Flow = {
  name: 'Russian and English: switching the language changes every sidebar row and heading, no text key shows raw; the choice holds on the next start',
  async run(driver) {
    for (const path of ['/inbox', '/settings']) {
      await driver.open(path);
      const english = await wording(driver);
      expectEqual(
        [english.lang, english.rawKeys],
        ['en', []],
        `${path} in English: its language and raw keys`,
      );
      if (Object.keys(english.nav).length === 0) throw new Error(`no sidebar or section rows on ${path}`);
      await switchLanguage(driver, 'ru');
      const russian = await wordingAfterSwitch(driver, 'ru', english, path);
      expectEqual(Object.keys(russian.nav), Object.keys(english.nav), `the rows on ${path}`);
      await driver.screenshot(`language-ru${path.replace('/', '-')}`);
      await switchLanguage(driver, 'en');
      await wordingAfterSwitch(driver, 'en', russian, path);
    }
    await switchLanguage(driver, 'ru');
    await driver.restart();
    await driver.open('/inbox');
    const restarted = await wording(driver);
    expectEqual([restarted.lang, restarted.rawKeys], ['ru', []], 'after a restart: Russian, no raw keys');
  },
};

export const SCREEN_FLOWS: Flow[] = [
  ...(['light', 'dark'] as const).flatMap((theme) => SIZES.map((size) => screensFlow(theme, size))),
  languageFlow,
];
