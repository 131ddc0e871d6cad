/**
 * Today's first frame as the program starts: a database of 10,000 and of 50,000 items with a long
 * history (most rows completed, deleted or placed elsewhere, 80 open rows that Today shows:
 * overdue, for today, for this evening, with a deadline today or past), from the stores' cold
 * start (the five shared stores created and loading, the Today screen mounted, as the root does it)
 * to the first frame showing Today's rows, drawn with the program's stylesheet in a host 800 px
 * high. The first frame holds the rows the window shows: the first of Today's rows in their
 * sections' order, reaching past the host's bottom (or all of them); the rest are drawn in slices
 * after it. The items store reads the whole table only after that frame; each run waits for it and
 * for the slices (not counted) and checks that Today then shows every one of its rows, in order.
 *
 * Against it, in the same run and interleaved with it, a plain page: the cheapest raw IndexedDB
 * read that finds those rows, then the rows drawn as simple DOM rows under their section headings
 * (all 80: its cost is the read). The items table indexes its open dated rows by their first day
 * and its rows by completion, so the plain page reads through those two indexes. Recorded beside
 * them, without a budget: the plain page reading the whole table, as it had to before the table
 * had those indexes, and the framework's floor, the same Today screen mounted over stores that
 * already hold every row (no database read), to the same first frame.
 *
 * A figure is the work until the rows are in the page plus the next frame's work through its
 * style and layout; the wait for the display is not counted (see frameCost.ts).
 */

import { createPinia, setActivePinia } from 'pinia';
import { createApp } from 'vue';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import {
  addDaysToKey,
  localDateKey,
  setEngine,
  useAreasStore,
  useAssetsStore,
  useHeadingsStore,
  useItemsStore,
  useProjectsStore,
  type Item,
} from '../../../../client/core/index';
import { OPEN_DAY, openDayBound } from '../../../../client/core/db/openDayIndex';
import { makeArea, makeItem, makeProject, richTextDoc } from '../../../../client/core/testing/fixtures/rows';
import TodayScreen from '../../../../client/lists/screens/today/TodayScreen.vue';
import { frameWork } from '../frameCost';
import { check, type Measurement, ms, nextFrame, quantile, relativeTo, type Report } from '../measure';
import { AREA_COUNT, bulkWrite, itemId, PROJECT_COUNT, range, withEngine } from '../seed';
import { withStylesheet } from '../stylesheet';

const SIZES = [10_000, 50_000] as const;
/** The open rows Today shows, spread over the history. */
const TODAY_ROWS = 80;
/** Rows completed earlier today: Done today's heading, folded. */
const DONE_TODAY = 3;
const WARM_UP_RUNS = 1;
const MEASURED_RUNS = 7;
const MAX_RATIO = 1.2;

type TodayPlace = 'overdue' | 'day' | 'evening' | 'deadline' | 'pastDeadline';
const PLACES: readonly TodayPlace[] = [
  'overdue',
  'overdue',
  'day',
  'day',
  'day',
  'evening',
  'deadline',
  'pastDeadline',
];

/** The rows and what Today must show of them: the open sections' ids in screen order. */
interface History {
  rows: Item[];
  shown: string[];
}

const orderOf = (index: number) => `V${String((index * 7919) % 1_000_003).padStart(7, '0')}`;

/** The instant of the local day's minute, as stored. */
function localInstant(day: string, hours: number, minutes: number): string {
  const [year, month, date] = day.split('-').map(Number) as [number, number, number];
  return new Date(year, month - 1, date, hours, minutes).toISOString();
}

