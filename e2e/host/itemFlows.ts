// Whole-app flows on the item page: notes written in the rich-text editor with a date, a repeat, a
// tag and a reminder, all kept across a restart, with the earlier notes in the text history; and a
// picture attached through the file chooser, shown as a thumbnail and opened in the viewer.
import { join } from 'node:path';
import { waitFor, type FlowDriver } from './driver';
import { canonicalJson, expectEqual, storedItem, type Flow } from './flowSteps';

const EARLIER_NOTES = 'First draft of the notes';

/** A task in the Inbox whose notes hold one paragraph: the version the text history keeps. */
async function seedTask(driver: FlowDriver, id: string, title: string, notes?: string): Promise<void> {
  await driver.run(
    `const [id, title, notes] = args;
    const body = notes === null ? undefined : { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: notes }] }] };
    await seedItems([{ id, title, inbox: true, ...(body ? { body } : {}) }]);
    return null;`,
    id,
    title,
    notes ?? null,
  );
}

const editorSelector = '.cvn-item-page__body [contenteditable="true"]';

/** The property cell of the item page whose label or shown name begins with `name`. */
const field = `const [name] = args; return [...document.querySelectorAll('main .cvn-item-field')].find((cell) => (cell.getAttribute('aria-label') ?? cell.textContent.trim()).startsWith(name)) ?? null;`;

/** The labels of the item page's property cells that have a value ("When: Tomorrow"). */
const fieldLabels = (driver: FlowDriver) =>
  driver.run<string[]>(
    `return [...document.querySelectorAll('main .cvn-item-field[aria-label]')].map((cell) => cell.getAttribute('aria-label'));`,
  );

/** The button or menu entry of an open popover or menu whose own text is `text`. */
const floatingChoice = `const [text] = args; return [...document.querySelectorAll('[role="dialog"] button, [role="menu"] [role="menuitem"], [data-reka-popper-content-wrapper] button')].find((entry) => entry.textContent.trim() === text) ?? null;`;

/** Clicks what the page script `body` answers once it is on screen: popovers and menus open a moment after their click. */
async function clickShown(driver: FlowDriver, body: string, ...args: unknown[]): Promise<void> {
  await waitFor(
    `the element to click (${body.slice(0, 80)})`,
    () =>
      driver.run<boolean>(
        `const element = await (async () => { ${body} })(); return element !== null && element !== undefined;`,
        ...args,
      ),
    30_000,
  );
  await driver.click(body, ...args);
}

const noPopover = (driver: FlowDriver) =>
  driver.run<boolean>(`return document.querySelector('[data-reka-popper-content-wrapper]') === null;`);

/** Puts the caret at the end of the notes, as a click below their last line does. */
async function caretAtNotesEnd(driver: FlowDriver): Promise<void> {
  await clickShown(
    driver,
    `const [selector] = args; return document.querySelector(selector);`,
    editorSelector,
  );
  await driver.run(
    `const [selector] = args;
    const editor = document.querySelector(selector);
    editor.focus();
    const selection = getSelection();
    selection.selectAllChildren(editor);
    selection.collapseToEnd();
    return null;`,
    editorSelector,
  );
  await waitFor('the caret in the notes', () =>
    driver.run<boolean>(
      `const [selector] = args; return document.activeElement === document.querySelector(selector);`,
      editorSelector,
    ),
  );
}

/** The nodes of the notes the flow checks, read from a stored body or from the editor on screen. */
interface NotesShape {
  heading: string | null;
  tasks: string[];
  link: string | null;
  code: string | null;
}

const storedNotesShape = (driver: FlowDriver, id: string) =>
  driver.run<NotesShape>(
    `const [id] = args;
    const item = (await storedRows('items')).find((row) => row.id === id);
    const nodes = [];
    const walk = (node) => { nodes.push(node); (node.content ?? []).forEach(walk); };
    if (item?.body) walk(item.body);
    const text = (node) => { const parts = []; const collect = (n) => { if (n.text) parts.push(n.text); (n.content ?? []).forEach(collect); }; collect(node); return parts.join(''); };
    const heading = nodes.find((node) => node.type === 'heading');
    const linked = nodes.find((node) => (node.marks ?? []).some((mark) => mark.type === 'link'));
    const code = nodes.find((node) => node.type === 'codeBlock');
    return {
      heading: heading ? text(heading) : null,
      tasks: nodes.filter((node) => node.type === 'taskItem').map(text),
      link: linked ? linked.marks.find((mark) => mark.type === 'link').attrs.href : null,
      code: code ? text(code) : null,
    };`,
    id,
  );

