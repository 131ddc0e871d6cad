#!/usr/bin/env node
// Builds the benchmark page, runs every suite in Chromium over real IndexedDB,
// writes results/latest.json and compares it with baseline.json.
//   node bench/client/run.mjs                  run all suites, compare
//   node bench/client/run.mjs --only sync,blobCache
//   node bench/client/run.mjs --update-baseline   run, then record the results as the baseline
//   node bench/client/run.mjs --only commandPath --cpu-profile DIR
//                                              unminified, one CPU profile per suite into DIR
// Exit code 1 when a suite fails, a measurement is more than 2x its baseline,
// or a path misses its budget: its ratio to the raw-IndexedDB reference of
// the same run, or its absolute limit (a frame budget, a time or a count).

import { createReadStream } from "node:fs";
import {
  mkdir,
  mkdtemp,
  readFile,
  rm,
  stat,
  writeFile,
} from "node:fs/promises";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const clientDir = join(here, "..", "..", "client");
const buildDir = join(here, ".build");
const resultsFile = join(here, "results", "latest.json");
const baselineFile = join(here, "baseline.json");
const REGRESSION_FACTOR = 2;
const SUITE_TIMEOUT_MS = 300_000;

const clientRequire = createRequire(join(clientDir, "package.json"));
const { build, loadConfigFromFile } = await import(
  pathToFileURL(
    join(clientDir, "node_modules", "vite", "dist", "node", "index.js"),
  ).href
);
const { default: vuePlugin } = await import(
  pathToFileURL(
    join(clientDir, "node_modules", "@vitejs", "plugin-vue", "dist", "index.mjs"),
  ).href
);
const { default: tailwindPlugin } = await import(
  pathToFileURL(
    join(clientDir, "node_modules", "@tailwindcss", "vite", "dist", "index.mjs"),
  ).href
);
const { chromium } = clientRequire("playwright");
const chromiumArgs = clientRequire("./chromium-args.json");

const USAGE = `usage: node bench/client/run.mjs [--only SUITE,...] [--update-baseline] [--cpu-profile DIR]
  --only SUITE,...   run only these suites (names as in bench/client/README.md)
  --update-baseline  run, then record the results as the new baseline
  --cpu-profile DIR  unminified, one CPU profile per suite into DIR`;

function parseArgs(argv) {
  const options = { only: null, updateBaseline: false, cpuProfile: null };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === "--help" || argv[i] === "-h") {
      console.log(USAGE);
      process.exit(0);
    } else if (argv[i] === "--update-baseline") options.updateBaseline = true;
    else if (argv[i] === "--only")
      options.only = (argv[++i] ?? "").split(",").filter(Boolean);
    else if (argv[i] === "--cpu-profile") options.cpuProfile = argv[++i] ?? "";
    else {
      console.error(`unknown argument ${argv[i]}\n${USAGE}`);
      process.exit(2);
    }
  }
  return options;
}

const options = parseArgs(process.argv.slice(2));

/** The page imports packages by bare name; they live in client/node_modules, so resolve them from there. */
function resolveFromClient() {
  const anchor = join(clientDir, "core", "index.ts");
  return {
    name: "resolve-from-client",
    async resolveId(source, importer, options) {
      if (!importer || !importer.startsWith(join(here, "page"))) return null;
      if (source.startsWith(".") || source.startsWith("/")) return null;
      return this.resolve(source, anchor, { ...options, skipSelf: true });
    },
  };
}

/** The client's import names and build constants, read from its own build configuration. */
async function clientResolution() {
  const loaded = await loadConfigFromFile(
    { command: "build", mode: "production" },
    join(clientDir, "vite.config.ts"),
  );
  // Plugins that change what the client's own build emits for its packages (the icons' shapes).
  const packagePlugins = (loaded?.config.plugins ?? [])
    .flat()
    .filter((plugin) => plugin?.name === "quoma-icon-children");
  return {
    alias: loaded?.config.resolve?.alias ?? {},
    define: loaded?.config.define ?? {},
    packagePlugins,
  };
}