/** What a long-used database holds besides Today's rows: mostly completions, then rows elsewhere. */
function pastRow(index: number, today: string, doneToday: { left: number }): Item {
  const fields: Partial<Item> = {
    title: `Row ${index} of the history`,
    order: orderOf(index),
  };
  if (index % 3 === 0) fields.projectId = `project-${index % PROJECT_COUNT}`;
  else if (index % 9 === 1) fields.areaId = `area-${index % AREA_COUNT}`;
  if (index % 6 === 1) fields.parentId = itemId(index - 1);
  if (index % 5 === 0) fields.body = richTextDoc(`Notes on row ${index}: who, where, what was agreed.`);
  if (index % 7 === 0) fields.tags = ['work', 'errand'];
  const past = addDaysToKey(today, -1 - (index % 900));
  const kind = index % 20;
  if (kind < 14) {
    if (index % 2 === 0) fields.scheduledFor = past;
    if (index % 7 === 0) fields.dueAt = localInstant(past, 17, 0);
    fields.state = 'done';
    fields.completedAt = doneToday.left-- > 0 ? localInstant(today, 0, 1) : localInstant(past, 18, 30);
  } else if (kind === 14) {
    fields.someday = true;
    fields.scheduledFor = past;
  } else if (kind === 15) {
    fields.scheduledFor = past;
    fields.deletedAt = localInstant(past, 19, 0);
  } else if (kind < 18) fields.scheduledFor = addDaysToKey(today, 1 + (index % 60));
  else if (kind === 18) fields.projectId ??= `project-${index % PROJECT_COUNT}`;
  else fields.inbox = true;
  return makeItem(itemId(index), fields);
}

function todayRow(index: number, place: TodayPlace, today: string): Item {
  const fields: Partial<Item> = {
    title: `Row ${index} for today`,
    order: orderOf(index),
  };
  if (index % 3 === 0) fields.projectId = `project-${index % PROJECT_COUNT}`;
  if (index % 4 === 0) fields.tags = ['focus'];
  if (place === 'overdue') fields.scheduledFor = addDaysToKey(today, -1 - (index % 10));
  else if (place === 'day') fields.scheduledFor = today;
  else if (place === 'evening') Object.assign(fields, { scheduledFor: today, evening: true });
  else if (place === 'deadline') fields.dueAt = localInstant(today, 23, 59);
  else fields.dueAt = localInstant(addDaysToKey(today, -3), 12, 0);
  return makeItem(itemId(index), fields);
}

function history(count: number): History {
  const today = localDateKey(new Date());
  const step = Math.floor(count / TODAY_ROWS);
  const doneToday = { left: DONE_TODAY };
  const sections: Record<'overdue' | 'daytime' | 'evening', Item[]> = {
    overdue: [],
    daytime: [],
    evening: [],
  };
  const rows = range(count, (index) => {
    const slot = Math.floor(index / step);
    if (index % step !== step >> 1 || slot >= TODAY_ROWS) return pastRow(index, today, doneToday);
    const place = PLACES[slot % PLACES.length] as TodayPlace;
    const row = todayRow(index, place, today);
    const section =
      place === 'overdue' || place === 'pastDeadline'
        ? 'overdue'
        : place === 'evening'
          ? 'evening'
          : 'daytime';
    sections[section].push(row);
    return row;
  });
  const byOrder = (list: Item[]) => list.sort((a, b) => (a.order < b.order ? -1 : 1)).map((row) => row.id);
  return {
    rows,
    shown: [...byOrder(sections.overdue), ...byOrder(sections.daytime), ...byOrder(sections.evening)],
  };
}

function pageHost(): HTMLElement {
  const host = document.createElement('main');
  host.dataset.scrollRoot = '';
  host.style.cssText = 'display: block; width: 1000px; height: 800px; overflow: auto;';
  document.body.append(host);
  return host;
}

/** The work until the rows are in the page, then the next frame's through its style and layout. */
async function toFrame(start: number, host: HTMLElement): Promise<number> {
  const ready = performance.now() - start;
  let frameStart = Number.NaN;
  requestAnimationFrame(() => (frameStart = performance.now()));
  return ready + (await frameWork(() => frameStart, host));
}

const shownIds = (host: HTMLElement) =>
  [...host.querySelectorAll<HTMLElement>('[data-item-id]')].map((row) => row.dataset.itemId ?? '');

