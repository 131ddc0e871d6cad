// Sharing through the local service: one account shares a project with headings from its sidebar
// menu, which makes a shared list of it, and invites a guest by e-mail from the same dialog;
// another account joins by the dialog's link, the guest by the link in the mail, and the service
// holds the project, its headings and tasks in the shared list. The screens of each step are saved
// at both sizes, light and dark.
import { waitFor, type FlowDriver } from './driver';
import { expectEqual, type Devices, type Flow } from './flowSteps';
import {
  clickControl,
  controlDisabled,
  controlShown,
  controlTexts,
  fieldValue,
  typeInto,
  waitForControl,
  type Control,
} from './roleSteps';
import { chooseTheme, shootHere, shootShared, type SharedShot } from './sharingShots';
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

/** The ids of `table` the service holds in the workspace: neither deleted nor moved away. */
const liveOnService = async (devices: Devices, workspaceId: string, table: string) =>
  (await devices.service.feed(workspaceId))
    .filter((row) => row.table === table && !row.data.deletedAt && !row.data.movedTo)
    .map((row) => row.id);

/** Whether every one of `ids` is live in `table` of the workspace on the service. */
const holds = async (devices: Devices, workspaceId: string, table: string, ids: readonly string[]) => {
  const live = await liveOnService(devices, workspaceId, table);
  return ids.every((id) => live.includes(id));
};

/** Runs the step; when it fails, tells what the device's window showed then. */
async function showingOnFailure<T>(driver: FlowDriver, step: () => Promise<T>): Promise<T> {
  try {
    return await step();
  } catch (error) {
    const shown = await driver.run<string>(
      `return document.querySelector('main')?.innerText ?? '(no main)';`,
    );
    throw new Error(
      `${String(error)}; at ${await driver.url()} the window showed: ${JSON.stringify(shown.slice(0, 600))}`,
    );
  }
}

const sorted = (ids: readonly string[]) => [...ids].sort();

/** The invitation links the service mailed to the address, oldest first. */
const mailedLinks = async (devices: Devices, email: string) =>
  (await devices.service.control<{ links: string[] }>('GET', '/__test/invitations', { email })).links;

/**
 * Opens the join link on the signed-in device as the platform hands it over, waits for the joined
 * screen of the list, saves it and opens the list; answers the list's workspace id.
 */
async function joinByLink(driver: FlowDriver, link: string, listName: string, theme: 'light' | 'dark') {
  await driver.openLink(link);
  const joined: Control = { role: 'heading', name: `You are in "${listName}"` };
  await showingOnFailure(driver, () => waitForControl(driver, joined));
  await shootHere(driver, 'joined', theme, () => waitForControl(driver, joined));
  await clickControl(driver, { role: 'button', name: 'Open' }, [{ role: 'main' }]);
  const path = await waitFor('the shared list open', async () => {
    const url = new URL(await driver.url());
    return url.pathname.startsWith('/shared/') ? url.pathname : null;
  });
  return decodeURIComponent(path.slice('/shared/'.length));
}

/** A page of the app to save: opened by its path, drawn once its heading shows. */
const page = (name: string, path: string, heading: string): SharedShot => ({
  name,
  async reach(driver) {
    await driver.open(path);
    await waitForControl(driver, { role: 'heading', name: heading }, [{ role: 'main' }]);
  },
});