/** Profiles keep the code's own names: the page is then built without minifying. */
async function buildPage({ minify }) {
  const { alias, define, packagePlugins } = await clientResolution();
  await build({
    configFile: false,
    logLevel: "warn",
    root: join(here, "page"),
    base: "/",
    // Suites that mount the client's components need its import names, single-file components and,
    // for screens drawn as in the program, its stylesheet.
    resolve: { alias },
    define,
    publicDir: join(clientDir, "assets", "public"),
    plugins: [resolveFromClient(), vuePlugin(), tailwindPlugin(), ...packagePlugins],
    build: {
      outDir: buildDir,
      emptyOutDir: true,
      target: "es2022",
      minify,
    },
  });
}

const MIME = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".map": "application/json",
};

function serve(root) {
  const server = createServer(async (request, response) => {
    const path = new URL(request.url ?? "/", "http://localhost").pathname;
    if (path === "/favicon.ico") {
      response.writeHead(204).end();
      return;
    }
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (!(await stat(file)).isFile()) throw new Error("not a file");
      response.writeHead(200, {
        "content-type": MIME[extname(file)] ?? "application/octet-stream",
      });
      createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve(server)),
  );
}

/** Runs one suite, with the CPU profiler sampling it when `profileDir` is given. */
async function profiled(cdp, profileDir, name, run) {
  if (!profileDir) return run();
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  try {
    return await run();
  } finally {
    const { profile } = await cdp.send("Profiler.stop");
    await mkdir(profileDir, { recursive: true });
    const file = join(profileDir, `${name}.cpuprofile`);
    await writeFile(file, JSON.stringify(profile));
    console.log(`  cpu profile: ${file}`);
  }
}

