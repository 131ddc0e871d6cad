// Benchmarks of the real program window (WebKitGTK through WebDriver), run by hand with
// bench/e2e/run.sh, never by the test command:
// - start: from the WebDriver session's request (which starts the program) to the first frame of
//   the Today screen with 0, 1,000 and 10,000 items, and the page's own part of it (from its
//   navigation start), against a bare WebKitGTK window (MiniBrowser) started by the same session
//   and timed to the first frame of a bare page of rows (goal: the page's part within 2x);
// - latency with 10,000 items: completing a row (Space), opening the item page (Enter), typing a
//   character in Quick Add, each on a settled page from the input event to the next paint of the
//   change, and the page's own part of it; against a bare window repainting one row on Space,
//   before and after in the same run (goal: within 1.2x); and, recorded without a goal, beside the
//   same bare window typing into a field of a dialog over a translucent backdrop, and replacing its
//   list by a plain item page on Enter.
// - export: a backup of 500 MiB of attachment bytes saved from the data page through the save
//   dialog: from the click to the page's "Last backup" line, the longest gap of the page's main
//   thread meanwhile, against `dd conv=fsync` of the same number of bytes into the same folder.
// Prints a table and writes bench/e2e/results/latest.json.
import { test } from '@playwright/test';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { waitFor, type FlowDriver } from '../../e2e/host/driver';
import { focusedRow, focusRow, pressUntil } from '../../e2e/host/flowSteps';
import { startUpAndGo, USED_DEVICE } from '../../e2e/host/pageScripts';
import { freshFolders, hostDriver, type HostDriver } from '../../e2e/host/webdriverDriver';
import {
  ARM,
  BARE_DIALOG,
  BARE_ITEM_PAGE,
  BARE_ROWS,
  COLLECT,
  SETTLE,
  type LatencySample,
} from './latencyProbe';

const root = join(__dirname, '..', '..');
const binary = process.env.QUOMA_E2E_PROGRAM ?? join(root, 'build', 'src', 'corvane-quoma-e2e');
const bareBinary = process.env.QUOMA_BARE_WINDOW ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const artifacts = join(root, 'build', 'e2e-artifacts', 'bench');
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
/** Inputs per latency figure, and per bare window before and after the program's. */
const INPUTS = Number(process.env.BENCH_INPUTS ?? 30);
const SIZES = [0, 1_000, 10_000] as const;
/** Rows scheduled for today among the seeded ones; the rest sit in a project. */
const TODAY_ROWS = 40;
const FRAME_MS = 16;
/** The goals: each input's paint against the bare window's repaint, the page's start against a bare page's. */
const LATENCY_RATIO = 1.2;
const START_RATIO = 2;

const figures: Record<string, { p50: number; p95: number; max: number; runs: number }> = {};

function summary(samples: number[]) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]!;
  return { p50: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1]!, runs: sorted.length };
}

function record(id: string, samples: number[]): void {
  figures[id] = summary(samples);
}

test.describe.configure({ mode: 'serial' });
test.setTimeout(30 * 60_000);

const SEED_PAGE = 1_000;

/** A data folder of a used device holding `count` items, `todayRows` of them (at most) on Today. */
async function seededFolders(count: number, todayRows = TODAY_ROWS): Promise<Record<string, string>> {
  const folders = freshFolders();
  const driver = await hostDriver({ binary, artifacts }, folders);
  try {
    await driver.run(USED_DEVICE);
    await driver.restart();
    await driver.run(
      `const iso = new Date().toISOString();
       await window.__cvnTest.seed({ projects: [{ id: 'bench-project', name: 'Bench', areaId: null, order: 'V1', workflow: 'list', createdAt: iso, updatedAt: iso }] });
       return null;`,
    );
    // One script per thousand items: a busy machine takes longer than WebDriver's script timeout
    // (30 s) to store ten thousand in one, and the client then sends the whole script again.
    for (let from = 0; from < count; from += SEED_PAGE) {
      await driver.run(
        `const [from, to, todayRows] = args;
         const page = [];
         for (let index = from; index < to; index += 1)
           page.push(index < todayRows
             ? { id: 'b-' + index, title: 'Bench task ' + index, scheduledFor: dayKey(0) }
             : { id: 'b-' + index, title: 'Bench task ' + index, projectId: 'bench-project' });
         await seedItems(page);
         return null;`,
        from,
        Math.min(count, from + SEED_PAGE),
        todayRows,
      );
    }
    const stored = await driver.run<number>(`return (await storedRows('items')).length;`);
    if (stored !== count) throw new Error(`seeded ${stored} items of ${count}`);
  } finally {
    await driver.close();
  }
  return folders;
}

