// Whole-app flows over the lists: the keys of a focused row and of the window, a bulk action
// undone in one step, and Quick Add reading dates, times, tags and repeats out of the words typed.
import { waitFor, type FlowDriver } from './driver';
import {
  captureTask,
  expectEqual,
  focusRow,
  focusedRow,
  live,
  pressUntil,
  rowShown,
  storedItem,
  storedItems,
  type Flow,
  type StoredItem,
} from './flowSteps';

/**
 * Page script that finds the selection's dock, the toolbar named after the count ("Selected: N"),
 * as `dock` (or null) and its name as `dockName`; the name may come from the element it points to.
 */
const FIND_DOCK = `const nameOf = (bar) => { const by = bar.getAttribute('aria-labelledby'); return ((by ? document.getElementById(by)?.textContent : bar.getAttribute('aria-label')) ?? '').trim(); }; const dock = [...document.querySelectorAll('[role="toolbar"]')].find((bar) => nameOf(bar).startsWith('Selected:')) ?? null; const dockName = dock ? nameOf(dock) : '';`;

/** Seeds Inbox rows with these ids and titles, in this order, and waits for all of them on screen. */
async function seedInbox(driver: FlowDriver, rows: Record<string, string>): Promise<void> {
  await driver.run(
    `const [rows] = args; await seedItems(Object.entries(rows).map(([id, title]) => ({ id, title, inbox: true }))); return null;`,
    rows,
  );
  await waitFor('the seeded rows', async () => {
    for (const id of Object.keys(rows)) if (!(await rowShown(driver, id))) return false;
    return true;
  });
}

/** Gives the focus to the row of `id` and waits until the page shows it there. */
async function focusRowAndWait(driver: FlowDriver, id: string): Promise<void> {
  await focusRow(driver, id);
  await waitFor(`the focus on ${id}`, async () => (await focusedRow(driver)) === id);
}

const dayKey = (driver: FlowDriver, offset: number) =>
  driver.run<string>(`const [offset] = args; return dayKey(offset);`, offset);

/** Waits until the stored item of `id` passes `check`; answers it. */
function storedWhen(driver: FlowDriver, id: string, what: string, check: (item: StoredItem) => boolean) {
  return waitFor(what, async () => {
    const item = await storedItem(driver, id);
    return item !== undefined && check(item) ? item : null;
  });
}

/** The button of an open dialog whose text holds `label`. */
const dialogButton = `const [label] = args; return [...document.querySelectorAll('[role="dialog"] button')].find((button) => button.textContent.includes(label)) ?? null;`;

const dialogOpen = (driver: FlowDriver, text: string) =>
  driver.run<boolean>(
    `const [text] = args; return [...document.querySelectorAll('[role="dialog"]')].some((dialog) => dialog.textContent.includes(text));`,
    text,
  );

interface StoredReminder {
  itemId: string;
  at: string;
  deletedAt?: string | null;
}

/** The instants of the live reminders stored for `id`. */
const remindersOf = async (driver: FlowDriver, id: string) =>
  (await driver.run<StoredReminder[]>(`return await storedRows('reminders');`))
    .filter((reminder) => reminder.itemId === id && !reminder.deletedAt)
    .map((reminder) => new Date(reminder.at).toISOString());

/** The instant of `hours` o'clock, local time, on the day `offset` days from today in the page. */
const localInstant = (driver: FlowDriver, offset: number, hours: number) =>
  driver.run<string>(
    `const [offset, hours] = args; const date = new Date(); date.setDate(date.getDate() + offset); date.setHours(hours, 0, 0, 0); return date.toISOString();`,
    offset,
    hours,
  );

/** The path the page shows, without its query. */
const pathOf = async (driver: FlowDriver) => new URL(await driver.url()).pathname;

/** Waits until the page shows `path`. */
const reachPath = (driver: FlowDriver, path: string, what: string) =>
  waitFor(what, async () => (await pathOf(driver)) === path);

/** The Inbox's row in the sidebar or on the phone's Home. */
const inboxRow = `return document.querySelector('[data-nav-id="inbox"]');`;

/** Whether a field of the page holds the title `args[0]`. */
const titleShown = `const [title] = args; return [...document.querySelectorAll('textarea, input')].some((field) => field.value === title);`;

/** The phone top bar's back chevron. */
const backChevron = `return document.querySelector('button[aria-label="Back"]');`;