const shownNotesShape = (driver: FlowDriver) =>
  driver.run<NotesShape>(
    `const [selector] = args;
    const editor = document.querySelector(selector);
    if (!editor) return { heading: null, tasks: [], link: null, code: null };
    return {
      heading: editor.querySelector('h1, h2, h3')?.textContent.trim() ?? null,
      tasks: [...editor.querySelectorAll('ul[data-type="taskList"] > li')].map((task) => task.querySelector(':scope > div')?.textContent.trim() ?? ''),
      link: editor.querySelector('a[href]')?.getAttribute('href') ?? null,
      code: editor.querySelector('pre code')?.textContent ?? null,
    };`,
    editorSelector,
  );

/** Waits until `read` answers `expected`; on timing out, tells what it answered last. */
async function waitForEqual<T>(what: string, read: () => Promise<T>, expected: T): Promise<void> {
  let last: T | undefined;
  try {
    await waitFor(what, async () => {
      last = await read();
      return canonicalJson(last) === canonicalJson(expected);
    });
  } catch (error) {
    throw new Error(`${String(error)}; expected ${JSON.stringify(expected)}, last ${JSON.stringify(last)}`);
  }
}

const NOTES: NotesShape = {
  heading: 'Shopping',
  tasks: ['Buy flour'],
  link: 'https://example.org/bread',
  code: 'knead(dough)',
};

interface StoredReminder {
  itemId: string;
  at: string;
  deletedAt?: string | null;
}

const remindersOf = async (driver: FlowDriver, id: string) =>
  (await driver.run<StoredReminder[]>(`return await storedRows('reminders');`)).filter(
    (reminder) => reminder.itemId === id && !reminder.deletedAt,
  );

const notesFlow: Flow = {
  name: 'item page: notes with a heading, a task list, a link and code; a date, a repeat, a tag and a reminder; all kept after a restart, the earlier notes in the text history',
  async run(driver) {
    await driver.open('/inbox');
    await seedTask(driver, 'ip-1', 'Bake bread for the weekend', EARLIER_NOTES);
    await driver.open('/item/ip-1');
    await waitFor('the earlier notes in the editor', () =>
      driver.run<boolean>(
        `const [selector, notes] = args; return document.querySelector(selector)?.textContent.trim() === notes;`,
        editorSelector,
        EARLIER_NOTES,
      ),
    );

    // Markdown-like typing: "# " makes a heading, "[ ] " a task, a typed address a link and
    // "``` " a code block; Enter on an empty task leaves the list.
    await caretAtNotesEnd(driver);
    await driver.press('Enter');
    await driver.type('# Shopping');
    await driver.press('Enter');
    await driver.type('[ ] Buy flour');
    await driver.press('Enter');
    await driver.press('Enter');
    await driver.type('Recipe at https://example.org/bread ');
    await driver.press('Enter');
    await driver.type('``` ');
    await driver.type('knead(dough)');
    await waitForEqual('the notes on screen', () => shownNotesShape(driver), NOTES);
    await waitForEqual('the notes stored', () => storedNotesShape(driver, 'ip-1'), NOTES);

    await clickShown(driver, field, 'When');
    await clickShown(driver, floatingChoice, 'Tomorrow');
    await waitFor('the day chosen', async () => (await fieldLabels(driver)).includes('When: Tomorrow'));

    await clickShown(driver, field, 'Repeat');
    await clickShown(driver, floatingChoice, 'Weekly');
    await waitFor('the repeat chosen', async () => (await fieldLabels(driver)).includes('Repeat: Weekly'));

    await clickShown(driver, field, 'Tags');
    await clickShown(
      driver,
      `return document.querySelector('[role="dialog"] input[aria-label="Add a tag"]');`,
    );
    await driver.type('baking');
    await driver.press('Enter');
    await driver.press('Escape');
    await waitFor('the tag added', async () => (await fieldLabels(driver)).includes('Tags: #baking'));
    await waitFor('the tag editor closed', () => noPopover(driver));

    await clickShown(driver, field, 'Reminder');
    const time = await waitFor('the reminder time', () =>
      driver.run<string | null>(`return document.querySelector('.datetime-popover__input')?.value ?? null;`),
    );
    await clickShown(driver, floatingChoice, 'Add reminder');
    const [reminder] = await waitFor('the stored reminder', async () => {
      const found = await remindersOf(driver, 'ip-1');
      return found.length === 1 ? found : null;
    });
    expectEqual(
      await driver.run<string>(
        `const [at] = args; const date = new Date(at); return String(date.getHours()).padStart(2, '0') + ':' + String(date.getMinutes()).padStart(2, '0');`,
        reminder!.at,
      ),
      time,
      'the stored reminder at the chosen time',
    );
    await waitFor('the reminder popover closed', () => noPopover(driver));

    const stored = await waitFor('the fields stored', async () => {
      const item = await storedItem(driver, 'ip-1');
      return item?.recurrence && item.tags?.length ? item : null;
    });
    expectEqual(
      [stored.scheduledFor, stored.recurrence?.freq, stored.tags],
      [await driver.run<string>(`return dayKey(1);`), 'weekly', ['baking']],
      'the stored day, repeat and tag',
    );
    await driver.screenshot('item-notes-and-fields');

    await driver.restart();
    await driver.open('/item/ip-1');
    await waitForEqual('the notes after a restart', () => shownNotesShape(driver), NOTES);
    const labels = await waitFor('the fields after a restart', async () => {
      const shown = await fieldLabels(driver);
      return shown.some((label) => label.startsWith('Reminder: ')) ? shown : null;
    });
    for (const label of ['When: Tomorrow', 'Repeat: Weekly', 'Tags: #baking'])
      if (!labels.includes(label))
        throw new Error(`after a restart, no "${label}" in ${JSON.stringify(labels)}`);
    expectEqual((await remindersOf(driver, 'ip-1')).length, 1, 'the reminders after a restart');

    await clickShown(driver, `return document.querySelector('main button[aria-label="Menu"]');`);
    await clickShown(driver, floatingChoice, 'Text history');
    const entries = await waitFor('the text history', async () => {
      const shown = await driver.run<string[]>(
        `return [...document.querySelectorAll('[role="dialog"] .revision-list__excerpt')].map((entry) => entry.textContent.trim());`,
      );
      return shown.length > 0 ? shown : null;
    });
    expectEqual(entries, [EARLIER_NOTES], 'the versions in the text history');
    await clickShown(driver, `return document.querySelector('[role="dialog"] .revision-list__entry');`);
    await waitFor('the earlier version shown', () =>
      driver.run<boolean>(
        `const [notes] = args; return document.querySelector('[role="dialog"] .text-history__version')?.textContent.trim() === notes;`,
        EARLIER_NOTES,
      ),
    );
    await driver.screenshot('item-text-history');
  },
};

