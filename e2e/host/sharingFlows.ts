// Sharing through the local service: one account shares a project from its menu and copies the
// join link; another account opens that link, joins, and the project has moved into the shared
// list on the service.
import { waitFor, type FlowDriver } from './driver';
import { canonicalJson, expectEqual, type Devices, type Flow } from './flowSteps';
import { clickControl, fieldValue, waitForControl } from './roleSteps';
import { signIn } from './syncFlows';

const SYNC_MS = 45_000;

/** A project with two headings and a task under each and one above them, written on the device. */
async function seedProjectWithHeadings(driver: FlowDriver, stamp: number, name: string) {
  const id = (kind: string, index: number) => `01${kind}${index}${stamp}`.padEnd(26, '0').slice(0, 26);
  const project = { id: id('P', 0), name };
  const headings = [
    { id: id('H', 1), projectId: project.id, title: 'Tickets', order: 'V1' },
    { id: id('H', 2), projectId: project.id, title: 'Packing', order: 'V2' },
  ];
  const items = [
    { id: id('I', 1), title: 'Check the timetable', headingId: null },
    {
      id: id('I', 2),
      title: 'Book the night train',
      headingId: headings[0]!.id,
    },
    {
      id: id('I', 3),
      title: 'Pack the rain jackets',
      headingId: headings[1]!.id,
    },
  ].map((item) => ({ ...item, projectId: project.id }));
  await driver.run(
    `const [project, headings, items] = args;
    const iso = new Date().toISOString();
    const stamped = (row) => ({ ...row, createdAt: iso, updatedAt: iso });
    await window.__cvnTest.seed({
      projects: [stamped({ ...project, areaId: null, parentId: null, order: 'V1', workflowId: 'simple' })],
      headings: headings.map(stamped),
    });
    await seedItems(items);
    return null;`,
    project,
    headings,
    items,
  );
  return { project, headings, items };
}

/** Waits for the element that the page expression finds, then clicks it. */
export async function clickWhenShown(driver: FlowDriver, what: string, element: string, ...args: unknown[]) {
  await waitFor(what, () => driver.run<boolean>(`return !!(${element});`, ...args), SYNC_MS);
  await driver.click(`return ${element};`, ...args);
}

/** The rows of `table` the service holds in the workspace, live ones only. */
const liveOnService = async (devices: Devices, workspaceId: string, table: string) =>
  (await devices.service.feed(workspaceId))
    .filter((row) => row.table === table && !row.data.deletedAt)
    .map((row) => row.id)
    .sort();

const sorted = (ids: readonly string[]) => [...ids].sort();

/** Whether every one of `ids` is live in `table` of the workspace on the service. */
const holds = async (devices: Devices, workspaceId: string, table: string, ids: readonly string[]) => {
  const live = await liveOnService(devices, workspaceId, table);
  return ids.every((id) => live.includes(id));
};

export const SHARING_FLOWS: Flow[] = [
  {
    name: 'sharing: a project shared from its menu is joined by link from another account',
    signsIn: true,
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
      const name = `Trip ${stamp}`;
      const { project, headings, items } = await seedProjectWithHeadings(first, stamp, name);
      const itemIds = sorted(items.map((item) => item.id));
      const headingIds = sorted(headings.map((heading) => heading.id));
      await waitFor(
        'the project, its headings and tasks on the service',
        async () =>
          (await holds(devices, ownWorkspace, 'projects', [project.id])) &&
          (await holds(devices, ownWorkspace, 'headings', headingIds)) &&
          (await holds(devices, ownWorkspace, 'items', itemIds)),
        SYNC_MS,
      );

      // The project's row in the sidebar opens it; the row's menu button offers Share….
      const projectRow = { role: 'button', name, partial: true } as const;
      await clickControl(first, projectRow, [{ role: 'navigation' }]);
      await waitFor(
        'the project open',
        async () => new URL(await first.url()).pathname === '/project/' + project.id,
      );
      await clickControl(first, { role: 'button', name: 'Menu' }, [{ role: 'navigation' }, projectRow]);
      await clickControl(first, { role: 'menuitem', name: 'Share…' });
      const dialog = [{ role: 'dialog', name: 'Share', partial: true }] as const;
      await clickControl(first, { role: 'button', name: 'Share' }, dialog);
      const link = await fieldValue(
        first,
        { role: 'textbox', name: 'Invite link' },
        (value) => value.startsWith('corvane-quoma://join/'),
        dialog,
      );
      await first.screenshot('sharing-dialog');

      // The other account opens the link as the platform hands it over, joins and opens the list.
      const second = await devices.another();
      await second.open('/');
      await signIn(second, service, guest);
      await second.openLink(link);
      await waitForControl(second, {
        role: 'heading',
        name: `You are in "Shared: ${name}"`,
      });
      await second.screenshot('sharing-joined');
      await clickControl(second, { role: 'button', name: 'Open' }, [{ role: 'main' }]);
      const path = await waitFor('the shared list open', async () => {
        const url = new URL(await second.url());
        return url.pathname.startsWith('/shared/') ? url.pathname : null;
      });
      const sharedId = decodeURIComponent(path.slice('/shared/'.length));

      // The service moved the project with its headings and tasks into the shared list, out of
      // the owner's own workspace.
      await waitFor(
        'the project, its headings and tasks in the shared list',
        async () =>
          (await holds(devices, sharedId, 'projects', [project.id])) &&
          (await holds(devices, sharedId, 'headings', headingIds)) &&
          (await holds(devices, sharedId, 'items', itemIds)),
        SYNC_MS,
      );
      // In the owner's own workspace each moved row is left as a marker of where it went.
      const left = (await service.feed(ownWorkspace)).filter((row) =>
        [project.id, ...headingIds, ...itemIds].includes(row.id),
      );
      expectEqual(
        sorted(left.map((row) => `${row.table}:${row.id}:${String(row.data.movedTo)}`)),
        sorted([
          `projects:${project.id}:${sharedId}`,
          ...headingIds.map((id) => `headings:${id}:${sharedId}`),
          ...itemIds.map((id) => `items:${id}:${sharedId}`),
        ]),
        "the moved rows in the owner's own workspace",
      );
    },
  },
];
