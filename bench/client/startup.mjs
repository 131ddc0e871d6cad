#!/usr/bin/env node
// Start-up benchmark: navigation to the first paint of the start page, and to the frame's first
// contentful paint (the Element Timing entry "frame", on the sidebar's search row) with an empty
// database and with 2,000 items seeded on a first visit, in Debian's Chromium.
//   node bench/client/startup.mjs                    20 runs, compared with baseline.json
//   node bench/client/startup.mjs --runs 5
//   node bench/client/startup.mjs --update-baseline  run, then record the result as the baseline
// Serves the end-to-end build (production code plus its test hooks) through `vite preview` on
// 127.0.0.1; every run has a fresh profile, dark emulated and the storage of a used device.
// Exit code 1 when a figure is over its budget or a median more than 2x its baseline.

import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const clientDir = join(here, '..', '..', 'client');
const buildDir = join(here, '.build-startup');
const resultsFile = join(here, 'results', 'startup.json');
const baselineFile = join(here, 'baseline.json');
const REGRESSION_FACTOR = 2;
const SEEDED_ITEMS = 2_000;
/** Each figure with its budget; the medians are also compared with the baseline. */
const FIGURES = [
  { id: 'startup.firstPaint.median', label: 'navigation to first paint, dark, fresh profile (median)', budget: 250 },
  { id: 'startup.frame.empty.median', label: 'navigation to the frame, empty database (median)', budget: 600 },
  { id: 'startup.frame.empty.p95', label: 'navigation to the frame, empty database (p95)', budget: 900 },
  { id: 'startup.frame.seeded.median', label: `navigation to the frame, ${SEEDED_ITEMS} items (median)`, budget: 900 },
  { id: 'startup.frame.seeded.p95', label: `navigation to the frame, ${SEEDED_ITEMS} items (p95)`, budget: 1300 },
];

const clientRequire = createRequire(join(clientDir, 'package.json'));
const vite = await import(
  pathToFileURL(join(clientDir, 'node_modules', 'vite', 'dist', 'node', 'index.js')).href
);
const { chromium } = clientRequire('playwright');
const chromiumArgs = clientRequire('./chromium-args.json');

const USAGE = `usage: node bench/client/startup.mjs [--runs N] [--update-baseline]
  --runs N           runs to take (20 unless given)
  --update-baseline  run, then record the result as the baseline`;

function parseArgs(argv) {
  const options = { runs: 20, updateBaseline: false };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--update-baseline') options.updateBaseline = true;
    else if (argv[i] === '--runs') options.runs = Number(argv[++i]);
    else if (argv[i] === '--help' || argv[i] === '-h') {
      console.log(USAGE);
      process.exit(0);
    } else {
      console.error(`unknown argument ${argv[i]}\n${USAGE}`);
      process.exit(2);
    }
  }
  if (!Number.isInteger(options.runs) || options.runs < 1) throw new Error('--runs needs a whole number');
  return options;
}

// The storage of a device that has been used before: today's splash seen, onboarding done.
const PRESET = `(() => {
  if (sessionStorage.getItem('bench.seeded') === '1') return;
  sessionStorage.setItem('bench.seeded', '1');
  const now = new Date();
  const day = now.getFullYear() + '-' + String(now.getMonth() + 1).padStart(2, '0') + '-' + String(now.getDate()).padStart(2, '0');
  localStorage.setItem('corvane.splash-day.v1', day);
  localStorage.setItem('corvane.capability.v1', JSON.stringify({ level: 'standard', onboardedAt: now.toISOString() }));
  localStorage.setItem('corvane.locale.v1', 'en');
})();`;

/** The start's paint times, read once the app says it has started. */
async function paintTimes(page) {
  await page.waitForFunction(() => window.__cvnTest !== undefined);
  return page.evaluate(async () => {
    await window.__cvnTest.ready();
    if (document.documentElement.getAttribute('data-theme') !== 'dark') throw new Error('the page is not dark');
    const paint = performance.getEntriesByName('first-paint')[0];
    if (!paint) throw new Error('no first-paint entry');
    // What the first paint waited for: the page itself, then the files that block rendering.
    const page = performance.getEntriesByType('navigation')[0].responseEnd;
    const blocking = performance
      .getEntriesByType('resource')
      .filter((entry) => entry.renderBlockingStatus === 'blocking')
      .reduce((latest, entry) => Math.max(latest, entry.responseEnd), page);
    const frame = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no element timing entry "frame"')), 10_000);
      new PerformanceObserver((list, observer) => {
        const entry = list.getEntries().find((e) => e.identifier === 'frame');
        if (!entry) return;
        clearTimeout(timer);
        observer.disconnect();
        resolve(entry.renderTime || entry.loadTime);
      }).observe({ type: 'element', buffered: true });
    });
    return { firstPaint: paint.startTime, page, blocking, frame };
  });
}