/** Whether the phone top bar shows its back chevron: a screen draws its bar after it opens. */
const backChevronShown = `return document.querySelector('button[aria-label="Back"]') !== null;`;

interface StoredProject {
  id: string;
  name: string;
  deletedAt?: string | null;
}

/** Makes a project with the sidebar's "New project" button and its dialog, as a person does. */
const newProjectFlow: Flow = {
  name: 'a project made from the sidebar opens at once, and its header\'s "+" adds its first task',
  async run(driver) {
    await driver.open('/inbox');
    await driver.run(
      `const iso = new Date().toISOString();
      await window.__cvnTest.seed({ projects: [{ id: 'np-kitchen', name: 'Kitchen', areaId: null, parentId: null,
        workflowId: 'simple', order: 'V1', createdAt: iso, updatedAt: iso }] });
      return null;`,
    );
    await driver.click(
      `return document.querySelector('#quoma-app-shell-sidebar button[aria-label="New project"]');`,
    );
    await waitFor('the name field of the dialog', () =>
      driver.run<boolean>(
        `return document.activeElement?.closest('[role="dialog"]') != null && document.activeElement.tagName === 'INPUT';`,
      ),
    );
    await driver.type('Balcony garden');
    await driver.press('Enter');
    const created = await waitFor('the stored project', async () =>
      (await driver.run<StoredProject[]>(`return await storedRows('projects');`)).find(
        (project) => project.name === 'Balcony garden' && !project.deletedAt,
      ),
    );
    await waitFor('the new project on screen', async () => {
      const [url, title] = [
        await driver.url(),
        await driver.run<string>(`return document.querySelector('main h1')?.textContent.trim() ?? '';`),
      ];
      return url.endsWith(`/project/${created.id}`) && title === 'Balcony garden';
    });
    await waitFor('the dialog closed', () =>
      driver.run<boolean>(`return document.querySelector('[role="dialog"]') === null;`),
    );
    await driver.screenshot('new-project-opened');

    await driver.click(`return document.querySelector('main header button[aria-label="New task"]');`);
    await waitFor('the composer open in the project', () =>
      driver.run<boolean>(`return document.activeElement?.closest('main') != null && ['INPUT', 'TEXTAREA'].includes(document.activeElement.tagName);`),
    );
    await driver.type('Buy tomato seedlings');
    await driver.press('Enter');
    await waitFor('the first task stored in the project', async () =>
      (await storedItems(driver)).some(
        (item) => item.title === 'Buy tomato seedlings' && item.projectId === created.id && live(item),
      ),
    );
  },
};

