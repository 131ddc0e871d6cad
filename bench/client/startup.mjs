#!/usr/bin/env node
// Start-up benchmark: navigation to first paint of the start page in Debian's Chromium.
//   node bench/client/startup.mjs                    20 runs, compared with baseline.json
//   node bench/client/startup.mjs --runs 5
//   node bench/client/startup.mjs --update-baseline  run, then record the result as the baseline
// Serves the end-to-end build (production code plus its test hooks) through `vite preview` on
// 127.0.0.1; every run has a fresh profile, dark emulated and the storage of a used device.
// Exit code 1 when the median is over its budget or more than 2x its baseline.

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
const BUDGET_MS = 250;
const ID = 'startup.firstPaint.median';
const LABEL = 'navigation to first paint, dark, fresh profile (median)';

const clientRequire = createRequire(join(clientDir, 'package.json'));
const vite = await import(
  pathToFileURL(join(clientDir, 'node_modules', 'vite', 'dist', 'node', 'index.js')).href
);
const { chromium } = clientRequire('playwright');
const chromiumArgs = clientRequire('./chromium-args.json');

function parseArgs(argv) {
  const options = { runs: 20, updateBaseline: false };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--update-baseline') options.updateBaseline = true;
    else if (argv[i] === '--runs') options.runs = Number(argv[++i]);
    else throw new Error(`unknown argument ${argv[i]}`);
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

async function oneRun(url) {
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
    await page.waitForFunction(() => window.__cvnTest !== undefined);
    return await page.evaluate(async () => {
      await window.__cvnTest.ready();
      if (document.documentElement.getAttribute('data-theme') !== 'dark')
        throw new Error('the page is not dark');
      const paint = performance.getEntriesByName('first-paint')[0];
      if (!paint) throw new Error('no first-paint entry');
      return paint.startTime;
    });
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
const times = [];
try {
  for (let run = 0; run < options.runs; run += 1) {
    times.push(await oneRun(url));
    process.stdout.write(`  run ${run + 1}: ${times.at(-1).toFixed(1)} ms\n`);
  }
} finally {
  await server.close();
}

const value = Math.round(median(times) * 10) / 10;
const result = {
  recordedAt: new Date().toISOString(),
  runs: times,
  measurements: { [ID]: { label: LABEL, unit: 'ms', value } },
};
await mkdir(join(here, 'results'), { recursive: true });
await writeFile(resultsFile, `${JSON.stringify(result, null, 2)}\n`);

const baseline = await readBaseline();
const base = baseline.measurements[ID]?.value;
const ratio = typeof base === 'number' && base > 0 ? value / base : null;
console.log(
  `\n${LABEL}: ${value.toFixed(1)} ms (budget ${BUDGET_MS} ms${base ? `, baseline ${base} ms, ${ratio.toFixed(2)}x` : ''})`,
);
if (options.updateBaseline) {
  baseline.recordedAt = result.recordedAt;
  baseline.measurements = { ...baseline.measurements, ...result.measurements };
  await writeFile(baselineFile, `${JSON.stringify(baseline, null, 2)}\n`);
  console.log(`baseline updated: ${baselineFile}`);
}
const overBudget = value > BUDGET_MS;
const regressed = ratio !== null && ratio > REGRESSION_FACTOR;
if (overBudget) console.log(`OVER BUDGET: the median is above ${BUDGET_MS} ms`);
if (regressed) console.log(`SLOWER THAN ${REGRESSION_FACTOR}x BASELINE`);
process.exit(overBudget || regressed ? 1 : 0);