/** Writes the items through the app's own hook, as a first visit that brought them. */
async function seedItems(page, count) {
  await page.evaluate(async (total) => {
    const iso = new Date().toISOString();
    const items = Array.from({ length: total }, (_, i) => ({
      id: `bench-item-${String(i).padStart(5, '0')}`,
      title: `Task ${i}`,
      type: 'task',
      order: `V${String(i).padStart(5, '0')}`,
      tags: [],
      evening: false,
      someday: false,
      inbox: i % 3 === 0,
      scheduledFor: i % 5 === 0 ? iso.slice(0, 10) : null,
      createdAt: iso,
      updatedAt: iso,
    }));
    await window.__cvnTest.seed({ items });
  }, count);
}

/**
 * Two starts in a fresh profile: the first visit gives the first paint; the second, after that visit
 * seeded the items (or none), gives the frame's paint, so both frame figures start from the same caches.
 */
async function oneRun(url, itemCount) {
  const profile = await mkdtemp(join(tmpdir(), 'quoma-bench-startup-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
    colorScheme: 'dark',
    viewport: { width: 1280, height: 800 },
  });
  try {
    await context.addInitScript(PRESET);
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(url);
    const first = await paintTimes(page);
    if (itemCount > 0) await seedItems(page, itemCount);
    await page.reload();
    const again = await paintTimes(page);
    return { firstPaint: first.firstPaint, page: first.page, blocking: first.blocking, frame: again.frame };
  } finally {
    await context.close();
    await rm(profile, { recursive: true, force: true });
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const p95 = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(0.95 * sorted.length) - 1)];
};

async function readBaseline() {
  try {
    return JSON.parse(await readFile(baselineFile, 'utf8'));
  } catch {
    return { measurements: {} };
  }
}

const options = parseArgs(process.argv.slice(2));
process.env.VITE_QUOMA_API_BASE = '';
await vite.build({
  configFile: join(clientDir, 'vite.config.ts'),
  mode: 'e2e',
  logLevel: 'warn',
  build: { outDir: buildDir, emptyOutDir: true },
});
const server = await vite.preview({
  configFile: join(clientDir, 'vite.config.ts'),
  mode: 'e2e',
  logLevel: 'warn',
  build: { outDir: buildDir },
  preview: { host: '127.0.0.1', port: 0, strictPort: false, open: false },
});
const url = server.resolvedUrls.local[0];
const empty = [];
const seeded = [];
try {
  for (let run = 0; run < options.runs; run += 1) {
    empty.push(await oneRun(url, 0));
    seeded.push(await oneRun(url, SEEDED_ITEMS));
    const [a, b] = [empty.at(-1), seeded.at(-1)];
    process.stdout.write(
      `  run ${run + 1}: first paint ${a.firstPaint.toFixed(1)} ms (page ${a.page.toFixed(1)} ms, render-blocking files ${a.blocking.toFixed(1)} ms), frame ${a.frame.toFixed(1)} ms, frame with ${SEEDED_ITEMS} items ${b.frame.toFixed(1)} ms\n`,
    );
  }
} finally {
  await server.close();
}

const round = (value) => Math.round(value * 10) / 10;
const values = {
  'startup.firstPaint.median': median(empty.map((r) => r.firstPaint)),
  'startup.frame.empty.median': median(empty.map((r) => r.frame)),
  'startup.frame.empty.p95': p95(empty.map((r) => r.frame)),
  'startup.frame.seeded.median': median(seeded.map((r) => r.frame)),
  'startup.frame.seeded.p95': p95(seeded.map((r) => r.frame)),
};
const result = {
  recordedAt: new Date().toISOString(),
  runs: { empty, seeded },
  measurements: Object.fromEntries(
    FIGURES.map(({ id, label }) => [id, { label, unit: 'ms', value: round(values[id]) }]),
  ),
};
await mkdir(join(here, 'results'), { recursive: true });
await writeFile(resultsFile, `${JSON.stringify(result, null, 2)}\n`);

const baseline = await readBaseline();
let failed = false;
for (const { id, label, budget } of FIGURES) {
  const value = result.measurements[id].value;
  const base = baseline.measurements[id]?.value;
  // Only medians are compared with the baseline; a p95 of a few runs is too noisy for a ratio.
  const ratio = id.endsWith('.median') && typeof base === 'number' && base > 0 ? value / base : null;
  const notes = [
    ...(value > budget ? [`OVER BUDGET (${budget} ms)`] : []),
    ...(ratio !== null && ratio > REGRESSION_FACTOR ? [`SLOWER THAN ${REGRESSION_FACTOR}x BASELINE`] : []),
  ];
  failed ||= notes.length > 0;
  console.log(
    `${label}: ${value.toFixed(1)} ms (budget ${budget} ms${ratio !== null ? `, baseline ${base} ms, ${ratio.toFixed(2)}x` : ''})${notes.length ? `  ${notes.join('; ')}` : ''}`,
  );
}
if (options.updateBaseline) {
  baseline.recordedAt = result.recordedAt;
  baseline.measurements = { ...baseline.measurements, ...result.measurements };
  await writeFile(baselineFile, `${JSON.stringify(baseline, null, 2)}\n`);
  console.log(`baseline updated: ${baselineFile}`);
}
process.exit(failed ? 1 : 0);