async function runSuites(url, only, profileDir) {
  const profile = await mkdtemp(join(tmpdir(), "quoma-bench-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    // Precise heap figures for the attachments suite's memory peaks.
    args: [...chromiumArgs, "--enable-precise-memory-info"],
  });
  const measurements = [];
  const failures = [];
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    page.setDefaultTimeout(SUITE_TIMEOUT_MS);
    page.on("console", (message) => console.log(`  ${message.text()}`));
    page.on("pageerror", (error) =>
      console.log(`  page error: ${error.message}`),
    );
    await page.goto(url);
    const suites = (await page.evaluate(() => window.benchSuites)).filter(
      (name) => !only || only.includes(name),
    );
    const touchSuites = await page.evaluate(() => window.benchTouchSuites);
    const cdp = await context.newCDPSession(page);
    for (const name of suites) {
      // Touch suites get a touch screen; the pointer facts are read when the page loads.
      await cdp.send("Emulation.setTouchEmulationEnabled", {
        enabled: touchSuites.includes(name),
        maxTouchPoints: 1,
      });
      // A fresh page per suite, so one suite's heap does not weigh on the next.
      await page.goto(url);
      console.log(`suite ${name}`);
      const started = Date.now();
      try {
        measurements.push(
          ...(await profiled(cdp, profileDir, name, () =>
            page.evaluate((suite) => window.runBenchSuite(suite), name),
          )),
        );
      } catch (error) {
        failures.push(name);
        console.log(
          `  FAILED: ${error instanceof Error ? error.message : String(error)}`,
        );
      }
      console.log(`  (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    }
  } finally {
    await context.close();
    await rm(profile, { recursive: true, force: true });
  }
  return { measurements, failures };
}

async function readBaseline() {
  try {
    return JSON.parse(await readFile(baselineFile, "utf8"));
  } catch {
    return { measurements: {} };
  }
}

/** What each measurement misses: its ratio to its reference, or its absolute limit. */
function budgetMisses(m, byId) {
  const misses = [];
  const reference =
    m.reference === undefined ? undefined : byId.get(m.reference)?.value;
  const ratio =
    typeof reference === "number" && reference > 0 ? m.value / reference : null;
  if (m.maxRatio !== undefined && (ratio === null || ratio > m.maxRatio))
    misses.push(`over ${m.maxRatio}x its reference`);
  if (m.maxValue !== undefined && m.value > m.maxValue)
    misses.push(`over its budget of ${m.maxValue}`);
  return { ratio, misses };
}

function compare(measurements, baseline) {
  const byId = new Map(measurements.map((m) => [m.id, m]));
  const rows = measurements.map((m) => {
    const base = baseline.measurements[m.id]?.value;
    const baseRatio =
      typeof base === "number" && base > 0 ? m.value / base : null;
    // Counts of zero and times under a millisecond are too small to compare as ratios.
    const comparable = baseRatio !== null && (m.unit === "count" || base >= 1);
    const { ratio, misses } = budgetMisses(m, byId);
    return {
      ...m,
      base,
      baseRatio,
      ratio,
      misses,
      regressed: comparable && baseRatio > REGRESSION_FACTOR,
    };
  });
  const width = Math.max(...rows.map((r) => r.label.length), 11);
  console.log(
    `\n${"measurement".padEnd(width)}  ${"value".padStart(12)}  ${"of raw".padStart(8)}  ${"budget".padStart(10)}  ${"baseline".padStart(12)}  vs baseline`,
  );
  for (const r of rows) {
    const fmt = (v) =>
      v === undefined
        ? "-"
        : r.unit === "ms"
          ? `${v.toFixed(2)} ms`
          : String(v);
    const ofRaw = r.ratio === null ? "" : `${r.ratio.toFixed(2)}x`;
    const budget = [
      r.maxRatio === undefined ? "" : `<=${r.maxRatio}x`,
      r.maxValue === undefined ? "" : `<=${r.maxValue}`,
    ]
      .filter(Boolean)
      .join(" ");
    const baseRatio = r.baseRatio === null ? "" : `${r.baseRatio.toFixed(2)}x`;
    const notes = [
      ...r.misses.map((miss) => `MISSED: ${miss}`),
      ...(r.regressed ? ["SLOWER THAN 2x BASELINE"] : []),
    ];
    console.log(
      `${r.label.padEnd(width)}  ${fmt(r.value).padStart(12)}  ${ofRaw.padStart(8)}  ${budget.padStart(10)}  ${fmt(r.base).padStart(12)}  ${baseRatio}${notes.length > 0 ? `  ${notes.join("; ")}` : ""}`,
    );
  }
  return {
    regressions: rows.filter((r) => r.regressed),
    misses: rows.filter((r) => r.misses.length > 0),
  };
}

function asRecord(measurements) {
  return Object.fromEntries(measurements.map(({ id, ...rest }) => [id, rest]));
}

if (options.cpuProfile === "")
  throw new Error("--cpu-profile needs a directory");
await buildPage({ minify: options.cpuProfile === null });
const server = await serve(buildDir);
const { port } = server.address();
let outcome;
try {
  outcome = await runSuites(
    `http://127.0.0.1:${port}/`,
    options.only,
    options.cpuProfile,
  );
} finally {
  server.close();
}
const { measurements, failures } = outcome;
const result = {
  recordedAt: new Date().toISOString(),
  chromium: "/usr/bin/chromium",
  measurements: asRecord(measurements),
};
await mkdir(join(here, "results"), { recursive: true });
await writeFile(resultsFile, `${JSON.stringify(result, null, 2)}\n`);
const { regressions, misses } = compare(measurements, await readBaseline());
if (options.updateBaseline && failures.length === 0) {
  const baseline = await readBaseline();
  baseline.recordedAt = result.recordedAt;
  baseline.measurements = { ...baseline.measurements, ...result.measurements };
  await writeFile(baselineFile, `${JSON.stringify(baseline, null, 2)}\n`);
  console.log(`\nbaseline updated: ${baselineFile}`);
}
console.log(`\nresults: ${resultsFile}`);
if (failures.length > 0) console.log(`failed suites: ${failures.join(", ")}`);
if (regressions.length > 0)
  console.log(
    `${regressions.length} measurement(s) more than ${REGRESSION_FACTOR}x slower than the baseline`,
  );
if (misses.length > 0)
  console.log(`${misses.length} measurement(s) missed their budget`);
process.exit(
  failures.length > 0 || regressions.length > 0 || misses.length > 0 ? 1 : 0,
);
