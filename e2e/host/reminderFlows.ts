// Reminders through the desktop: a reminder that falls due while the program runs is shown on
// the test's own notification server, a click on it opens the item, and its "Complete" button
// completes the item with the undo toast of a completion, also when pressed while the app was
// closed.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor, type FlowDriver } from './driver';
import { expectEqual, type Flow } from './flowSteps';
import { startNotificationServer, type NotificationServer } from './notificationServer';

/** How far ahead the reminder is set: long enough for the app to hand it to the program first. */
const DUE_IN_MS = 8_000;
const COMPLETED_TOAST = ['Completed: 1', 'Выполнено: 1'];
const UNDO = ['Undo', 'Отменить'];

/** Seeds an item with a reminder due soon and waits until the program holds it; answers its title. */
async function itemWithReminder(driver: FlowDriver, itemId: string, title: string): Promise<string> {
  const dueAt = new Date(Date.now() + DUE_IN_MS).toISOString();
  // An item with a reminder of its own, as older data holds them: the app moves it into its
  // reminders and asks the program to show it on time.
  await driver.run(
    `const [id, title, at] = args;
    await seedItems([{ id, title, reminders: [{ id: id + '-r', at }] }]);
    return null;`,
    itemId,
    title,
    dueAt,
  );
  await waitFor('the reminder stored', () =>
    driver.run<boolean>(
      `const [id] = args; return (await storedRows('reminders')).some((row) => row.itemId === id && !row.deletedAt);`,
      itemId,
    ),
  );
  // The app hands the reminder to the program's schedule before it falls due (the page's own tick
  // would ring it too late for that).
  await waitFor("the reminder on the program's schedule", () =>
    driver.run<boolean>(
      `const [id] = args; return JSON.parse(localStorage.getItem('corvane.reminders.scheduled.v1') ?? '[]').some(([key]) => key === id);`,
      `${itemId}-r`,
    ),
  );
  expectEqual(Date.now() < Date.parse(dueAt), true, 'the reminder scheduled before it fell due');
  return dueAt;
}

async function notificationOf(server: NotificationServer, title: string) {
  return waitFor(
    'the notification',
    async () => server.shown().find((notification) => notification.summary === title),
    DUE_IN_MS + 30_000,
  );
}

function completedAt(driver: FlowDriver, itemId: string): Promise<string | null> {
  return driver.run<string | null>(
    `const [id] = args; return (await storedRows('items')).find((row) => row.id === id)?.completedAt ?? null;`,
    itemId,
  );
}

const undoButton = `const [messages, labels] = args;
  const toast = [...document.querySelectorAll('[role="status"]')].find((node) =>
    messages.some((message) => node.textContent.includes(message)));
  return toast ? [...toast.querySelectorAll('button')].find((button) => labels.includes(button.textContent.trim())) ?? null : null;`;

/** Whether the completion's toast is on screen, faded in, with its Undo button. */
async function undoToastShown(driver: FlowDriver): Promise<boolean> {
  return driver.run<boolean>(
    `const button = await (async () => { ${undoButton} })();
    if (button === null) return false;
    const toast = button.closest('[role="status"]');
    const box = toast.getBoundingClientRect();
    return getComputedStyle(toast).opacity === '1' && box.top >= 0 && box.bottom <= innerHeight && box.width > 0;`,
    COMPLETED_TOAST,
    UNDO,
  );
}

/** The program's toast store, where the reminder agent leaves what was completed while the app was closed. */
function toastStore(driver: FlowDriver): string {
  const environment = (driver as FlowDriver & { environment?: Record<string, string> }).environment;
  if (!environment?.XDG_STATE_HOME) throw new Error('the host road names the program’s folders');
  return join(environment.XDG_STATE_HOME, 'com.corvane.app', 'toasts.json');
}

interface StoredToasts {
  version: number;
  scheduled: unknown[];
  delivered: unknown[];
  completions?: { id: string; target: string }[];
}

function readToasts(path: string): StoredToasts {
  if (!existsSync(path)) return { version: 1, scheduled: [], delivered: [] };
  return JSON.parse(readFileSync(path, 'utf8')) as StoredToasts;
}

