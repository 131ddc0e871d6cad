// Controls found as a person finds them: by their role and the name they are read out by, inside
// other controls found the same way (a dialog, a sidebar row). Each step waits for the control to
// be shown, then acts on it with the driver's own click or keys.
import { waitFor, type FlowDriver } from './driver';

/** A control by role and accessible name: the whole name, or a part of it when `partial`. */
export interface Control {
  role:
    | 'button'
    | 'menuitem'
    | 'textbox'
    | 'link'
    | 'heading'
    | 'dialog'
    | 'combobox'
    | 'navigation'
    | 'main'
    | 'group'
    | 'list'
    | 'listitem'
    | 'region';
  name?: string;
  partial?: boolean;
  /** A name the control's own box also holds: the row's title beside its buttons. */
  beside?: string;
  /** Which of the controls that fit, in the page's order: the first when left out. */
  nth?: number;
}

const FIND_CONTROL = `
  const [wanted, within] = args;
  const SELECTORS = {
    button: 'button, [role="button"]',
    menuitem: '[role="menuitem"], [role="menuitemradio"], [role="menuitemcheckbox"]',
    textbox: 'input:not([type]), input[type="text"], input[type="email"], input[type="search"], textarea, [role="textbox"]',
    link: 'a[href], [role="link"]',
    heading: 'h1, h2, h3, h4, h5, h6, [role="heading"]',
    dialog: '[role="dialog"], [role="alertdialog"], dialog[open]',
    combobox: 'select, [role="combobox"]',
    navigation: 'nav, [role="navigation"]',
    main: 'main, [role="main"]',
    group: '[role="group"], fieldset',
    list: 'ul, ol, [role="list"]',
    listitem: 'li, [role="listitem"]',
    region: 'section[aria-label], section[aria-labelledby], [role="region"]',
  };
  const squeeze = (text) => (text ?? '').replace(/\\s+/g, ' ').trim();
  const nameOf = (node) => {
    const label = node.getAttribute('aria-label');
    if (label) return squeeze(label);
    const by = node.getAttribute('aria-labelledby');
    if (by) return squeeze(by.split(/\\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' '));
    // A label's own words, without those of the controls it wraps (a list's options).
    const labelText = (label) => {
      const words = label.cloneNode(true);
      for (const inner of words.querySelectorAll('select, input, textarea')) inner.remove();
      return words.textContent;
    };
    if (node.labels && node.labels.length > 0) return squeeze([...node.labels].map(labelText).join(' '));
    if (node.matches('input, textarea')) return squeeze(node.getAttribute('placeholder'));
    return squeeze(node.textContent);
  };
  const shown = (node) => node.getClientRects().length > 0 && getComputedStyle(node).visibility !== 'hidden';
  const fits = (node, control) => {
    if (!shown(node)) return false;
    if (control.beside !== undefined) {
      const box = node.parentElement;
      const named = box ? [...box.querySelectorAll('*')].some((other) => other !== node && nameOf(other) === control.beside) : false;
      if (!named) return false;
    }
    if (control.name === undefined) return true;
    const name = nameOf(node);
    return control.partial ? name.includes(control.name) : name === control.name;
  };
  const find = (roots, control) =>
    roots.flatMap((root) => [...root.querySelectorAll(SELECTORS[control.role])].filter((node) => fits(node, control)));
  const scopes = within.reduce((roots, control) => find(roots, control), [document]);
  const control = find(scopes, wanted)[wanted.nth ?? 0] ?? null;
`;

const describe = (wanted: Control, within: readonly Control[]) =>
  [wanted, ...[...within].reverse()].map((control) => `${control.role} "${control.name ?? ''}"`).join(' in ');

/** Waits until the control is shown. */
export async function waitForControl(
  driver: FlowDriver,
  wanted: Control,
  within: readonly Control[] = [],
  timeoutMs = 45_000,
): Promise<void> {
  await waitFor(
    describe(wanted, within),
    () => driver.run<boolean>(`${FIND_CONTROL} return control !== null;`, wanted, within),
    timeoutMs,
  );
}

/** Whether the control is shown now. */
export const controlShown = (driver: FlowDriver, wanted: Control, within: readonly Control[] = []) =>
  driver.run<boolean>(`${FIND_CONTROL} return control !== null;`, wanted, within);

/** Whether the control is shown now and takes no input (a button or field that is disabled). */
export const controlDisabled = (driver: FlowDriver, wanted: Control, within: readonly Control[] = []) =>
  driver.run<boolean>(
    `${FIND_CONTROL} return control !== null && (control.disabled || control.ariaDisabled === 'true');`,
    wanted,
    within,
  );

/** The texts of every such control shown now, blanks squeezed. */
export const controlTexts = (driver: FlowDriver, wanted: Control, within: readonly Control[] = []) =>
  driver.run<string[]>(
    `${FIND_CONTROL} return find(scopes, wanted).map((node) => squeeze(node.textContent));`,
    wanted,
    within,
  );

/**
 * Waits for the control, then clicks it. A screen drawn anew between the two (after a resize, a
 * sync) can take the control away for a moment: then it waits for it again, as a person would.
 */
export async function clickControl(
  driver: FlowDriver,
  wanted: Control,
  within: readonly Control[] = [],
  timeoutMs = 45_000,
): Promise<void> {
  for (let attempt = 1; ; attempt += 1) {
    await waitForControl(driver, wanted, within, timeoutMs);
    try {
      await driver.click(`${FIND_CONTROL} return control;`, wanted, within);
      return;
    } catch (error) {
      if (attempt === 3 || !/element to click|not attached/.test(String(error))) throw error;
    }
  }
}

/** Clicks into the text field and types `text` key by key, as a person fills it in. */
export async function typeInto(
  driver: FlowDriver,
  wanted: Control,
  text: string,
  within: readonly Control[] = [],
): Promise<void> {
  await clickControl(driver, { ...wanted, role: 'textbox' }, within);
  await waitFor(`${describe(wanted, within)} focused`, () =>
    driver.run<boolean>(
      `${FIND_CONTROL} return control !== null && control === document.activeElement;`,
      wanted,
      within,
    ),
  );
  await driver.type(text);
}

/** The value the text field holds, once `accept` takes it. */
export async function fieldValue(
  driver: FlowDriver,
  wanted: Control,
  accept: (value: string) => boolean,
  within: readonly Control[] = [],
  timeoutMs = 45_000,
): Promise<string> {
  return waitFor(
    `the value of ${describe(wanted, within)}`,
    async () => {
      const value = await driver.run<string | null>(
        `${FIND_CONTROL} return control === null ? null : control.value ?? null;`,
        { ...wanted, role: 'textbox' },
        within,
      );
      return value !== null && accept(value) ? value : null;
    },
    timeoutMs,
  );
}