/** What a start answers: from the page's navigation start to the frame after its rows drew. */
interface PageStart {
  /** Milliseconds from the page's navigation start (its time origin). */
  painted: number;
  /** The rows were already drawn when the probe first looked: `painted` is then an upper bound. */
  late: boolean;
}

/**
 * Starts the program on `folders`, waits for `drawn` to answer the page's own start; answers it and
 * the milliseconds from the WebDriver session's request.
 */
async function timedStart(
  program: string,
  folders: Record<string, string>,
  drawn: (driver: HostDriver) => Promise<PageStart>,
) {
  const started = performance.now();
  const driver = await hostDriver({ binary: program, artifacts }, folders);
  try {
    const page = await drawn(driver);
    return { total: performance.now() - started, page };
  } finally {
    await driver.close();
  }
}

/**
 * Looks at every frame from the moment the page runs it until Today shows its heading and `rows`
 * rows, then answers the start of the frame after (the one that drew them has been painted).
 */
const TODAY_DRAWN = (rows: number) => `
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const drawn = () => document.querySelector('main h1') !== null && document.querySelectorAll('main [data-item-id]').length >= ${rows};
  const late = drawn();
  const deadline = Date.now() + 60000;
  while (!drawn()) {
    if (Date.now() > deadline) throw new Error('Today did not draw its rows');
    await frame();
  }
  return { painted: await frame(), late };`;

/**
 * Serves a bare page on 127.0.0.1 (a top-level navigation from the bare window's blank page to a
 * file is refused): BARE_ROWS run as it loads, its first painted frame in window.__firstFrame.
 */
