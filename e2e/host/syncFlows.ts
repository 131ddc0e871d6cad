// Signing in and syncing through the local service: a code from the service signs the device in,
// the data stays the account's across a sign-out, and two devices of one account see each other's
// changes through the change stream, also when both changed one item while off the network.
import { waitFor, type FlowDriver } from './driver';
import { captureTask, expectEqual, rows, type Devices, type Flow, type StoredItem } from './flowSteps';
import type { SyncService } from './syncService';

/**
 * Sign-in, the move onto the account's data and the first sync: round trips on a busy machine (on
 * two busy cores the reload onto the account's data alone has taken a minute).
 */
const SIGN_IN_MS = 120_000;
const SYNC_MS = 45_000;

// The address field of a panel that takes input: while the page moves onto another account's data
// (the reload that ends a sign-in or a sign-out) the panel takes nothing.
const emailField = `return document.querySelector('input[name="email"]:not(:disabled)');`;
export const gateShown = (driver: FlowDriver) => driver.run<boolean>(`${emailField.slice(0, -1)} !== null;`);

/**
 * Waits, after a sign-out from the workspace `workspaceId`, for the gate on the page started anew
 * on the data of nobody signed in. The page that signed out shows the gate at once, but it reloads
 * moments later: what is typed there is lost.
 */
export async function gateAfterSignOut(driver: FlowDriver, workspaceId: string): Promise<void> {
  await waitFor(
    'the gate after signing out',
    async () =>
      (await gateShown(driver)) &&
      (await driver.run<boolean>(
        `return localStorage.getItem('corvane.account') !== args[0] && performance.getEntriesByType('navigation')[0]?.type === 'reload';`,
        `w:${workspaceId}`,
      )),
    SIGN_IN_MS,
  );
}

/**
 * Signs in through the gate with the code the service printed for `email`; answers the workspace
 * the page then runs on, once it shows the account's own screens.
 */
export async function signIn(driver: FlowDriver, service: SyncService, email: string): Promise<string> {
  await waitFor('the sign-in gate', () => gateShown(driver), SIGN_IN_MS);
  await driver.click(emailField);
  await driver.type(email);
  const before = service.codes(email).length;
  await driver.press('Enter');
  const code = await waitFor(
    'the code in the service output',
    async () => service.codes(email)[before],
    SIGN_IN_MS,
  );
  await waitFor('the first code box focused', () =>
    driver.run<boolean>(`return document.activeElement?.getAttribute('aria-label') === 'Code 1';`),
  );
  // Signed in, the page moves onto the account's data with a reload of its own: the mark set
  // here is gone once the page that shows that data has started.
  await driver.run(`window.__signingIn = true; return null;`);
  await driver.type(code);
  const key = await waitFor(
    'the account data on screen',
    () =>
      driver.run<string | null>(`
        const key = localStorage.getItem('corvane.account') ?? '';
        const shown = document.querySelector('input[name="email"]') === null && document.querySelector('main h1') !== null;
        return window.__signingIn === undefined && key.startsWith('w:') && shown ? key : null;`),
    SIGN_IN_MS,
  ).catch(async (error: unknown) => {
    throw new Error(`${error instanceof Error ? error.message : String(error)}; the page: ${await pageState(driver)}`);
  });
  return key.slice('w:'.length);
}

/** What a sign-in waits for, as the page shows it: said when the wait fails. */
const pageState = (driver: FlowDriver) =>
  driver
    .run<string>(
      `return JSON.stringify({
        road: ${JSON.stringify(driver.road)},
        url: location.href,
        account: localStorage.getItem('corvane.account'),
        reloaded: performance.getEntriesByType('navigation')[0]?.type ?? null,
        signingInMark: window.__signingIn ?? null,
        emailField: document.querySelector('input[name="email"]') !== null,
        heading: document.querySelector('main h1')?.textContent?.trim() ?? null,
        text: (document.body?.innerText ?? '').replace(/\\s+/g, ' ').slice(0, 300),
      });`,
    )
    .catch((error: unknown) => `unreadable (${String(error)})`);

/** The item as the page's own database holds it (that of the account the page runs on). */
const pageItem = (driver: FlowDriver, id: string) =>
  driver.run<StoredItem | null>(`const [id] = args; return await window.__cvnTest.item(id);`, id);

/** The item's row on screen: its title and its whole text (with the tags it shows). */
export const rowOf = (driver: FlowDriver, id: string) =>
  driver.run<{ title: string; text: string } | null>(
    `const [id] = args;
    const row = document.querySelector('main [role="listitem"][data-item-id="' + id + '"]');
    if (!row) return null;
    return { title: document.getElementById('item-title-' + id)?.textContent?.trim() ?? '', text: row.textContent ?? '' };`,
    id,
  );

/** The service's copy of the item, or undefined. */
async function serviceItem(service: SyncService, workspaceId: string, id: string) {
  return (await service.feed(workspaceId)).find((row) => row.table === 'items' && row.id === id)?.data as
    StoredItem | undefined;
}