export const REMINDER_FLOWS: Flow[] = [
  {
    name: 'reminder: one due in a few seconds is a desktop notification; clicking it opens the item',
    // The desktop's notification server is the program's; a web page has none to stand in for.
    roads: ['host'],
    async run(driver) {
      const server = await startNotificationServer();
      try {
        await driver.open('/inbox');
        const title = `Water the plants ${Date.now()}`;
        const itemId = `flow-reminder-${Date.now()}`;
        const dueAt = await itemWithReminder(driver, itemId, title);
        await driver.open('/today');

        // The program's own schedule shows it, titled with the item and offering a click.
        const shown = await notificationOf(server, title);
        expectEqual(shown.actions.slice(0, 1), ['default'], 'the notification offers a click');
        expectEqual(
          Date.now() >= Date.parse(dueAt) - 1_000,
          true,
          'the notification came when the reminder fell due, not before',
        );

        await server.invoke(shown.id);
        await waitFor('the item page', async () => new URL(await driver.url()).pathname === `/item/${itemId}`);
        await waitFor('its title on the page', () =>
          driver.run<boolean>(
            `const [title] = args; return [...document.querySelectorAll('main textarea')].some((field) => field.value === title);`,
            title,
          ),
        );
        await driver.screenshot('reminder-opened');
        expectEqual(
          server.shown().filter((notification) => [notification.summary, notification.body].includes(title)).length,
          1,
          'notifications of the reminder (the page shows none of its own for one the program holds)',
        );
      } finally {
        await server.stop();
      }
    },
  },
  {
    name: 'reminder: its notification’s Complete button completes the item once, with the undo toast of a completion',
    roads: ['host'],
    async run(driver) {
      const server = await startNotificationServer();
      try {
        await driver.open('/inbox');
        const title = `Pay the rent ${Date.now()}`;
        const itemId = `flow-complete-${Date.now()}`;
        await itemWithReminder(driver, itemId, title);
        await driver.open('/today');

        const shown = await notificationOf(server, title);
        const complete = shown.actions.indexOf('complete');
        expectEqual(complete >= 0 && complete % 2 === 0, true, 'the notification offers the Complete button');
        expectEqual(
          ['Complete', 'Выполнить'].includes(shown.actions[complete + 1] ?? ''),
          true,
          'the button’s label',
        );

        await server.invoke(shown.id, 'complete');
        const first = await waitFor('the item completed', () => completedAt(driver, itemId));
        await waitFor('the undo toast of the completion', () => undoToastShown(driver));
        expectEqual(new URL(await driver.url()).pathname, '/today', 'the button opens nothing');
        await driver.screenshot('reminder-completed-from-notification');
        expectEqual(await completedAt(driver, itemId), first, 'the item is completed once');

        await driver.click(undoButton, COMPLETED_TOAST, UNDO);
        await waitFor('the completion taken back', async () => (await completedAt(driver, itemId)) === null);
      } finally {
        await server.stop();
      }
    },
  },
  {
    name: 'reminder: an item completed from its notification while the app was closed is completed at the next start, once',
    roads: ['host'],
    async run(driver) {
      await driver.open('/inbox');
      const itemId = `flow-closed-complete-${Date.now()}`;
      await driver.run(
        `const [id] = args; await seedItems([{ id, title: 'Renew the passport' }]); return null;`,
        itemId,
      );
      const store = toastStore(driver);
      await driver.restart(async () => {
        // With the window closed the reminder agent answers the button: it leaves the item in the
        // program's toast store, as written here, for the program's next run.
        const state = readToasts(store);
        state.completions = [...(state.completions ?? []), { id: ':1.99/7', target: `item/${itemId}` }];
        mkdirSync(join(store, '..'), { recursive: true, mode: 0o700 });
        writeFileSync(store, JSON.stringify(state), { mode: 0o600 });
      });
      const first = await waitFor('the item completed at the start', () => completedAt(driver, itemId));
      await waitFor('the undo toast of the completion', () => undoToastShown(driver));
      await waitFor('the completion taken from the store', async () => !readToasts(store).completions?.length);

      await driver.restart();
      await driver.open('/logbook');
      expectEqual(await completedAt(driver, itemId), first, 'a second start completes nothing again');
      expectEqual(await undoToastShown(driver), false, 'no completion toast after the second start');
    },
  },
  {
    name: 'reminder: one the program holds that falls due after the notification server has gone is shown in the window’s own reminder toast',
    roads: ['host'],
    async run(driver) {
      const server = await startNotificationServer();
      await driver.open('/inbox');
      const title = `Feed the cat ${Date.now()}`;
      const itemId = `flow-no-server-${Date.now()}`;
      try {
        await itemWithReminder(driver, itemId, title);
      } finally {
        await server.stop();
      }
      await driver.open('/today');
      await waitFor(
        'the reminder toast in the window',
        () =>
          driver.run<boolean>(
            `const [title] = args;
            return [...document.querySelectorAll('.reminder-toast')].some((toast) => toast.textContent.includes(title));`,
            title,
          ),
        DUE_IN_MS + 45_000,
      );
      expectEqual(
        server.shown().some((notification) => notification.summary === title),
        false,
        'the reminder reached no notification server',
      );
      await driver.screenshot('reminder-without-notification-server');
    },
  },
];