async function barePage(): Promise<{ url: string; server: Server }> {
  const html = `<!doctype html><html><head><meta charset="utf-8"></head><body><script>
     (function (args) { ${BARE_ROWS} })([${TODAY_ROWS}]);
     requestAnimationFrame(() => requestAnimationFrame((painted) => { window.__firstFrame = painted; }));
     </script></body></html>`;
  const server = createServer((_, response) => {
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
    response.end(html);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}/bare.html`, server };
}

test('start: the program to the first frame of Today, against a bare window and a bare page', async () => {
  const { url, server } = await barePage();
  const bare: number[] = [];
  const barePageStart: number[] = [];
  try {
    for (let run = 0; run < RUNS; run += 1) {
      const sample = await timedStart(bareBinary, freshFolders(), async (driver) => {
        await driver.run(`setTimeout(() => { location.href = args[0]; }, 0); return null;`, url);
        const painted = await waitFor("the bare page's first frame", () =>
          driver.run<number | null>(
            `return location.protocol === 'http:' ? (window.__firstFrame ?? null) : null;`,
          ),
        );
        return { painted, late: false };
      });
      bare.push(sample.total);
      barePageStart.push(sample.page.painted);
    }
  } finally {
    server.close();
  }
  record('start.bareWindow', bare);
  record('start.barePage.pageStart', barePageStart);
  for (const count of SIZES) {
    const folders = await seededFolders(count);
    const totals: number[] = [];
    const pageStarts: number[] = [];
    let late = 0;
    for (let run = 0; run < RUNS; run += 1) {
      const sample = await timedStart(binary, folders, (driver) =>
        driver.run<PageStart>(TODAY_DRAWN(Math.min(count, TODAY_ROWS))),
      );
      totals.push(sample.total);
      pageStarts.push(sample.page.painted);
      if (sample.page.late) late += 1;
    }
    record(`start.today.${count}`, totals);
    record(`start.today.${count}.pageStart`, pageStarts);
    if (late > 0)
      console.log(`start with ${count} items: ${late} of ${RUNS} probes came after the rows drew`);
  }
});

interface Probe {
  on?: string;
  selector?: string;
  value?: string;
}

/** Anything still playing out of an earlier input: a row in its completion grace. */
const BUSY = '.row-complete-pending, .row-complete-exiting';
const QUIET_FRAMES = 5;

/**
 * One sample: readies the page (`prepare`: the focus on the row), waits until it has settled, arms
 * it, makes the input, then asks in short scripts until the page has its figures (one script
 * waiting for the paint outlasts WebDriver's script timeout when the page is busy, and the client
 * then sends it again). An input that lands beside its target (a row drawn anew loses the focus)
 * is made again, three times at most.
 */
async function measured(
  driver: FlowDriver,
  type: string,
  probe: Probe,
  steps: { prepare?: () => Promise<void>; act: () => Promise<void> },
): Promise<LatencySample> {
  await driver.run(ARM, type, probe);
  for (let attempt = 1; ; attempt += 1) {
    await steps.prepare?.();
    await driver.run(SETTLE, BUSY, QUIET_FRAMES, 2 * FRAME_MS, 60_000);
    await steps.act();
    const outcome = await waitFor(
      `the paint after the ${type}`,
      () => driver.run<{ sample: LatencySample } | { missed: string } | null>(COLLECT),
      60_000,
    );
    if ('sample' in outcome) return outcome.sample;
    if (attempt === 3) throw new Error(`the ${type} reached ${outcome.missed}, not ${probe.on}`);
  }
}

/**
 * Records the samples of one interaction: input to paint, the page's own part of it, of that the
 * part before the frame that draws the change (the event's handling and the app's update), and
 * the part after the page's work (the engine rasterising and compositing the change).
 */
function recordLatency(id: string, samples: LatencySample[]): void {
  record(
    id,
    samples.map((sample) => sample.painted),
  );
  record(
    `${id}.pageWork`,
    samples.map((sample) => sample.drawn),
  );
  record(
    `${id}.toFrame`,
    samples.map((sample) => sample.frame),
  );
  record(
    `${id}.afterWork`,
    samples.map((sample) => sample.painted - sample.drawn),
  );
}

/** Gives the focus to the row of `id` and waits until the page shows it there. */
async function focusOn(driver: FlowDriver, id: string): Promise<void> {
  await focusRow(driver, id);
  await waitFor(`the focus on ${id}`, async () => (await focusedRow(driver)) === id);
}

/** The entry types the window's performance timeline supports (the Event Timing API gives "event"). */
const ENTRY_TYPES = `return typeof PerformanceObserver === 'undefined' ? [] : [...PerformanceObserver.supportedEntryTypes];`;

/** The bare window's references, in the order one window takes them. */
const BARE_REFERENCES = ['rowRepaint', 'pageSwap', 'dialogKeystroke'] as const;
type BareReferences = Record<(typeof BARE_REFERENCES)[number], LatencySample[]>;

/**
 * `count` keys typed into the focused field, each timed to the paint of the field holding the
 * letters so far. Letters in turn: WebKit's key actions lose the second of two equal characters in
 * a row.
 */
async function keystrokes(driver: FlowDriver, count: number): Promise<LatencySample[]> {
  const letters = Array.from({ length: count }, (_, index) => String.fromCharCode(97 + (index % 26))).join(
    '',
  );
  const samples: LatencySample[] = [];
  for (let index = 0; index < letters.length; index += 1)
    samples.push(
      await measured(
        driver,
        'keydown',
        { value: letters.slice(0, index + 1) },
        { act: () => driver.press(letters[index]!) },
      ),
    );
  return samples;
}

/**
 * A bare window, started anew, and `count` samples of each of its references: Space repainting one
 * row; Enter on a row replacing the list by a plain item page, to its title field painted; a key
 * typed into the field of a dialog over the rows.
 */
async function bareReferences(count: number): Promise<BareReferences> {
  const driver = await hostDriver({ binary: bareBinary, artifacts, size: { width: 1280, height: 800 } });
  const rows = Math.max(TODAY_ROWS, count);
  try {
    await driver.run(BARE_ROWS, rows);
    console.log(`the bare window's entry types: ${(await driver.run<string[]>(ENTRY_TYPES)).join(', ')}`);
    // One sample a row: `key` on the focused row (after `ready`), to the paint of `shown`'s element.
    const onEachRow = async (key: string, shown: (row: string) => string, ready?: () => Promise<void>) => {
      const samples: LatencySample[] = [];
      for (let index = 0; index < count; index += 1) {
        const row = `[data-row-id="r-${index}"]`;
        const prepare = async () => {
          await ready?.();
          await driver.run(`document.querySelector(args[0]).focus(); return null;`, row);
        };
        samples.push(
          await measured(
            driver,
            'keydown',
            { on: row, selector: shown(row) },
            { prepare, act: () => driver.press(key) },
          ),
        );
      }
      return samples;
    };
    const rowRepaint = await onEachRow('Space', (row) => `${row}.done`);
    const pageSwap = await onEachRow(
      'Enter',
      () => 'textarea.title',
      async () => {
        await driver.run(BARE_ROWS, rows);
        await driver.run(BARE_ITEM_PAGE);
      },
    );
    await driver.run(BARE_ROWS, rows);
    await driver.run(BARE_DIALOG);
    const dialogKeystroke = await keystrokes(driver, count);
    return { rowRepaint, pageSwap, dialogKeystroke };
  } finally {
    await driver.close();
  }
}