export const SYNC_FLOWS: Flow[] = [
  {
    name: 'sign-in and two devices: a code from the service, out and in again to the same data; edits meet through the service',
    signsIn: true,
    async run(first, devices: Devices | null) {
      if (devices === null) throw new Error('this flow needs the local service');
      const { service } = devices;
      const email = `two.devices.${Date.now()}@example.test`;
      await service.control('POST', '/__test/users', { email });

      // Signed in with a code, the device keeps a task on the account and sends it to the service.
      await first.open('/');
      const workspaceId = await signIn(first, service, email);
      await first.open('/inbox');
      const title = `Repaint the fence ${Date.now()}`;
      const task = await captureTask(first, title);
      await waitFor(
        'the task on the service',
        async () => (await serviceItem(service, workspaceId, task.id))?.title === title,
        SYNC_MS,
      );

      // Signed out, the gate is back and the account's task is not shown. The service ends the
      // device's change stream with the session (the program's token or the page's cookie); the
      // page starts again on the data of nobody signed in: a reload of its own.
      await first.run(`await window.__cvnTest.signOut(); return null;`);
      await gateAfterSignOut(first, workspaceId);
      expectEqual(await rowOf(first, task.id), null, 'the task on screen while signed out');
      expectEqual(await pageItem(first, task.id), null, 'the task in the data of nobody signed in');
      await first.screenshot('sync-signed-out');

      // Signed in again: the same workspace and the same task, on screen and stored.
      expectEqual(await signIn(first, service, email), workspaceId, 'the workspace after signing in again');
      await first.open('/inbox');
      await waitFor(
        'the task on screen again',
        async () => (await rowOf(first, task.id))?.title === title,
        SYNC_MS,
      );
      expectEqual((await pageItem(first, task.id))?.title, title, 'the stored task after signing in again');

      // A second device signs in to the account and receives the task.
      const second = await devices.another();
      await second.open('/');
      expectEqual(await signIn(second, service, email), workspaceId, 'the workspace of the second device');
      await second.open('/inbox');
      await waitFor(
        'the task on the second device',
        async () => (await rowOf(second, task.id))?.title === title,
        SYNC_MS,
      );

      // A task captured on the first device appears on the second through the change stream,
      // which each device holds open by now.
      await waitFor(
        'a change stream open on each device',
        async () =>
          (await service.control<{ streams: number }>('GET', '/__test/streams', { email })).streams === 2,
        SYNC_MS,
      );
      const laterTitle = `Oil the hinges ${Date.now()}`;
      const later = await captureTask(first, laterTitle);
      await waitFor(
        'the new task on the second device',
        async () => (await rowOf(second, later.id))?.title === laterTitle,
        SYNC_MS,
      );
      expectEqual(
        (await pageItem(second, later.id))?.title,
        laterTitle,
        'the new task stored on the second device',
      );
      await second.screenshot('sync-second-device');

      // Off the network, each device changes another field of the same task.
      const renamed = `${title} white`;
      await devices.setOffline(first, true);
      await devices.setOffline(second, true);
      await first.run(
        `const [id, title] = args; await window.__cvnTest.updateItem(id, { title }); return null;`,
        task.id,
        renamed,
      );
      await second.run(
        `const [id] = args; await window.__cvnTest.updateItem(id, { tags: ['garden'] }); return null;`,
        task.id,
      );
      await waitFor(
        'each change on its own device',
        async () =>
          (await rowOf(first, task.id))?.title === renamed &&
          (await pageItem(second, task.id))?.tags?.includes('garden') === true,
      );
      expectEqual(
        (await pageItem(first, task.id))?.tags ?? [],
        [],
        "the first device's tags while off the network",
      );
      expectEqual(
        (await pageItem(second, task.id))?.title,
        title,
        "the second device's title while off the network",
      );
      // Neither change has reached the service: each device is really off it, not merely unheard.
      const held = await serviceItem(service, workspaceId, task.id);
      expectEqual(
        [held?.title, held?.tags ?? []],
        [title, []],
        'the task on the service while off the network',
      );

      // Back on the network, both changes are kept on both devices and on the service.
      await devices.setOffline(first, false);
      await devices.setOffline(second, false);
      for (const [device, name] of [
        [first, 'first'],
        [second, 'second'],
      ] as const) {
        await waitFor(
          `both changes on the ${name} device`,
          async () => {
            const stored = await pageItem(device, task.id);
            return stored?.title === renamed && stored.tags?.includes('garden') === true;
          },
          SYNC_MS,
        );
        await waitFor(
          `both changes on the ${name} device's screen`,
          async () => {
            const row = await rowOf(device, task.id);
            return row?.title === renamed && row.text.includes('#garden');
          },
          SYNC_MS,
        );
      }
      const merged = await serviceItem(service, workspaceId, task.id);
      expectEqual([merged?.title, merged?.tags], [renamed, ['garden']], 'the task on the service');
      await first.screenshot('sync-merged-first');
      await second.screenshot('sync-merged-second');
      expectEqual((await rows(second)).filter((row) => row.id === task.id).length, 1, 'the task shown once');
    },
  },
];
