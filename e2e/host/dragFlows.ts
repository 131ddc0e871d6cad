// Whole-app flows with the mouse dragging: a row filed onto a project of the sidebar, rows
// reordered in a list and kept so across a restart, and a card of a project's board dragged into
// its Done column.
//
// They run on the web build only. In the real window, WebKitWebDriver's pointer actions press the
// mouse and the page sees dragstart, but the moves that follow arrive as plain mouse moves and the
// release as a mouseup, never as dragover or drop: the engine's drag follows the display's own
// pointer. Moving that pointer under Xvfb (xdotool) brings dragenter but no dragover, and the drop
// only now and then, so no drag there would hold three runs in a row.
import { waitFor, type FlowDriver, type Point, type Road } from './driver';
import { expectEqual, live, rows, storedItem, storedItems, type Flow } from './flowSteps';

const CHROMIUM_ONLY: readonly Road[] = ['chromium'];

/**
 * The point at `fx`, `fy` (fractions of its width and height) of the first element `selector`
 * matches, or null while there is none on screen.
 */
const pointOf = (driver: FlowDriver, selector: string, fx = 0.5, fy = 0.5) =>
  waitFor(`${selector} on screen`, () =>
    driver.run<Point | null>(
      `const [selector, fx, fy] = args;
      const element = document.querySelector(selector);
      if (!element) return null;
      element.scrollIntoView({ block: 'nearest' });
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 ? { x: box.left + box.width * fx, y: box.top + box.height * fy } : null;`,
      selector,
      fx,
      fy,
    ),
  );

const rowSelector = (id: string) => `main [role="listitem"][data-item-id="${id}"]`;

/** The ids of the rows on screen, in their order. */
const rowIds = async (driver: FlowDriver) => (await rows(driver)).map((row) => row.id);

/** The ids of the live stored items that pass `keep`, in their stored order. */
async function storedOrder(driver: FlowDriver, keep: (item: { projectId: string | null }) => boolean) {
  return (await storedItems(driver))
    .filter((item) => live(item) && keep(item))
    .sort((a, b) => (a.order < b.order ? -1 : a.order > b.order ? 1 : 0))
    .map((item) => item.id);
}

const project = (id: string, name: string, order: string) => ({
  id,
  name,
  areaId: null,
  parentId: null,
  workflowId: 'simple',
  order,
});

/** Rows 1 to 4 in the Inbox, and two empty projects in the sidebar. */
async function seedInboxAndProjects(driver: FlowDriver): Promise<void> {
  await driver.run(
    `const [projects] = args;
    const iso = new Date().toISOString();
    await window.__cvnTest.seed({ projects: projects.map((project) => ({ ...project, createdAt: iso, updatedAt: iso })) });
    await seedItems([
      { id: 'dr-1', title: 'Repot the fern', inbox: true },
      { id: 'dr-2', title: 'Renew the library card', inbox: true },
      { id: 'dr-3', title: 'Descale the kettle', inbox: true },
      { id: 'dr-4', title: 'Order printer ink', inbox: true },
    ]);
    return null;`,
    [project('dr-garden', 'Garden', 'V1'), project('dr-office', 'Home office', 'V2')],
  );
}

const dragFlow: Flow = {
  roads: CHROMIUM_ONLY,
  name: 'drag: a row onto a project of the sidebar, then a row above another; a restart keeps the order',
  async run(driver) {
    await driver.open('/inbox');
    await seedInboxAndProjects(driver);
    await waitFor('the seeded rows', async () => (await rowIds(driver)).join() === 'dr-1,dr-2,dr-3,dr-4');

    await driver.drag(
      await pointOf(driver, rowSelector('dr-1')),
      await pointOf(driver, '[data-project-id="dr-garden"]'),
    );
    await waitFor(
      'the row filed in Garden',
      async () => (await storedItem(driver, 'dr-1'))?.projectId === 'dr-garden',
    );
    await waitFor('the row gone from the Inbox', async () => !(await rowIds(driver)).includes('dr-1'));
    expectEqual(
      (await storedItem(driver, 'dr-2'))?.projectId ?? null,
      null,
      'the row next to it, left in the Inbox',
    );

    // Let go over the upper part of a row, the dragged one lands above it.
    await driver.drag(
      await pointOf(driver, rowSelector('dr-4')),
      await pointOf(driver, rowSelector('dr-2'), 0.5, 0.25),
    );
    const reordered = ['dr-4', 'dr-2', 'dr-3'];
    await waitFor(
      'the stored order',
      async () => (await storedOrder(driver, (item) => item.projectId === null)).join() === reordered.join(),
    );
    await waitFor(
      'the rows in the new order',
      async () => (await rowIds(driver)).join() === reordered.join(),
    );
    await driver.screenshot('drag-reordered');

    await driver.restart();
    await driver.open('/inbox');
    await waitFor(
      'the order after a restart',
      async () => (await rowIds(driver)).join() === reordered.join(),
    );
    await driver.open('/project/dr-garden');
    await waitFor(
      'the filed row in Garden after a restart',
      async () => (await rowIds(driver)).join() === 'dr-1',
    );
  },
};