/** Rows on Today in the latency folder: INPUTS to complete, then INPUTS to open, apart. */
const OPENED_FROM = INPUTS + 10;

test('latency with 10,000 items: completing a row, opening the item page, typing in Quick Add, against a bare window', async () => {
  const folders = await seededFolders(10_000, Math.max(TODAY_ROWS, OPENED_FROM + INPUTS));
  // The bare window before and after the program's samples, so that a change in the machine's load
  // during the run shows as a difference between the two.
  const bareBefore = await bareReferences(INPUTS);
  const driver: HostDriver = await hostDriver(
    { binary, artifacts, size: { width: 1280, height: 800 } },
    folders,
  );
  try {
    await driver.open('/today');
    console.log(`the program's entry types: ${(await driver.run<string[]>(ENTRY_TYPES)).join(', ')}`);
    await waitFor('the Today rows', () =>
      driver.run<boolean>(`return document.querySelectorAll('main [data-item-id]').length >= ${TODAY_ROWS};`),
    );
    // Space on the focused row, as a keyboard user completes it: a driven click is checked for
    // hit-testing first, which a list still settling after the last completion can fail.
    const complete: LatencySample[] = [];
    for (let index = 0; index < INPUTS; index += 1) {
      const id = `b-${index}`;
      const row = `[data-item-id="${id}"]`;
      complete.push(
        await measured(
          driver,
          'keydown',
          { on: row, selector: `${row} .check-control[aria-pressed="true"]` },
          { prepare: () => focusOn(driver, id), act: () => driver.press('Space') },
        ),
      );
    }
    recordLatency('latency.completeRow', complete);

    const open: LatencySample[] = [];
    for (let index = OPENED_FROM; index < OPENED_FROM + INPUTS; index += 1) {
      await driver.open('/today');
      await waitFor('the row', () =>
        driver.run<boolean>(`return document.querySelector('main [data-item-id="b-${index}"]') !== null;`),
      );
      const id = `b-${index}`;
      open.push(
        await measured(
          driver,
          'keydown',
          { on: `[data-item-id="${id}"]`, selector: 'main textarea.cvn-item-page__title' },
          { prepare: () => focusOn(driver, id), act: () => driver.press('Enter') },
        ),
      );
    }
    recordLatency('latency.openItemPage', open);

    await driver.open('/today');
    await pressUntil(
      driver,
      'Control+Enter',
      'Quick Add',
      () =>
        driver.run<boolean>(
          `return document.activeElement?.tagName === 'TEXTAREA' || document.activeElement?.tagName === 'INPUT';`,
        ),
      () => driver.run(`document.activeElement?.blur(); return null;`),
    );
    const typing = await keystrokes(driver, INPUTS);
    recordLatency('latency.quickAddKeystroke', typing);
  } finally {
    await driver.close();
  }
  const bareAfter = await bareReferences(INPUTS);
  for (const reference of BARE_REFERENCES) {
    const id = `latency.bareWindow.${reference}`;
    recordLatency(id, [...bareBefore[reference], ...bareAfter[reference]]);
    for (const [half, samples] of [
      ['before', bareBefore[reference]],
      ['after', bareAfter[reference]],
    ] as const)
      record(
        `${id}.${half}`,
        samples.map((sample) => sample.painted),
      );
  }
});

const EXPORT_FILES = 50;
const EXPORT_FILE_BYTES = 10 * 1024 * 1024;

/**
 * Stores one attachment of the bench item with `size` bytes of its own pattern in the device's
 * file table, as a restore leaves it: the export reads it from there.
 */
