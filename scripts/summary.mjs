// Adds up the results of every test runner into one closing line "N passed, N failed", preceded by
// the names of the tests that failed and the first lines of why, so the end of a long run says what
// to look at even where only that end is kept.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;
const failures = [];

const attribute = (tag, key) =>
  new RegExp(`\\b${key}="([^"]*)"`).exec(tag)?.[1];

const REASON_LINES = 6;
const REASON_WIDTH = 200;

const unescapeXml = (text) =>
  text
    .replace(/<!\[CDATA\[([\s\S]*?)\]\]>/g, "$1")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&#(\d+);/g, (_, code) => String.fromCodePoint(Number(code)))
    .replace(/&amp;/g, "&");

/** The first non-empty lines of a failure's text, without colour codes, each cut to a width. */
function reasonOf(text) {
  return (text ?? "")
    .replace(/\u001b\[[0-9;]*m/g, "")
    .split("\n")
    .map((line) => line.trimEnd())
    .filter((line) => line.trim() !== "")
    .slice(0, REASON_LINES)
    .map((line) =>
      line.length > REASON_WIDTH ? `${line.slice(0, REASON_WIDTH)}…` : line,
    );
}

/**
 * The text of a test case's first failure or error: its body (where runners put the whole error),
 * else its message; where that says no more than that the test failed (ctest's), the test's output
 * from its first failure line.
 */
function junitReason(body) {
  const found = /<(failure|error)\b([^>]*?)(?:\/>|>([\s\S]*?)<\/\1>)/.exec(
    body,
  );
  if (!found) return [];
  const inner = unescapeXml(found[3] ?? "");
  const text =
    inner.trim() !== ""
      ? inner
      : unescapeXml(attribute(found[2], "message") ?? "");
  if (!/^(failed)?$/i.test(text.trim())) return reasonOf(text);
  const output = unescapeXml(
    /<system-out>([\s\S]*?)<\/system-out>/.exec(body)?.[1] ?? "",
  );
  const lines = output.split("\n");
  const first = lines.findIndex((line) => /Failure|error|Error/.test(line));
  return first < 0 ? reasonOf(text) : reasonOf(lines.slice(first).join("\n"));
}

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
        failures.push({
          line: `${name}: ${where ? `${where} › ` : ""}${attribute(m[1], "name") ?? "?"}`,
          reason: junitReason(m[2]),
        });
      }
    }
  } else if (name === "checks-failed.txt") {
    for (const line of text.split("\n").filter((l) => l.trim() !== "")) {
      failed += 1;
      failures.push({ line: `check: ${line}`, reason: [] });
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
        failures.push({
          line: `${name}: ${file.name} (the file did not run)`,
          reason: reasonOf(file.message),
        });
      }
      for (const result of results) {
        if (result.status === "failed")
          failures.push({
            line: `${name}: ${file.name} › ${result.fullName}`,
            reason: reasonOf(result.failureMessages?.[0]),
          });
      }
    }
  }
}

for (const { line, reason } of failures) {
  console.log(`[test] failed: ${line}`);
  for (const text of reason) console.log(`[test]   | ${text}`);
}
console.log(
  `${passed} passed, ${failed} failed` +
    (skipped ? `, ${skipped} skipped` : ""),
);
process.exit(failed > 0 ? 1 : 0);