export const LIST_FLOWS: Flow[] = [
  newProjectFlow,
  {
    name: 'Escape closes the item page back to its list',
    async run(driver) {
      await driver.open('/');
      await driver.run(`await seedItems([{ id: 'esc-1', title: 'Water the plants', inbox: true }]); return null;`);
      await driver.click(inboxRow);
      await reachPath(driver, '/inbox', 'the Inbox from the sidebar');
      await waitFor('the row in the Inbox', () => rowShown(driver, 'esc-1'));
      await focusRowAndWait(driver, 'esc-1');
      await driver.press('Enter');
      await reachPath(driver, '/item/esc-1', 'the item page open');
      await waitFor('the item page drawn', () => driver.run<boolean>(titleShown, 'Water the plants'));
      await driver.run(`document.activeElement?.blur(); return null;`);
      await driver.press('Escape');
      await reachPath(driver, '/inbox', 'Escape back to the Inbox');
      await waitFor('the row shown again', () => rowShown(driver, 'esc-1'));
    },
  },
  {
    name: 'on a phone the back chevron steps back from the item page to its list, then to Home',
    // The flow reaches Home through the driver's own navigation, a second page load; in the real
    // window a step back over that load does not reach Home.
    roads: ['chromium'],
    async run(driver) {
      await driver.open('/');
      await driver.run(`await seedItems([{ id: 'esc-1', title: 'Water the plants', inbox: true }]); return null;`);
      await driver.resize(390, 844);
      await driver.open('/home');
      await driver.click(inboxRow);
      await reachPath(driver, '/inbox', 'the Inbox from Home');
      await waitFor('the row on the phone', () => rowShown(driver, 'esc-1'));
      await focusRowAndWait(driver, 'esc-1');
      await driver.press('Enter');
      await reachPath(driver, '/item/esc-1', 'the item page on the phone');
      await waitFor('the back chevron on the item page', () => driver.run<boolean>(backChevronShown));
      await driver.click(backChevron);
      await reachPath(driver, '/inbox', 'the back chevron returning to the Inbox');
      await waitFor('the back chevron on the Inbox', () => driver.run<boolean>(backChevronShown));
      await driver.click(backChevron);
      await reachPath(driver, '/home', 'the back chevron returning Home');
    },
  },
  {
    name: 'keyboard on the rows: arrows, T, E, S, D, Space; "?" shows the shortcuts and Escape closes them',
    async run(driver) {
      await driver.open('/inbox');
      await seedInbox(driver, {
        'kb-1': 'Call the plumber',
        'kb-2': 'Buy seeds',
        'kb-3': 'Write the report',
        'kb-4': 'Fix the bike',
        'kb-5': 'Post the letter',
      });
      const [today, tomorrow] = [await dayKey(driver, 0), await dayKey(driver, 1)];

      await focusRow(driver, 'kb-1');
      await driver.press('ArrowDown');
      await waitFor('the focus on the second row', async () => (await focusedRow(driver)) === 'kb-2');
      await driver.press('ArrowUp');
      await waitFor('the focus back on the first row', async () => (await focusedRow(driver)) === 'kb-1');

      const steps: [string, string, string, (item: StoredItem) => boolean][] = [
        ['kb-1', 't', 'today', (item) => item.scheduledFor === today && !item.evening],
        ['kb-2', 'e', 'this evening', (item) => item.scheduledFor === today && item.evening === true],
        ['kb-3', 's', 'someday', (item) => item.someday === true && !item.scheduledFor],
      ];
      for (const [id, key, what, check] of steps) {
        await focusRowAndWait(driver, id);
        await driver.press(key);
        await storedWhen(driver, id, `"${key}" storing ${what}`, check);
        await waitFor(`"${key}" taking the row out of the Inbox`, async () => !(await rowShown(driver, id)));
      }

      // A row drawn again while the list settles after the rows that left loses the focus, and a
      // key with it: each press waits for the focus on the row, and D is pressed again if unheard.
      await pressUntil(driver, 'd', 'the date picker', () => dialogOpen(driver, 'Tomorrow'), () =>
        focusRowAndWait(driver, 'kb-4'),
      );
      await driver.click(dialogButton, 'Tomorrow');
      await storedWhen(driver, 'kb-4', '"Tomorrow" stored', (item) => item.scheduledFor === tomorrow);
      await waitFor('the row out of the Inbox', async () => !(await rowShown(driver, 'kb-4')));

      // Space toggles: pressed once only.
      await focusRowAndWait(driver, 'kb-5');
      await driver.press('Space');
      await storedWhen(driver, 'kb-5', 'Space storing the completion', (item) => Boolean(item.completedAt));
      await waitFor('the completed row out of the Inbox', async () => !(await rowShown(driver, 'kb-5')));

      await pressUntil(
        driver,
        'Shift+?',
        'the shortcut help',
        () => dialogOpen(driver, 'Keyboard shortcuts'),
        () => driver.run(`document.activeElement?.blur(); return null;`),
      );
      const caps = await driver.run<string[]>(
        `return [...document.querySelectorAll('[role="dialog"] kbd')].map((cap) => cap.textContent.trim());`,
      );
      if (!caps.includes('Ctrl') || caps.includes('⌘'))
        throw new Error(`the help's key caps: ${JSON.stringify(caps)}`);
      await driver.screenshot('keyboard-help');
      await driver.press('Escape');
      await waitFor('the help closed', async () => !(await dialogOpen(driver, 'Keyboard shortcuts')));
    },
  },
  {
    name: 'bulk: two rows selected with Shift+ArrowDown, Complete in the dock, one Control+Z reopens both',
    async run(driver) {
      await driver.open('/inbox');
      await seedInbox(driver, {
        'bk-1': 'Sort the mail',
        'bk-2': 'Pay the gas bill',
        'bk-3': 'Book a haircut',
      });
      // A row drawn again after the seeding loses the focus, and the key with it: press once the
      // focus is seen on the row. A press that did not give the two rows is undone with Escape
      // before the next try, so a later press starts from no selection, as the first did.
      const dockForTwo = () => driver.run<boolean>(`${FIND_DOCK} return dockName === 'Selected: 2';`);
      const selectionState = () =>
        driver.run<string>(
          `${FIND_DOCK} const picked = [...document.querySelectorAll('.selectable-row.is-selected')].map((row) => row.dataset.selectId); return (dock ? dockName : 'no dock') + ', picked ' + JSON.stringify(picked) + ', focus on ' + String(document.activeElement?.closest('[data-rid]')?.dataset.rid ?? document.activeElement?.tagName);`,
        );
      const missed: string[] = [];
      for (let attempt = 1; ; attempt += 1) {
        await focusRowAndWait(driver, 'bk-1');
        await driver.press('Shift+ArrowDown');
        try {
          await waitFor('the dock for two rows', dockForTwo, 10_000);
          break;
        } catch {
          missed.push(await selectionState());
          if (attempt === 3) throw new Error(`Shift+ArrowDown never gave the dock for two rows: ${missed.join('; ')}`);
          await driver.press('Escape');
          await waitFor(
            'no selection before the next try',
            () =>
              driver.run<boolean>(
                `${FIND_DOCK} return dock === null && document.querySelector('.selectable-row.is-selected') === null;`,
              ),
          );
        }
      }
      await driver.screenshot('bulk-dock');
      await driver.click(
        `${FIND_DOCK} return dockName === 'Selected: 2' ? [...dock.querySelectorAll('button')].find((button) => button.title === 'Complete') ?? null : null;`,
      );
      for (const id of ['bk-1', 'bk-2'])
        await storedWhen(driver, id, `the completion of ${id}`, (item) => Boolean(item.completedAt));
      await waitFor(
        'both rows out of the Inbox',
        async () => !(await rowShown(driver, 'bk-1')) && !(await rowShown(driver, 'bk-2')),
      );
      expectEqual(
        (await storedItem(driver, 'bk-3'))?.completedAt ?? null,
        null,
        'the row left out of the selection',
      );

      await driver.run(`document.activeElement?.blur(); return null;`);
      await driver.press('Control+z');
      for (const id of ['bk-1', 'bk-2'])
        await storedWhen(driver, id, `${id} open again after one undo`, (item) => !item.completedAt);
      await waitFor(
        'both rows back',
        async () => (await rowShown(driver, 'bk-1')) && (await rowShown(driver, 'bk-2')),
      );
    },
  },
  {
    name: 'Quick Add reads a day, a time, a tag and a repeat, in Russian and in English',
    async run(driver) {
      await driver.open('/upcoming');
      const milk = await captureTask(driver, 'купить молоко завтра в 9 #дом', 'купить молоко');
      const tomorrow = await dayKey(driver, 1);
      expectEqual([milk.scheduledFor, milk.tags], [tomorrow, ['дом']], 'the Russian task: its day and tag');
      expectEqual(
        await waitFor('its reminder', async () => {
          const found = await remindersOf(driver, milk.id);
          return found.length > 0 ? found : null;
        }),
        [await localInstant(driver, 1, 9)],
        'the Russian task: a reminder at 9 tomorrow',
      );
      await waitFor('its row under its day in Upcoming', () => rowShown(driver, milk.id));

      const { id } = await captureTask(driver, 'call Anna friday 3pm every week', 'call Anna');
      // The repeat is written a step after the task itself.
      const call = await storedWhen(driver, id, 'its repeat', (item) => Boolean(item.recurrence));
      const untilFriday = await driver.run<number>(`return (5 - new Date().getDay() + 7) % 7;`);
      expectEqual(
        [call.scheduledFor, call.recurrence?.freq ?? null],
        [await dayKey(driver, untilFriday), 'weekly'],
        'the English task: friday, every week',
      );
      expectEqual(
        await waitFor('its reminder', async () => {
          const found = await remindersOf(driver, call.id);
          return found.length > 0 ? found : null;
        }),
        [await localInstant(driver, untilFriday, 15)],
        'the English task: a reminder at 3 pm on friday',
      );
      // On a Friday "friday" is today, whose tasks Today shows rather than Upcoming.
      if (untilFriday === 0) await driver.open('/today');
      await waitFor(untilFriday === 0 ? 'its row in Today' : 'its row in Upcoming', () =>
        rowShown(driver, call.id),
      );
    },
  },
];