const PICTURE = join(__dirname, 'fixtures', 'seedlings.png');

interface StoredAttachment {
  itemId: string | null;
  filename: string;
  mime: string;
  size: number;
  width?: number;
  height?: number;
  deletedAt?: string | null;
}

const attachmentFlow: Flow = {
  name: 'attachment: a picture picked in the file chooser shows its thumbnail and opens in the viewer',
  async run(driver) {
    await driver.open('/inbox');
    await seedTask(driver, 'at-1', 'Label the seedlings');
    await driver.open('/item/at-1');
    await driver.chooseFiles(
      [PICTURE],
      `return document.querySelector('main .attachments input[type="file"]');`,
    );

    const [attachment] = await waitFor('the stored attachment', async () => {
      const found = (await driver.run<StoredAttachment[]>(`return await storedRows('attachments');`)).filter(
        (row) => row.itemId === 'at-1' && !row.deletedAt,
      );
      return found.length === 1 ? found : null;
    });
    expectEqual(
      [attachment!.filename, attachment!.mime, attachment!.size],
      ['seedlings.png', 'image/png', 18861],
      'the stored attachment',
    );
    const thumbnail = await waitFor('its thumbnail', () =>
      driver.run<{ width: number; height: number } | null>(
        `const image = document.querySelector('main .attachments__thumb img');
        return image && image.complete && image.naturalWidth > 0 ? { width: image.naturalWidth, height: image.naturalHeight } : null;`,
      ),
    );
    // The thumbnail keeps the picture's sides in proportion.
    expectEqual(Math.round((thumbnail.width / thumbnail.height) * 3), 4, 'the thumbnail proportion, 4:3');
    await driver.screenshot('attachment-thumbnail');

    await clickShown(driver, `return document.querySelector('main .attachments__main');`);
    const shown = await waitFor('the picture in the viewer', () =>
      driver.run<{ alt: string; width: number; height: number } | null>(
        `const image = document.querySelector('[role="dialog"] img.cvn-lightbox__image');
        return image && image.complete && image.naturalWidth > 0 ? { alt: image.alt, width: image.naturalWidth, height: image.naturalHeight } : null;`,
      ),
    );
    expectEqual(
      shown,
      { alt: 'seedlings.png', width: 160, height: 120 },
      'the picture in the viewer, full size',
    );
    await driver.screenshot('attachment-viewer');
    await clickShown(driver, `return document.querySelector('[role="dialog"] .cvn-lightbox__close');`);
    await waitFor('the viewer closed', () =>
      driver.run<boolean>(
        `return document.querySelector('[role="dialog"] img.cvn-lightbox__image') === null;`,
      ),
    );
  },
};

export const ITEM_FLOWS: Flow[] = [notesFlow, attachmentFlow];
