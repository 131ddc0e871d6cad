// The setting "Remind me when the app is closed" on the real window: the program keeps an autostart
// entry for its reminder agent in the session's autostart folder while the setting is on (it is on
// from the first start), and the switch on the notifications page removes and restores it.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor, type FlowDriver } from './driver';
import { expectEqual, type Flow } from './flowSteps';

const ENTRY = join('autostart', 'com.corvane.app.reminder-agent.desktop');
const LABELS = ['Remind me when the app is closed', 'Напоминать, когда приложение закрыто'];

/** The folders the host road gave the program. */
function programFolders(driver: FlowDriver): Record<string, string> {
  const environment = (driver as FlowDriver & { environment?: Record<string, string> }).environment;
  if (!environment?.XDG_CONFIG_HOME) throw new Error('the host road names the program’s folders');
  return environment;
}

const theSwitch = `const [labels] = args;
  return [...document.querySelectorAll('[role="switch"]')].find((control) =>
    labels.includes(control.getAttribute('aria-label'))) ?? null;`;

async function switchState(driver: FlowDriver): Promise<string | null> {
  return driver.run<string | null>(
    `const control = await (async () => { ${theSwitch} })();
     return control === null ? null : control.getAttribute('aria-checked');`,
    LABELS,
  );
}

export const CLOSED_REMINDER_FLOWS: Flow[] = [
  {
    name: 'notifications settings: "Remind me when the app is closed" keeps the reminder agent’s autostart entry, off removes it, on writes it again',
    // Only the desktop program has a reminder agent; the web build offers no such switch.
    roads: ['host'],
    async run(driver) {
      const entry = join(programFolders(driver).XDG_CONFIG_HOME!, ENTRY);
      await driver.open('/settings/notifications');
      await waitFor('the switch, on', async () => (await switchState(driver)) === 'true');
      await waitFor('the autostart entry of the first start', async () => existsSync(entry));
      expectEqual(
        /^Exec=.* --reminder-agent$/m.test(readFileSync(entry, 'utf8')),
        true,
        'the entry starts the program as the reminder agent',
      );
      await driver.screenshot('closed-reminders-on');

      await driver.click(theSwitch, LABELS);
      await waitFor('the switch, off', async () => (await switchState(driver)) === 'false');
      await waitFor('the autostart entry removed', async () => !existsSync(entry));

      await driver.restart();
      await driver.open('/settings/notifications');
      await waitFor('the switch still off after a restart', async () => (await switchState(driver)) === 'false');
      expectEqual(existsSync(entry), false, 'the entry after a restart with the setting off');

      await driver.click(theSwitch, LABELS);
      await waitFor('the switch, on again', async () => (await switchState(driver)) === 'true');
      await waitFor('the autostart entry written again', async () => existsSync(entry));
    },
  },
];
