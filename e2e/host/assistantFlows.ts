// An assistant at work with a personal key: the key created on the integrations page and read
// from it the one time it is shown, the official protocol client adds a task with it, and the
// window left open on the account shows the task through the change stream.
import { connectAssistant } from './assistantClient';
import { waitFor } from './driver';
import { expectEqual, type Flow } from './flowSteps';
import { settled } from './screenFlows';
import { clickNamed, openPage } from './settingsFlows';
import { clickWhenShown } from './sharingFlows';
import { rowOf, signIn } from './syncFlows';

/** Round trips to the service, and the change stream's way back, on a busy machine. */
const SYNC_MS = 45_000;
const KEY_NAME = 'Desk assistant';

interface AddedTask {
  task: { id: string; title: string; when: string | null; tags: string[] };
}

export const ASSISTANT_FLOWS: Flow[] = [
  {
    name: 'assistant: a key created on the integrations page adds a task through the protocol client; the open window shows it',
    signsIn: true,
    async run(driver, devices) {
      if (devices === null) throw new Error('this flow needs the local service');
      const { service } = devices;
      const email = `assistant.${Date.now()}@example.test`;
      await service.control('POST', '/__test/users', { email });
      await driver.open('/');
      await signIn(driver, service, email);

      // The integrations page is one of the power mode's.
      await openPage(driver, 'preferences');
      await clickNamed(driver, 'Power');
      await clickWhenShown(
        driver,
        'the integrations page in the settings list',
        `[...document.querySelectorAll('[data-settings-nav-row]')].find((row) => row.textContent.trim() === 'Integrations')`,
      );
      await clickWhenShown(driver, 'the create button', `document.querySelector('[data-create-key]')`);
      await clickWhenShown(
        driver,
        'the name field of the new key',
        `document.querySelector('input[data-key-name], [data-key-name] input')`,
      );
      await driver.type(KEY_NAME);
      await driver.click(`return document.querySelector('[data-submit-key]');`);
      const key = await waitFor(
        'the new key shown once',
        () =>
          driver.run<string | null>(
            `const text = document.querySelector('[data-full-key]')?.textContent?.trim() ?? ''; return text.startsWith('cvq_') ? text : null;`,
          ),
        SYNC_MS,
      );
      await waitFor('the key in the list', () =>
        driver.run<boolean>(
          `const [name] = args; return [...document.querySelectorAll('[data-key-row]')].some((row) => row.textContent.includes(name));`,
          KEY_NAME,
        ),
      );
      // Put away, the key is no longer on the page.
      await driver.click(`return document.querySelector('[data-dismiss-key]');`);
      await waitFor('the key put away', () =>
        driver.run<boolean>(
          `const [key] = args; return document.querySelector('[data-new-key]') === null && !document.body.textContent.includes(key);`,
          key,
        ),
      );
      await settled(driver);
      await driver.screenshot('assistant-key-created');

      // The window stays open on the upcoming list, its change stream open, while the assistant works.
      await driver.open('/upcoming');
      await waitFor(
        'the change stream open',
        async () =>
          (await service.control<{ streams: number }>('GET', '/__test/streams', { email })).streams === 1,
        SYNC_MS,
      );
      const day = await driver.run<{ today: string; tomorrow: string; offset: number }>(
        `return { today: dayKey(0), tomorrow: dayKey(1), offset: -new Date().getTimezoneOffset() };`,
      );
      const assistant = await connectAssistant(`https://127.0.0.1:${service.port}`, key);
      let added: AddedTask;
      try {
        added = await assistant.call<AddedTask>('add_task', {
          text: 'купить молоко завтра в 9 #дом',
          today: day.today,
          utcOffsetMinutes: day.offset,
        });
      } finally {
        await assistant.close();
      }
      const { task } = added;
      expectEqual(
        [task.title, task.when, task.tags],
        ['купить молоко', day.tomorrow, ['дом']],
        'the task the assistant added',
      );
      await waitFor(
        'the added task in the open window',
        async () => {
          const row = await rowOf(driver, task.id);
          return row?.title === 'купить молоко' && row.text.includes('дом');
        },
        SYNC_MS,
      );
      // The row fades in as it arrives.
      await settled(driver);
      await driver.screenshot('assistant-task-shown');
    },
  },
];