/** The shared stores, created as the root creates them. */
function sharedStores() {
  const pinia = createPinia();
  setActivePinia(pinia);
  const stores = [useItemsStore(), useAreasStore(), useProjectsStore(), useHeadingsStore(), useAssetsStore()];
  return { pinia, reloads: () => Promise.all(stores.map((store) => store.reload())) };
}

function todayApp(pinia: ReturnType<typeof createPinia>, router: Router) {
  return createApp(TodayScreen).use(pinia).use(router);
}

async function todayRouter(): Promise<Router> {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:rest(.*)*', component: { render: () => null } }],
  });
  await router.push('/today');
  return router;
}

/** The program's start over the database: the stores' first loads with Today mounted, to its frame. */
async function todayStart(expected: readonly string[]): Promise<number> {
  const router = await todayRouter();
  const host = pageHost();
  const start = performance.now();
  const { pinia, reloads } = sharedStores();
  const app = todayApp(pinia, router);
  const shown = firstScreenShown(host, expected);
  app.mount(host);
  const loads = reloads();
  try {
    await shown;
    const elapsed = await toFrame(start, host);
    checkFirstScreen(host, expected, 'Today');
    await loads;
    await checkEveryRowShown(host, expected, 'Today, once the whole table is read,');
    return elapsed;
  } finally {
    await loads.catch(() => undefined);
    app.unmount();
    pinia._e.stop();
    host.remove();
  }
}

/**
 * The framework's floor: the same screen mounted over stores that already hold every row, so no
 * database read, to the same frame.
 */
async function todayMounted(expected: readonly string[]): Promise<number> {
  const router = await todayRouter();
  const host = pageHost();
  const { pinia, reloads } = sharedStores();
  await reloads();
  await nextFrame();
  const app = todayApp(pinia, router);
  try {
    const start = performance.now();
    const shown = firstScreenShown(host, expected);
    app.mount(host);
    await shown;
    const elapsed = await toFrame(start, host);
    checkFirstScreen(host, expected, 'Today over loaded stores');
    await checkEveryRowShown(host, expected, 'Today over loaded stores');
    return elapsed;
  } finally {
    app.unmount();
    pinia._e.stop();
    host.remove();
  }
}

const hostBottom = (host: HTMLElement) => host.getBoundingClientRect().top + host.clientHeight;

/** The rows drawn: the first rows of Today's order, reaching past the host's bottom unless all are drawn. */
function fillsFirstScreen(host: HTMLElement, expected: readonly string[]): boolean {
  const rows = [...host.querySelectorAll<HTMLElement>('[data-item-id]')];
  if (rows.length === 0 || rows.some((row, index) => row.dataset.itemId !== expected[index])) return false;
  return rows.length === expected.length || rows.at(-1)!.getBoundingClientRect().bottom >= hostBottom(host);
}

/** The rows within the host's height, in order. */
const visibleIds = (host: HTMLElement) => {
  const bottom = hostBottom(host);
  return [...host.querySelectorAll<HTMLElement>('[data-item-id]')]
    .filter((row) => row.getBoundingClientRect().top < bottom)
    .map((row) => row.dataset.itemId ?? '');
};

function checkFirstScreen(host: HTMLElement, expected: readonly string[], who: string): void {
  const visible = visibleIds(host);
  check(
    fillsFirstScreen(host, expected) &&
      visible.length > 0 &&
      visible.join() === expected.slice(0, visible.length).join(),
    `${who} shows in its first frame the first of its open rows in its sections' order, as far as the window reaches`,
  );
}

/** Resolves once the host shows the first of the expected rows, as far as the host's height. */
function firstScreenShown(host: HTMLElement, expected: readonly string[]): Promise<void> {
  return new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (!fillsFirstScreen(host, expected)) return;
      observer.disconnect();
      resolve();
    });
    observer.observe(host, { childList: true, subtree: true });
  });
}

/** Frames the slices may take to draw the rest of the rows before the run counts as failed. */
const SLICE_FRAMES = 600;

