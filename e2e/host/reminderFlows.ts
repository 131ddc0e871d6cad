// Reminders through the desktop: a reminder that falls due while the program runs is shown on
// the test's own notification server, and a click on it opens the item.
import { waitFor } from './driver';
import { expectEqual, type Flow } from './flowSteps';
import { startNotificationServer } from './notificationServer';

/** How far ahead the reminder is set: long enough for the app to hand it to the program first. */
const DUE_IN_MS = 8_000;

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
        // The app hands the reminder to the program's schedule before it falls due (the page's
        // own tick would ring it too late for that).
        const reminderId = `${itemId}-r`;
        await waitFor('the reminder on the program\'s schedule', () =>
          driver.run<boolean>(
            `const [id] = args; return JSON.parse(localStorage.getItem('corvane.reminders.scheduled.v1') ?? '[]').some(([key]) => key === id);`,
            reminderId,
          ),
        );
        expectEqual(Date.now() < Date.parse(dueAt), true, 'the reminder scheduled before it fell due');
        await driver.open('/today');

        // The program's own schedule shows it, titled with the item and offering a click.
        const shown = await waitFor(
          'the notification',
          async () => server.shown().find((notification) => notification.summary === title),
          DUE_IN_MS + 30_000,
        );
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
];