/** A project with two headings and a row under each; the board shows it by status. */
async function seedHeadedProject(driver: FlowDriver): Promise<void> {
  await driver.run(
    `const [project] = args;
    const iso = new Date().toISOString();
    await window.__cvnTest.seed({
      projects: [{ ...project, createdAt: iso, updatedAt: iso }],
      headings: [
        { id: 'bd-h1', projectId: project.id, title: 'Prepare the beds', order: 'V1', createdAt: iso, updatedAt: iso },
        { id: 'bd-h2', projectId: project.id, title: 'Sow', order: 'V2', createdAt: iso, updatedAt: iso },
      ],
    });
    await seedItems([
      { id: 'bd-1', title: 'Dig in the compost', projectId: project.id, headingId: 'bd-h1' },
      { id: 'bd-2', title: 'Sow the carrots', projectId: project.id, headingId: 'bd-h2' },
    ]);
    return null;`,
    project('bd-veg', 'Vegetable patch', 'V1'),
  );
}

const headingTitles = (driver: FlowDriver) =>
  driver.run<string[]>(
    `return [...document.querySelectorAll('main [data-heading-id]')].map((heading) => heading.textContent.trim());`,
  );

/** The card ids of each column of the board on screen, by column key. */
const boardColumns = (driver: FlowDriver) =>
  driver.run<Record<string, string[]>>(
    `return Object.fromEntries([...document.querySelectorAll('main .board-column[data-col-key]')].map((column) =>
      [column.dataset.colKey, [...column.querySelectorAll('[data-card-id]')].map((card) => card.dataset.cardId)]));`,
  );

const boardFlow: Flow = {
  roads: CHROMIUM_ONLY,
  name: 'board: a project with headings shown as a board, a card dragged into Done is stored done',
  async run(driver) {
    await driver.open('/inbox');
    await seedHeadedProject(driver);
    await driver.open('/project/bd-veg');
    await waitFor('both rows under their headings', async () => {
      const titles = await headingTitles(driver);
      const ids = await rowIds(driver);
      return (
        titles.some((title) => title.includes('Prepare the beds')) &&
        titles.some((title) => title.includes('Sow')) &&
        ids.join() === 'bd-1,bd-2'
      );
    });

    await driver.click(`return document.querySelector('main button[aria-label="Display options"]');`);
    await driver.click(
      `return [...document.querySelectorAll('.view-toolbar__layout')].find((button) => button.textContent.trim() === 'Board') ?? null;`,
    );
    await driver.press('Escape');
    expectEqual(
      await waitFor('the board by status', async () => {
        const columns = await boardColumns(driver);
        return Object.keys(columns).length === 2 ? columns : null;
      }),
      { todo: ['bd-1', 'bd-2'], done: [] },
      'the cards by column',
    );

    // Let go over the free space under the Done column's head: a drop on the column itself.
    await driver.drag(
      await pointOf(driver, '[data-card-id="bd-1"]'),
      await pointOf(driver, 'main .board-column[data-col-key="done"]', 0.5, 0.6),
    );
    const done = await waitFor('the card stored done', async () => {
      const item = await storedItem(driver, 'bd-1');
      return item?.completedAt ? item : null;
    });
    expectEqual(
      [done.projectId, (await storedItem(driver, 'bd-2'))?.completedAt ?? null],
      ['bd-veg', null],
      'the card still in its project; the other card open',
    );
    await waitFor('the card in the Done column', async () => {
      const columns = await boardColumns(driver);
      return columns.done?.join() === 'bd-1' && columns.todo?.join() === 'bd-2';
    });
    await driver.screenshot('board-card-done');
  },
};

/** A project whose first heading has no rows, a loose row above it and a row under the second heading. */
async function seedEmptyHeading(driver: FlowDriver): Promise<void> {
  await driver.run(
    `const [project] = args;
    const iso = new Date().toISOString();
    await window.__cvnTest.seed({
      projects: [{ ...project, createdAt: iso, updatedAt: iso }],
      headings: [
        { id: 'eh-h1', projectId: project.id, title: 'Harvest', order: 'V1', createdAt: iso, updatedAt: iso },
        { id: 'eh-h2', projectId: project.id, title: 'Sow', order: 'V2', createdAt: iso, updatedAt: iso },
      ],
    });
    await seedItems([
      { id: 'eh-1', title: 'Pick the beans', projectId: project.id },
      { id: 'eh-2', title: 'Sow the radishes', projectId: project.id, headingId: 'eh-h2' },
    ]);
    return null;`,
    project('eh-veg', 'Allotment', 'V1'),
  );
}

const emptyHeadingFlow: Flow = {
  roads: CHROMIUM_ONLY,
  name: 'drag: a row let go in the space under a heading without rows moves under that heading',
  async run(driver) {
    await driver.open('/inbox');
    await seedEmptyHeading(driver);
    await driver.open('/project/eh-veg');
    await waitFor('the rows and both headings', async () => {
      const titles = await headingTitles(driver);
      return titles.length === 2 && (await rowIds(driver)).join() === 'eh-1,eh-2';
    });
    // The space opens right under the heading once the drag starts: let go in its middle.
    const heading = await pointOf(driver, 'main [data-heading-id="eh-h1"]', 0.5, 1);
    await driver.drag(await pointOf(driver, rowSelector('eh-1')), { x: heading.x, y: heading.y + 18 });
    await waitFor(
      'the row stored under the empty heading',
      async () => (await storedItem(driver, 'eh-1'))?.headingId === 'eh-h1',
    );
    expectEqual(
      (await storedItem(driver, 'eh-2'))?.headingId ?? null,
      'eh-h2',
      'the row under the other heading, left there',
    );
    await waitFor(
      'no drop space left once the drag ended',
      async () => (await driver.run<number>(`return document.querySelectorAll('.section-drop__space').length;`)) === 0,
    );
    await driver.screenshot('drag-empty-heading');
  },
};

export const DRAG_FLOWS: Flow[] = [dragFlow, boardFlow, emptyHeadingFlow];
