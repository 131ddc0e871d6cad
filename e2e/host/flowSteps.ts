// The steps and checks the whole-app flows share: stored rows, rows on screen, shortcuts pressed
// until they are heard, and capturing a task through Quick Add.
import { waitFor, type FlowDriver, type Road } from './driver';
import type { SyncService } from './syncService';

export interface Flow {
  name: string;
  /** A first start on an empty data folder; otherwise the device has been used before. */
  firstRun?: boolean;
  /** The roads the flow runs on; both when left out. */
  roads?: readonly Road[];
  /**
   * Signs in against the local service: the flow runs on the signed-in end-to-end client and
   * gets the service and further devices. The service has one fixed port, so such flows must
   * not overlap.
   */
  signsIn?: boolean;
  run(driver: FlowDriver, devices: Devices | null): Promise<void>;
}

/** What a flow that signs in has at hand besides its first device. */
export interface Devices {
  service: SyncService;
  /** Another device on the same client, with storage of its own, its data folder empty. */
  another(): Promise<FlowDriver>;
  /** Takes the device off the network or puts it back on. */
  setOffline(driver: FlowDriver, offline: boolean): Promise<void>;
}

/** The flows that run on `road`. */
export const flowsOn = (flows: readonly Flow[], road: Road) =>
  flows.filter((flow) => flow.roads === undefined || flow.roads.includes(road));

/**
 * JSON with the keys of every object in sorted order: the real window answers an object's keys in
 * an order of its own, so results compare by content, not by the order they were written in.
 */
export function canonicalJson(value: unknown): string {
  return JSON.stringify(value, (_key, inner: unknown) =>
    inner !== null && typeof inner === 'object' && !Array.isArray(inner)
      ? Object.fromEntries(Object.entries(inner).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : inner,
  );
}

export function expectEqual(actual: unknown, expected: unknown, what: string): void {
  const a = canonicalJson(actual);
  const e = canonicalJson(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

export interface StoredItem {
  id: string;
  title: string;
  order: string;
  projectId: string | null;
  completedAt?: string | null;
  deletedAt?: string | null;
  scheduledFor?: string | null;
  evening?: boolean;
  someday?: boolean;
  tags?: string[];
  recurrence?: { freq: string } | null;
  headingId?: string | null;
}

export interface ScreenRow {
  id: string;
  title: string;
  done: boolean;
}

export const storedItems = (driver: FlowDriver) =>
  driver.run<StoredItem[]>(`return await storedRows('items');`);
export const rows = (driver: FlowDriver) => driver.run<ScreenRow[]>(`return rowsOnScreen();`);
export const live = (item: StoredItem) => !item.deletedAt;

/**
 * Presses a shortcut until `done` holds, three times at most: a press while the screen is still
 * settling can go unheard, and a person presses again.
 */
export async function pressUntil(
  driver: FlowDriver,
  key: string,
  what: string,
  done: () => Promise<boolean>,
  before: () => Promise<unknown> = async () => undefined,
): Promise<void> {
  for (let attempt = 1; ; attempt += 1) {
    await before();
    await driver.press(key);
    try {
      await waitFor(what, done, 3_000);
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

/**
 * Opens Quick Add with the app's shortcut (Control+Enter), types `text` and adds it; answers the
 * stored task, found by its title: `text` itself unless the app reads words out of it.
 */
export async function captureTask(driver: FlowDriver, text: string, storedTitle = text): Promise<StoredItem> {
  await waitFor('the screen', () =>
    driver.run<boolean>(`return document.querySelector('main h1') !== null;`),
  );
  const titleFocused = () =>
    driver.run<boolean>(
      `const field = document.activeElement; return field !== null && (field.tagName === 'TEXTAREA' || field.tagName === 'INPUT' || field.isContentEditable);`,
    );
  await pressUntil(driver, 'Control+Enter', 'the title field of the new task', titleFocused, () =>
    driver.run(`document.activeElement?.blur(); return null;`),
  );
  await driver.type(text);
  const typed = await driver.run<string>(`return document.activeElement?.value ?? '';`);
  expectEqual(typed, text, 'the typed title');
  await driver.press('Enter');
  try {
    const stored = await waitFor(`the stored task "${storedTitle}"`, async () =>
      (await storedItems(driver)).find((item) => item.title === storedTitle && live(item)),
    );
    // Until Quick Add has gone, its layer covers the rows: a click on one would not reach it.
    await waitFor('Quick Add closed', () =>
      driver.run<boolean>(`return document.querySelector('[role="dialog"]') === null;`),
    );
    return stored;
  } catch (error) {
    const titles = (await storedItems(driver)).map((item) => item.title);
    throw new Error(`${String(error)}; stored: ${JSON.stringify(titles)}; at ${await driver.url()}`);
  }
}

/** The stored item of `id`, deleted or not. */
export async function storedItem(driver: FlowDriver, id: string): Promise<StoredItem | undefined> {
  return (await storedItems(driver)).find((item) => item.id === id);
}

/** Whether the list on screen shows the row of `id`. */
export async function rowShown(driver: FlowDriver, id: string): Promise<boolean> {
  return (await rows(driver)).some((row) => row.id === id);
}

/** Gives the keyboard focus to the row of `id`, as a click or the arrows would. */
export async function focusRow(driver: FlowDriver, id: string): Promise<void> {
  await driver.run(
    `const [id] = args; document.querySelector('main [data-item-id="' + id + '"]').focus(); return null;`,
    id,
  );
}

/** The id of the row that holds the focus, or null. */
export const focusedRow = (driver: FlowDriver) =>
  driver.run<string | null>(
    `return document.activeElement?.closest('[data-item-id]')?.dataset.itemId ?? null;`,
  );

export const rowCheck = `const [id] = args; return document.querySelector('[data-item-id="' + id + '"] .check-control, [data-item-id="' + id + '"] button[aria-pressed]');`;
