#!/usr/bin/env bash
# Runs the end-to-end suite: builds the end-to-end client (production code plus its test hooks)
# into build/e2e-client and the production dist/ for the file checks, and runs
# Playwright with Debian's Chromium. JUnit goes to "$1/e2e.xml" (default build/test-results);
# screenshots and other artefacts to build/e2e-artifacts/.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
results="${1:-$root/build/test-results}"
mkdir -p "$results" "$root/build/e2e-artifacts"
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
# The configuration and the specs live outside the client; they find its packages here.
export NODE_PATH="$root/client/node_modules"
export E2E_JUNIT="$results/e2e.xml"
export E2E_PORT="${E2E_PORT:-$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')}"
rm -f "$E2E_JUNIT"

fail() {
  echo "[e2e] $1"
  echo "end-to-end: $1" >>"$results/checks-failed.txt"
  exit 1
}

cd "$root/client" || fail "no client folder"
"$root/client/node_modules/.bin/tsc" -p "$root/e2e/tsconfig.json" || fail "the end-to-end specs do not type-check"
npx vite build --logLevel warn || fail "the production build failed"
# No server in the end-to-end build: an empty API base keeps the sign-in gate away.
VITE_QUOMA_API_BASE= npx vite build --mode e2e --outDir "$root/build/e2e-client" --emptyOutDir --logLevel warn ||
  fail "the end-to-end build failed"

node node_modules/@playwright/test/cli.js test -c "$root/e2e/playwright.config.ts"
status=$?
[ -f "$E2E_JUNIT" ] || fail "Playwright wrote no report (exit $status)"
exit "$status"