export const SHARING_FLOWS: Flow[] = [
  {
    name: 'sharing: a project with headings shared from its menu; one account joins by its link, a guest by the mailed invitation',
    signsIn: true,
    async run(first, devices: Devices | null) {
      if (devices === null) throw new Error('this flow needs the local service');
      const { service } = devices;
      const stamp = Date.now();
      const owner = `share.owner.${stamp}@example.test`;
      const joiner = `share.joiner.${stamp}@example.test`;
      const guest = `share.guest.${stamp}@example.test`;
      for (const email of [owner, joiner, guest]) await service.control('POST', '/__test/users', { email });

      await first.open('/');
      const ownWorkspace = await signIn(first, service, owner);
      const name = `Trip ${stamp}`;
      const listName = `Shared: ${name}`;
      const { project, headings, items } = await seedProjectWithHeadings(first, stamp, name);
      const itemIds = items.map((item) => item.id);
      const headingIds = headings.map((heading) => heading.id);
      await waitFor(
        'the project, its headings and tasks on the service',
        async () =>
          (await holds(devices, ownWorkspace, 'projects', [project.id])) &&
          (await holds(devices, ownWorkspace, 'headings', headingIds)) &&
          (await holds(devices, ownWorkspace, 'items', itemIds)),
        SYNC_MS,
      );

      // The owner works in the dark theme. The project's row in the sidebar opens it; the row's
      // menu button offers Share…, whose dialog makes the shared list and shows its join link.
      await chooseTheme(first, 'dark');
      await first.open('/inbox');
      const projectRow: Control = { role: 'button', name, partial: true };
      await clickControl(first, projectRow, [{ role: 'navigation' }]);
      await waitFor(
        'the project open',
        async () => new URL(await first.url()).pathname === '/project/' + project.id,
      );
      await clickControl(first, { role: 'button', name: 'Menu' }, [{ role: 'navigation' }, projectRow]);
      await clickControl(first, { role: 'menuitem', name: 'Share…' });
      const dialog: Control[] = [{ role: 'dialog', name: 'Share' }];
      await clickControl(first, { role: 'button', name: 'Share' }, dialog);
      const link = await fieldValue(
        first,
        { role: 'textbox', name: 'Invite link' },
        (value) => value.startsWith('corvane-quoma://join/'),
        dialog,
      );

      // In the same dialog the owner invites the guest by e-mail with the role Guest, chosen by
      // its first letter from the role list; the service mails the guest a link of their own.
      await typeInto(first, { role: 'textbox', name: 'Invite by email (optional)' }, guest, dialog);
      await first.press('Tab');
      await waitForControl(first, { role: 'combobox', name: 'Role' }, dialog);
      await first.press('g');
      await waitFor('the role Guest chosen', () =>
        first.run<boolean>(
          `return document.activeElement?.tagName === 'SELECT' && document.activeElement.value === 'guest';`,
        ),
      );
      await clickControl(first, { role: 'button', name: 'Share' }, dialog);
      const guestLink = await waitFor(
        "the invitation in the guest's mail",
        async () => (await mailedLinks(devices, guest))[0],
        SYNC_MS,
      );
      await waitForControl(first, { role: 'textbox', name: 'Invite by email (optional)' }, dialog);
      expectEqual(
        await first.run<string>(`return document.activeElement?.value ?? '';`),
        '',
        'the e-mail field after the invitation',
      );
      await shootHere(first, 'share-dialog', 'dark', () =>
        waitForControl(first, { role: 'button', name: 'Share' }, dialog),
      );

      // The other account opens the dialog's link, joins and opens the list.
      const second = await devices.another();
      await second.open('/');
      await signIn(second, service, joiner);
      const sharedId = await joinByLink(second, link, listName, 'light');
      const sharedPath = '/shared/' + encodeURIComponent(sharedId);

      // The service moved the project with its headings and tasks into the shared list and left a
      // marker of where each went in the owner's own workspace.
      await waitFor(
        'the project, its headings and tasks in the shared list',
        async () =>
          (await holds(devices, sharedId, 'projects', [project.id])) &&
          (await holds(devices, sharedId, 'headings', headingIds)) &&
          (await holds(devices, sharedId, 'items', itemIds)),
        SYNC_MS,
      );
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

      // The guest, in the dark theme, joins the same list by the mailed link.
      const third = await devices.another();
      await third.open('/');
      await signIn(third, service, guest);
      await chooseTheme(third, 'dark');
      expectEqual(await joinByLink(third, guestLink, listName, 'dark'), sharedId, "the guest's list");

      // The owner closes the dialog and opens the shared list from the sidebar: every device
      // shows the project with its headings and tasks.
      const section: Control[] = [{ role: 'main' }, { role: 'region', name }];
      const row = (title: string): Control => ({ role: 'button', name: title });
      const rowOn = (driver: FlowDriver, title: string) => controlShown(driver, row(title), section);
      await first.press('Escape');
      await waitFor('the share dialog closed', async () => !(await controlShown(first, dialog[0]!)));
      await clickControl(first, { role: 'button', name: listName }, [{ role: 'navigation' }]);
      for (const [device, who] of [
        [first, 'owner'],
        [second, 'joiner'],
        [third, 'guest'],
      ] as const) {
        await showingOnFailure(device, async () => {
          for (const heading of headings)
            await waitForControl(device, { role: 'heading', name: heading.title }, section);
          for (const item of items) await waitForControl(device, row(item.title), section);
        }).catch((error: unknown) => {
          throw new Error(`the ${who}'s shared list: ${String(error)}`);
        });
      }

      // Both edit: a task the owner adds under the project reaches the joiner through the change
      // stream, and one the joiner completes leaves the owner's list.
      await waitFor(
        'a change stream open on each device',
        async () =>
          (await service.control<{ streams: number }>('GET', '/__test/streams', { email: owner })).streams >=
            1 &&
          (await service.control<{ streams: number }>('GET', '/__test/streams', { email: joiner })).streams >=
            1,
        SYNC_MS,
      );
      const added = 'Buy travel insurance';
      await typeInto(first, { role: 'textbox', name: `Add a task to «${name}»` }, added, section);
      await first.press('Enter');
      await waitFor("the added task on the joiner's screen", () => rowOn(second, added), SYNC_MS);
      const [loose, night, packing] = items as [(typeof items)[0], (typeof items)[0], (typeof items)[0]];
      await clickControl(second, row(loose.title), section);
      await waitFor(
        "the completed task gone from the owner's screen",
        async () => !(await rowOn(first, loose.title)),
        SYNC_MS,
      );
      const onServiceItem = async (id: string) =>
        (await service.feed(sharedId)).find((entry) => entry.table === 'items' && entry.id === id)?.data;
      expectEqual(
        Boolean((await onServiceItem(loose.id))?.completedAt),
        true,
        'the completion on the service',
      );

      // The owner assigns a task to the joiner with the row's picker; the joiner finds it under
      // Assignments, with the list it comes from.
      await clickControl(first, { role: 'button', name: 'Assign', beside: night.title }, section);
      await clickControl(first, { role: 'menuitem', name: joiner, partial: true });
      await waitFor(
        'the assignment on the service',
        async () => typeof (await onServiceItem(night.id))?.assigneeId === 'string',
        SYNC_MS,
      );
      await second.open('/assignments');
      const assignedRow: Control[] = [{ role: 'main' }, { role: 'list', name: 'Assignments' }];
      await showingOnFailure(second, () =>
        waitForControl(second, { role: 'listitem', name: night.title, partial: true }, assignedRow),
      );
      const assigned = await controlTexts(second, { role: 'listitem' }, assignedRow);
      expectEqual(
        assigned.map((text) => [text.includes(night.title), text.includes(`from ${listName}`)]),
        [[true, true]],
        "the joiner's assignments: the task and the list it comes from",
      );

      // The joiner opens the task from its title: its own page, whose title the joiner changes;
      // the owner's list shows the new title through the change stream.
      await second.open(sharedPath);
      await clickControl(second, { ...row(night.title), nth: 1 }, section);
      const itemPath = `/shared/${sharedId}/item/${night.id}`;
      await waitFor(
        'the shared item page',
        async () => decodeURIComponent(new URL(await second.url()).pathname) === itemPath,
      );
      // The title field is read out by the title it holds.
      const titleField = (title: string): Control => ({ role: 'textbox', name: title });
      await fieldValue(second, titleField(night.title), (value) => value === night.title, [
        { role: 'main' },
      ]);
      const renamed = `${night.title} to Vienna`;
      await clickControl(second, titleField(night.title), [{ role: 'main' }]);
      await second.press('End');
      await second.type(' to Vienna');
      await second.press('Enter');
      await waitFor("the new title on the owner's list", () => rowOn(first, renamed), SYNC_MS);
      await waitFor(
        'the new title on the service',
        async () => (await onServiceItem(night.id))?.title === renamed,
        SYNC_MS,
      );
      const itemPage = (name: string, title: string): SharedShot => ({
        name,
        async reach(driver) {
          await driver.open(itemPath);
          await fieldValue(driver, titleField(title), (value) => value === title, [{ role: 'main' }]);
          // The comment field is a rich-text editor that loads after the page: drawn once it takes text.
          await waitFor('the comment field', () =>
            driver.run<boolean>(
              `return document.querySelector('main .cvn-activity__box [contenteditable="true"]') !== null;`,
            ),
          );
        },
      });

      // The guest sees the list without its add forms or moves, and its completion buttons take
      // no press: a task the owner adds later reaches the guest, and the guest's tasks stay open
      // on the service.
      for (const control of [
        { role: 'textbox', name: 'Add a task…' },
        { role: 'textbox', name: `Add a task to «${name}»` },
        { role: 'button', name: 'Make personal' },
      ] as const) {
        expectEqual(
          await controlShown(third, control, [{ role: 'main' }]),
          false,
          `the guest's ${control.role} "${control.name}"`,
        );
      }
      expectEqual(
        await controlDisabled(third, row(packing.title), section),
        true,
        "the guest's completion button",
      );
      const later = 'Print the tickets';
      await typeInto(first, { role: 'textbox', name: `Add a task to «${name}»` }, later, section);
      await first.press('Enter');
      await waitFor("the later task on the guest's screen", () => rowOn(third, later), SYNC_MS);
      expectEqual(
        await rowOn(third, packing.title),
        true,
        "the guest's open task, on the guest's screen",
      );
      expectEqual(
        Boolean((await onServiceItem(packing.id))?.completedAt),
        false,
        "the guest's open task, on the service",
      );
      const guestItem = itemPage('shared-item-guest', renamed);
      await guestItem.reach(third);
      expectEqual(
        await third.run<boolean>(`return document.querySelector('main textarea')?.readOnly === true;`),
        true,
        "the title field on the guest's item page: read only",
      );
      await shootHere(third, guestItem.name, 'dark', guestItem.reach);
      await third.open(sharedPath);
      await shootHere(third, 'shared-list-guest', 'dark', () => waitForControl(third, row(later), section));

      await shootShared(second, [
        page('shared-list', sharedPath, listName),
        page('assignments-joiner', '/assignments', 'Assignments'),
        itemPage('shared-item', renamed),
      ]);

      await shootShared(first, [page('shared-list-owner', sharedPath, listName)]);
      await first.open(sharedPath);

      // The owner moves the project back to personal: it leaves the shared list on every device
      // and the service holds it, its headings and tasks in the owner's workspace again.
      await clickControl(first, { role: 'button', name: 'Make personal' }, section);
      await clickControl(first, { role: 'button', name: 'Make personal' }, [
        { role: 'dialog', name: `Make «${name}» personal?` },
      ]);
      await waitFor(
        "the project back in the owner's workspace",
        async () =>
          (await holds(devices, ownWorkspace, 'projects', [project.id])) &&
          (await holds(devices, ownWorkspace, 'headings', headingIds)) &&
          (await holds(devices, ownWorkspace, 'items', itemIds)) &&
          !(await holds(devices, sharedId, 'projects', [project.id])),
        SYNC_MS,
      );
      await waitForControl(first, { role: 'button', name, partial: true }, [{ role: 'navigation' }]);
      await second.open(sharedPath);
      await showingOnFailure(second, () =>
        waitForControl(
          second,
          { role: 'heading', name: 'Nothing in this list yet' },
          [{ role: 'main' }],
          SYNC_MS,
        ),
      );
      // The task assigned in the list has left it: nothing is assigned to the joiner any more.
      await second.open('/assignments');
      await showingOnFailure(second, () =>
        waitForControl(
          second,
          { role: 'heading', name: 'Nothing is assigned to you' },
          [{ role: 'main' }],
          SYNC_MS,
        ),
      );

      await shootShared(first, [page('assignments', '/assignments', 'Assignments')]);
    },
  },
];