const STORE_ATTACHMENT = `
  const [index, size] = args;
  const bytes = new Uint8Array(size);
  for (let at = 0; at < size; at += 4096) bytes.fill((index * 37 + at / 4096) & 0xff, at, Math.min(size, at + 4096));
  const digest = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join('');
  const name = (await indexedDB.databases()).map((d) => d.name).find((n) => n && n.startsWith('corvane') && !n.startsWith('corvane-blobs'));
  const db = await new Promise((resolve, reject) => { const open = indexedDB.open(name); open.onsuccess = () => resolve(open.result); open.onerror = () => reject(open.error); });
  const iso = new Date().toISOString();
  const id = 'bench-att-' + String(index).padStart(3, '0');
  await new Promise((resolve, reject) => {
    const tx = db.transaction(['attachments', 'localFiles'], 'readwrite');
    tx.objectStore('attachments').put({ id, itemId: 'bench-item', commentId: null, filename: id + '.bin', mime: 'application/octet-stream', size, checksum: 'sha256:' + digest, storageKey: null, thumbKey: null, status: 'local', createdAt: iso, updatedAt: iso });
    tx.objectStore('localFiles').put({ id, buffer: bytes.buffer, mime: 'application/octet-stream', checksum: digest, size });
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  });
  db.close();
  return null;`;

/** Records the longest gap between the page's 4 ms timers from now on, in window.__longestGap. */
const WATCH_GAPS = `
  window.__longestGap = 0;
  window.__gapWhere = '';
  const first = performance.now();
  let last = first;
  const tick = () => {
    const now = performance.now();
    if (now - last > window.__longestGap) {
      window.__longestGap = now - last;
      // Where it fell: how far into the watch, and the progress line the page showed then.
      window.__gapWhere = Math.round(now - first) + ' ms in, at "' + (document.querySelector('[role="progressbar"]')?.getAttribute('aria-valuetext') ?? 'no progress bar') + '"';
    }
    last = now;
    if (!window.__stopGaps) setTimeout(tick, 4);
  };
  window.__stopGaps = false;
  setTimeout(tick, 4);
  return null;`;

test('export: a backup of 500 MiB saved from the data page, against dd conv=fsync', async () => {
  const folders = freshFolders();
  const driver = await hostDriver({ binary, artifacts, size: { width: 1280, height: 800 } }, folders);
  const target = mkdtempSync(join(tmpdir(), 'quoma-bench-export-'));
  try {
    await driver.run(USED_DEVICE);
    await driver.restart();
    await driver.run(`await seedItems([{ id: 'bench-item', title: 'Bench files' }]); return null;`);
    for (let index = 0; index < EXPORT_FILES; index += 1) {
      await driver.run(STORE_ATTACHMENT, index, EXPORT_FILE_BYTES);
    }
    await driver.open('/settings/data');
    await waitFor('the data page', () =>
      driver.run<boolean>(
        `return [...document.querySelectorAll('main button')].some((b) => b.textContent.includes('Save backup'));`,
      ),
    );
    // The same probe on the idle page first: the machine's own pauses, under which no gap of the
    // export can be read.
    await driver.run(WATCH_GAPS);
    await driver.run(`await new Promise((resolve) => setTimeout(resolve, 5000)); return null;`);
    record('export.idlePageGap', [
      await driver.run<number>(`window.__stopGaps = true; return window.__longestGap;`),
    ]);
    const totals: number[] = [];
    const gaps: number[] = [];
    const dd: number[] = [];
    for (let run = 0; run < Math.min(RUNS, 3); run += 1) {
      // A new name each run: the save dialog asks before it replaces a file.
      const path = join(target, `bench-${run}.quomabackup`);
      await driver.run(WATCH_GAPS);
      const started = performance.now();
      await driver.saveFile(path, () =>
        driver.click(
          `return [...document.querySelectorAll('main button')].find((b) => b.textContent.includes('Save backup') && !b.disabled) ?? null;`,
        ),
      );
      await waitFor(
        'the export to finish',
        () =>
          driver.run<boolean>(
            `return !document.querySelector('[role="progressbar"]') && document.body.textContent.includes('Last backup');`,
          ),
        30 * 60_000,
      );
      totals.push(performance.now() - started);
      gaps.push(await driver.run<number>(`window.__stopGaps = true; return window.__longestGap;`));
      console.log(`the longest page gap fell ${await driver.run<string>('return window.__gapWhere;')}`);
      const bytes = statSync(path).size;
      const ddStarted = performance.now();
      const copied = spawnSync(
        'dd',
        [
          'if=/dev/zero',
          `of=${join(target, 'dd.bin')}`,
          'bs=1M',
          `count=${Math.ceil(bytes / 1048576)}`,
          'conv=fsync',
        ],
        { encoding: 'utf8' },
      );
      if (copied.status !== 0) throw new Error(`dd failed: ${copied.stderr}`);
      dd.push(performance.now() - ddStarted);
      console.log(
        `export run ${run + 1}: ${bytes} bytes in ${Math.round(totals.at(-1)!)} ms (dd ${Math.round(dd.at(-1)!)} ms), longest page gap ${Math.round(gaps.at(-1)!)} ms`,
      );
    }
    record('export.500MiB.total', totals);
    record('export.500MiB.longestPageGap', gaps);
    record('export.500MiB.ddConvFsync', dd);
  } finally {
    await driver.close();
  }
});