/** Waits for the slices to draw as many rows as expected, then checks they are the expected ones. */
async function checkEveryRowShown(host: HTMLElement, expected: readonly string[], who: string) {
  for (let frame = 0; frame < SLICE_FRAMES && shownIds(host).length < expected.length; frame++)
    await nextFrame();
  check(
    shownIds(host).join() === expected.join(),
    `${who} shows every one of its open rows once the rest are drawn, in its sections' order`,
  );
}

function requested<T>(request: IDBRequest): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result as T);
    request.onerror = () => reject(request.error);
  });
}

/** Every row of the items table, as read before the table had indexes of Today's rows. */
const readAll = (db: IDBDatabase) =>
  requested<Item[]>(db.transaction('items', 'readonly').objectStore('items').getAll());

/**
 * Through the items table's indexes, in one transaction: the open dated rows from their first
 * day until today (with the index's margin for other time zones), and the rows completed since
 * the day began.
 */
async function readIndexed(db: IDBDatabase): Promise<Item[]> {
  const now = new Date();
  const dayStart = new Date(now.getFullYear(), now.getMonth(), now.getDate()).toISOString();
  const items = db.transaction('items', 'readonly').objectStore('items');
  const [open, done] = await Promise.all([
    requested<Item[]>(items.index(OPEN_DAY).getAll(IDBKeyRange.upperBound(openDayBound(localDateKey(now))))),
    requested<Item[]>(items.index('completedAt').getAll(IDBKeyRange.lowerBound(dayStart))),
  ]);
  return [...open, ...done];
}

/** The local day of a day key or of a stored instant. */
const dayOf = (value: string | null | undefined): string | null =>
  !value ? null : /^\d{4}-\d{2}-\d{2}$/.test(value) ? value : localDateKey(new Date(value));

function plainSection(title: string, rows: readonly Item[]): HTMLElement {
  const section = document.createElement('section');
  const heading = document.createElement('h2');
  heading.textContent = `${title} ${rows.length}`;
  section.append(heading);
  for (const row of rows) {
    const line = document.createElement('div');
    line.dataset.itemId = row.id;
    line.style.cssText = 'display: flex; gap: 10px; align-items: center; min-height: 40px;';
    const box = document.createElement('input');
    box.type = 'checkbox';
    const title = document.createElement('span');
    title.textContent = row.title;
    line.append(box, title);
    section.append(line);
  }
  return section;
}

/** A plain page: the raw read of what holds Today's rows, their sections, and simple rows drawn. */
async function plainPage(read: () => Promise<Item[]>, expected: readonly string[]): Promise<number> {
  const host = pageHost();
  const start = performance.now();
  try {
    const rows = await read();
    const nowMs = Date.now();
    const today = localDateKey(new Date(nowMs));
    const overdue: Item[] = [];
    const daytime: Item[] = [];
    const evening: Item[] = [];
    let doneToday = 0;
    for (const row of rows) {
      if (row.deletedAt) continue;
      if (row.completedAt) {
        if (dayOf(row.completedAt) === today) doneToday += 1;
        continue;
      }
      if (row.someday === true) continue;
      const startDay = dayOf(row.scheduledFor) ?? dayOf(row.startAt);
      const dueDay = dayOf(row.dueAt);
      if (!((startDay !== null && startDay <= today) || (dueDay !== null && dueDay <= today))) continue;
      if (row.evening === true) evening.push(row);
      else if ((startDay !== null && startDay < today) || (row.dueAt && Date.parse(row.dueAt) < nowMs))
        overdue.push(row);
      else daytime.push(row);
    }
    const byOrder = (a: Item, b: Item) =>
      a.order < b.order ? -1 : a.order > b.order ? 1 : a.id < b.id ? -1 : 1;
    const body = document.createElement('div');
    body.append(
      plainSection('Overdue', overdue.sort(byOrder)),
      plainSection('Today', daytime.sort(byOrder)),
      plainSection('This Evening', evening.sort(byOrder)),
    );
    const done = document.createElement('h2');
    done.textContent = `Done today ${doneToday}`;
    body.append(done);
    host.append(body);
    const elapsed = await toFrame(start, host);
    check(
      shownIds(host).join() === expected.join(),
      "the plain page draws Today's rows, in its sections' order",
    );
    check(doneToday === DONE_TODAY, 'the plain page counts the completions of today');
    return elapsed;
  } finally {
    host.remove();
  }
}

