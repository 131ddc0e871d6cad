// Sharing through the local service: one account shares a project from its menu and copies the
// join link; another account opens that link, joins, and the project has moved into the shared
// list on the service.
import { waitFor, type FlowDriver } from './driver';
import { expectEqual, type Devices, type Flow } from './flowSteps';
import { signIn } from './syncFlows';

const SYNC_MS = 45_000;

/** A project row written on the device, which its sync sends to the service. */
async function seedProject(driver: FlowDriver, id: string, name: string) {
  await driver.run(
    `const [id, name] = args;
    const iso = new Date().toISOString();
    await window.__cvnTest.seed({ projects: [{ id, name, areaId: null, parentId: null, order: 'V1', workflowId: 'simple', createdAt: iso, updatedAt: iso }] });
    return null;`,
    id,
    name,
  );
}

/** Waits for the element that the page expression finds, then clicks it. */
export async function clickWhenShown(driver: FlowDriver, what: string, element: string, ...args: unknown[]) {
  await waitFor(what, () => driver.run<boolean>(`return !!(${element});`, ...args), SYNC_MS);
  await driver.click(`return ${element};`, ...args);
}

const onService = async (devices: Devices, workspaceId: string, table: string, id: string) =>
  (await devices.service.feed(workspaceId)).some((row) => row.table === table && row.id === id);

export const SHARING_FLOWS: Flow[] = [
  {
    name: 'sharing: a project shared from its menu is joined by link from another account',
    signsIn: true,
    roads: ['chromium'],
    async run(first, devices: Devices | null) {
      if (devices === null) throw new Error('this flow needs the local service');
      const { service } = devices;
      const stamp = Date.now();
      const owner = `share.owner.${stamp}@example.test`;
      const guest = `share.joiner.${stamp}@example.test`;
      await service.control('POST', '/__test/users', { email: owner });
      await service.control('POST', '/__test/users', { email: guest });

      await first.open('/');
      const ownWorkspace = await signIn(first, service, owner);
      const projectId = `01SHARE${stamp}`.padEnd(26, '0');
      const name = `Trip ${stamp}`;
      await seedProject(first, projectId, name);
      await waitFor(
        'the project on the service',
        () => onService(devices, ownWorkspace, 'projects', projectId),
        SYNC_MS,
      );

      // The project's right-click menu in the sidebar opens the share dialog.
      await first.open('/project/' + projectId);
      const projectRow = `[...document.querySelectorAll('.sidebar-tree-row')].find((node) => node.textContent?.includes(args[0]))`;
      await waitFor(
        'the project in the sidebar',
        () => first.run<boolean>(`return !!(${projectRow});`, name),
        SYNC_MS,
      );
      await first.run(
        `const [name] = args;
        const row = [...document.querySelectorAll('.sidebar-tree-row')].find((node) => node.textContent?.includes(name));
        const box = row.getBoundingClientRect();
        row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 20, clientY: box.top + 5 }));
        return null;`,
        name,
      );
      await clickWhenShown(
        first,
        'the share entry',
        `[...document.querySelectorAll('[role="menuitem"]')].find((node) => node.textContent?.includes('Share…'))`,
      );
      await clickWhenShown(
        first,
        'the share button',
        `[...document.querySelectorAll('[role="dialog"] button')].find((node) => node.textContent?.trim() === 'Share')`,
      );
      const link = await waitFor(
        'the join link in the dialog',
        () =>
          first.run<string | null>(
            `const field = document.querySelector('[role="dialog"] input[aria-label="Invite link"]');
            return field && field.value.startsWith('corvane-quoma://join/') ? field.value : null;`,
          ),
        SYNC_MS,
      );
      await first.screenshot('sharing-dialog');

      // The other account opens the link as the platform hands it over, joins and opens the list.
      const second = await devices.another();
      await second.open('/');
      await signIn(second, service, guest);
      await second.openLink(link);
      await waitFor(
        'the joined screen',
        () =>
          second.run<boolean>(
            `return document.body.textContent?.includes(args[0]) === true;`,
            `You are in "`,
          ),
        SYNC_MS,
      );
      await second.screenshot('sharing-joined');
      await clickWhenShown(
        second,
        'the open button',
        `[...document.querySelectorAll('main button')].find((node) => node.textContent?.trim() === 'Open')`,
      );
      const path = await waitFor('the shared list open', async () => {
        const url = new URL(await second.url());
        return url.pathname.startsWith('/shared/') ? url.pathname : null;
      });
      const sharedId = decodeURIComponent(path.slice('/shared/'.length));

      // The service moved the project into the shared list, out of the owner's own workspace.
      await waitFor(
        'the project in the shared list',
        () => onService(devices, sharedId, 'projects', projectId),
        SYNC_MS,
      );
      expectEqual(
        await onService(devices, sharedId, 'projects', projectId),
        true,
        'the project in the shared list',
      );
    },
  },
];
