// The Todoist import as a person does it: a project's CSV export picked in the file chooser on the
// data page, confirmed, then seen as a project with its heading, tasks, tags and dates; the undo key
// takes none of it back, since the import stays outside the undo history.
import { join } from 'node:path';
import { waitFor, type FlowDriver } from './driver';
import { expectEqual, type Flow } from './flowSteps';

const GARDEN_CSV = join(__dirname, 'fixtures', 'Garden.csv');

interface StoredRow {
  id: string;
  name?: string;
  title?: string;
  projectId?: string | null;
  headingId?: string | null;
  parentId?: string | null;
  tags?: string[];
  scheduledFor?: string | null;
  deletedAt?: string | null;
}

const liveRows = (driver: FlowDriver, table: string) =>
  driver
    .run<StoredRow[]>(`const [table] = args; return await storedRows(table);`, table)
    .then((rows) => rows.filter((row) => !row.deletedAt));

/** The element whose own text is `text` among those the selector finds, or null. */
const withText = `const [selector, text] = args; return [...document.querySelectorAll(selector)].find((element) => element.textContent.trim().startsWith(text)) ?? null;`;

async function clickWhenShown(driver: FlowDriver, selector: string, text: string): Promise<void> {
  await waitFor(`"${text}" on screen`, () =>
    driver.run<boolean>(`return (await (async () => { ${withText} })()) !== null;`, selector, text),
  );
  await driver.click(withText, selector, text);
}

const importFlow: Flow = {
  name: 'Todoist import: a CSV export picked on the data page becomes a project with its heading, tags and dates',
  async run(driver) {
    await driver.open('/settings/data');
    await waitFor('the import section', () =>
      driver.run<boolean>(`return document.querySelector('input[type="file"][accept*=".csv"]') !== null;`),
    );
    await driver.chooseFiles(
      [GARDEN_CSV],
      `return document.querySelector('input[type="file"][accept*=".csv"]');`,
    );
    const summary = await waitFor('the confirmation', () =>
      driver.run<string | null>(
        `return document.querySelector('[role="alertdialog"]')?.textContent ?? null;`,
      ),
    );
    expectEqual(summary.includes('This creates 1 projects, 1 headings and 3 tasks.'), true, 'the summary');
    await driver.screenshot('todoist-import-confirm');
    await clickWhenShown(driver, '[role="alertdialog"] button', 'Import');
    await waitFor('the result on the choose row', () =>
      driver.run<boolean>(
        `return document.body.textContent.includes('Done: 3 tasks, 1 projects, 1 headings.');`,
      ),
    );

    const [project] = (await liveRows(driver, 'projects')).filter((row) => row.name === 'Garden');
    const [heading] = (await liveRows(driver, 'headings')).filter((row) => row.title === 'Грядки');
    const items = await liveRows(driver, 'items');
    const item = (title: string) => items.find((row) => row.title === title);
    expectEqual(
      [item('Buy seeds')?.projectId, item('Buy seeds')?.tags, item('Buy seeds')?.headingId ?? null],
      [project?.id, ['shopping'], null],
      'the task outside the section',
    );
    expectEqual(
      [item('Вскопать грядки')?.headingId, item('Вскопать грядки')?.tags],
      [heading?.id, ['дача']],
      'the task under the heading',
    );
    expectEqual(item('Полить рассаду')?.parentId, item('Вскопать грядки')?.id, 'the subtask');
    expectEqual(
      item('Buy seeds')?.scheduledFor === item('Вскопать грядки')?.scheduledFor,
      true,
      'both "tomorrow"',
    );

    await driver.press('Control+z');
    await driver.open(`/project/${project?.id}`);
    await waitFor('the project with its heading and rows', () =>
      driver.run<boolean>(
        `const text = document.querySelector('main')?.textContent ?? '';
        return ['Garden', 'Грядки', 'Buy seeds', 'Вскопать грядки', '#shopping', 'Tomorrow'].every((part) => text.includes(part));`,
      ),
    );
    expectEqual((await liveRows(driver, 'items')).length, 3, 'the imported tasks after the undo key');
    await driver.screenshot('todoist-import-project');
  },
};

export const IMPORT_FLOWS: Flow[] = [importFlow];