/** Each figure with a goal: the figure it is set against (same run) and the ratio it may reach. */
const GOALS: Record<string, { against: string; ratio: number }> = {
  ...Object.fromEntries(
    ['latency.completeRow', 'latency.openItemPage', 'latency.quickAddKeystroke'].map((id) => [
      id,
      { against: 'latency.bareWindow.rowRepaint', ratio: LATENCY_RATIO },
    ]),
  ),
  ...Object.fromEntries(
    SIZES.map((count) => [
      `start.today.${count}.pageStart`,
      { against: 'start.barePage.pageStart', ratio: START_RATIO },
    ]),
  ),
};

/**
 * Each program figure beside the bare page doing the same kind of work in the same run (a key in a
 * field of a dialog over a translucent backdrop; a new page in place of the list), and each of its
 * parts beside the same part there: recorded, without a goal.
 */
const MATCHES: Record<string, string> = Object.fromEntries(
  [
    ['latency.quickAddKeystroke', 'latency.bareWindow.dialogKeystroke'],
    ['latency.openItemPage', 'latency.bareWindow.pageSwap'],
  ].flatMap(([id, match]) =>
    ['', '.pageWork', '.toFrame', '.afterWork'].map((part) => [`${id}${part}`, `${match}${part}`]),
  ),
);

/** "1.23x / 1.40x of <other>" (p50 / p95), or an empty text when either figure is missing. */
function ratioTo(id: string, other: string): string {
  const figure = figures[id];
  const floor = figures[other];
  if (!figure || !floor) return '';
  return `${(figure.p50 / floor.p50).toFixed(2)}x / ${(figure.p95 / floor.p95).toFixed(2)}x of ${other}`;
}

/** "1.23x / 1.40x of <floor>, within 2x" (p50 / p95) for a figure with a goal, or an empty text. */
function against(id: string): string {
  const goal = GOALS[id];
  const figure = figures[id];
  const floor = goal && figures[goal.against];
  if (!goal || !figure || !floor) return '';
  const verdict = Math.max(figure.p50 / floor.p50, figure.p95 / floor.p95) <= goal.ratio ? 'within' : 'over';
  return `${ratioTo(id, goal.against)}, ${verdict} ${goal.ratio}x`;
}

/** The ratios of a figure to its bare match (see MATCHES), or an empty text. */
const matched = (id: string): string => (MATCHES[id] ? ratioTo(id, MATCHES[id]) : '');

test.afterAll(() => {
  const rows = Object.entries(figures).map(([id, figure]) => ({
    id,
    p50: Math.round(figure.p50),
    p95: Math.round(figure.p95),
    max: Math.round(figure.max),
    runs: figure.runs,
    'p50 / p95 against its floor, goal': against(id),
    'p50 / p95 against its bare match, no goal': matched(id),
  }));
  console.table(rows);
  const bare = figures['start.bareWindow']?.p50;
  for (const count of SIZES) {
    const host = figures[`start.today.${count}`]?.p50;
    if (bare && host)
      console.log(
        `start with ${count} items, session request to Today's frame: ${(host / bare).toFixed(2)}x the bare window's (p50)`,
      );
  }
  for (const id of ['latency.completeRow', 'latency.openItemPage', 'latency.quickAddKeystroke']) {
    const figure = figures[id];
    const pageWork = figures[`${id}.pageWork`];
    if (figure && pageWork)
      console.log(
        `${id}: p95 ${Math.round(figure.p95)} ms (${figure.p95 <= FRAME_MS ? 'within' : 'over'} one frame), ` +
          `the page's own work p95 ${Math.round(pageWork.p95)} ms`,
      );
  }
  mkdirSync(join(__dirname, 'results'), { recursive: true });
  writeFileSync(
    join(__dirname, 'results', 'latest.json'),
    JSON.stringify(
      {
        at: new Date().toISOString(),
        figures,
        goals: Object.fromEntries(Object.keys(GOALS).map((id) => [id, against(id)])),
        matches: Object.fromEntries(Object.keys(MATCHES).map((id) => [id, matched(id)])),
      },
      null,
      2,
    ),
  );
});
