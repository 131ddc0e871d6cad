// Adds up the results of every test runner into one closing line "N passed, N failed", preceded by
// the names of the tests that failed, so the end of a long run says what to look at.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;
const failures = [];

const attribute = (tag, key) =>
  new RegExp(`\\b${key}="([^"]*)"`).exec(tag)?.[1];

for (const name of readdirSync(dir)) {
  const text = readFileSync(join(dir, name), "utf8");
  if (name.endsWith(".xml")) {
    for (const m of text.matchAll(/<testsuite\b[^>]*>/g)) {
      const count = (key) => Number(attribute(m[0], key) ?? 0);
      const total = count("tests");
      const bad = count("failures") + count("errors");
      const skip = count("skipped") + count("disabled");
      failed += bad;
      skipped += skip;
      passed += total - bad - skip;
    }
    for (const m of text.matchAll(
      /<testcase\b([^>]*?)(?:\/>|>([\s\S]*?)<\/testcase>)/g,
    )) {
      if (/<(failure|error)\b/.test(m[2] ?? "")) {
        const where = attribute(m[1], "classname");
        failures.push(
          `${name}: ${where ? `${where} › ` : ""}${attribute(m[1], "name") ?? "?"}`,
        );
      }
    }
  } else if (name === "checks-failed.txt") {
    for (const line of text.split("\n").filter((l) => l.trim() !== "")) {
      failed += 1;
      failures.push(`check: ${line}`);
    }
  } else if (name.endsWith(".json")) {
    const report = JSON.parse(text);
    passed += report.numPassedTests ?? 0;
    failed += report.numFailedTests ?? 0;
    skipped += (report.numPendingTests ?? 0) + (report.numTodoTests ?? 0);
    for (const file of report.testResults ?? []) {
      const results = file.assertionResults ?? [];
      // A test file that fails before any of its tests runs (a broken import) counts as one failure.
      if (file.status === "failed" && results.length === 0) {
        failed += 1;
        failures.push(`${name}: ${file.name} (the file did not run)`);
      }
      for (const result of results) {
        if (result.status === "failed")
          failures.push(`${name}: ${file.name} › ${result.fullName}`);
      }
    }
  }
}

for (const line of failures) console.log(`[test] failed: ${line}`);
console.log(
  `${passed} passed, ${failed} failed` +
    (skipped ? `, ${skipped} skipped` : ""),
);
process.exit(failed > 0 ? 1 : 0);
