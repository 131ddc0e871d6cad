// Adds up the results of every test runner into one closing line "N passed, N failed".
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;

for (const name of readdirSync(dir)) {
  const text = readFileSync(join(dir, name), 'utf8');
  if (name.endsWith('.xml')) {
    for (const m of text.matchAll(/<testsuite\b[^>]*>/g)) {
      const attr = (key) => Number(new RegExp(`\\b${key}="(\\d+)"`).exec(m[0])?.[1] ?? 0);
      const total = attr('tests');
      const bad = attr('failures') + attr('errors');
      const skip = attr('skipped') + attr('disabled');
      failed += bad;
      skipped += skip;
      passed += total - bad - skip;
    }
  } else if (name === 'checks-failed.txt') {
    failed += text.split('\n').filter((line) => line.trim() !== '').length;
  } else if (name.endsWith('.json')) {
    const report = JSON.parse(text);
    passed += report.numPassedTests ?? 0;
    // A test file that fails before any of its tests runs (a broken import) counts as one failure.
    const brokenFiles = (report.testResults ?? []).filter(
      (file) => file.status === 'failed' && (file.assertionResults ?? []).length === 0,
    ).length;
    failed += (report.numFailedTests ?? 0) + brokenFiles;
    skipped += (report.numPendingTests ?? 0) + (report.numTodoTests ?? 0);
  }
}

console.log(`${passed} passed, ${failed} failed` + (skipped ? `, ${skipped} skipped` : ''));
process.exit(failed > 0 ? 1 : 0);