async function firstFrames(count: number, report: Report): Promise<Measurement[]> {
  return withEngine(`today-start-${count}`, async (engine) => {
    const seeded = history(count);
    check(seeded.shown.length === TODAY_ROWS, 'the history holds Today rows');
    await bulkWrite(
      engine.ctx.db,
      'areas',
      range(AREA_COUNT, (i) => makeArea(`area-${i}`)),
    );
    await bulkWrite(
      engine.ctx.db,
      'projects',
      range(PROJECT_COUNT, (i) => makeProject(`project-${i}`, { areaId: `area-${i % AREA_COUNT}` })),
    );
    await bulkWrite(engine.ctx.db, 'items', seeded.rows);
    setEngine(engine);
    const backend = engine.ctx.db.backendDB();

    report(`Today's first frame over ${count} items, against a plain page`);
    const paths = {
      today: () => todayStart(seeded.shown),
      mounted: () => todayMounted(seeded.shown),
      plain: () => plainPage(() => readIndexed(backend), seeded.shown),
      wholeTable: () => plainPage(() => readAll(backend), seeded.shown),
    };
    const names = Object.keys(paths) as (keyof typeof paths)[];
    const samples = {
      today: [] as number[],
      mounted: [] as number[],
      plain: [] as number[],
      wholeTable: [] as number[],
    };
    for (let run = 0; run < WARM_UP_RUNS + MEASURED_RUNS; run++) {
      // Interleaved, each path first in turn, so none always pays for another's garbage.
      for (let step = 0; step < names.length; step++) {
        const name = names[(run + step) % names.length] as keyof typeof paths;
        const elapsed = await paths[name]();
        await nextFrame();
        if (run >= WARM_UP_RUNS) samples[name].push(elapsed);
      }
    }
    const k = `${count / 1000}k`;
    const reference = ms(
      `today.start.plain.${k}`,
      `plain page, raw read through the indexes of ${k} items and Today's ${TODAY_ROWS} rows drawn, median of ${MEASURED_RUNS}`,
      quantile(samples.plain, 0.5),
    );
    const measured = ms(
      `today.start.${k}`,
      `Today's first frame from the stores' cold start, ${k} items, median of ${MEASURED_RUNS}`,
      quantile(samples.today, 0.5),
    );
    const wholeTable = ms(
      `today.start.plainWholeTable.${k}`,
      `plain page reading the whole table of ${k} items, median of ${MEASURED_RUNS}`,
      quantile(samples.wholeTable, 0.5),
    );
    const mounted = ms(
      `today.start.mountedOnly.${k}`,
      `Today's first frame mounted over stores already holding the ${k} items (no read), median of ${MEASURED_RUNS}`,
      quantile(samples.mounted, 0.5),
    );
    const overWhole = (measured.value / wholeTable.value).toFixed(2);
    report(
      `  Today ${measured.value} ms (mounted over loaded stores ${mounted.value} ms), plain page ${reference.value} ms, reading the whole table ${wholeTable.value} ms (Today ${overWhole}x that)`,
    );
    return [
      reference,
      relativeTo(measured, reference, MAX_RATIO),
      relativeTo(mounted, reference),
      relativeTo(wholeTable, reference),
    ];
  });
}

export async function todayStartSuite(report: Report): Promise<Measurement[]> {
  return withStylesheet(async () => {
    const measurements: Measurement[] = [];
    for (const count of SIZES) measurements.push(...(await firstFrames(count, report)));
    return measurements;
  });
}
