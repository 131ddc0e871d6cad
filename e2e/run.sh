#!/usr/bin/env bash
# Runs the end-to-end suite: builds the end-to-end client (production code plus its test hooks)
# into build/e2e-client, its signed-in twin into build/e2e-sync-client and the production dist/
# for the file checks, and runs Playwright with Debian's Chromium. JUnit goes to "$1/e2e.xml" (default build/test-results);
# screenshots and other artefacts to build/e2e-artifacts/. Then the flows of e2e/host run in the
# real program window (WebKitWebDriver and webdriverio, under Xvfb and a D-Bus session with an
# unlocked keyring), the flows that sign in on the signed-in end-to-end program; their JUnit goes
# to "$1/e2e-host.xml".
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

build_dir="${QUOMA_BUILD_DIR:-$root/build}"
# webdriverio for the host road; never any browser or driver download (no install scripts).
if [ ! -f "$root/e2e/host/node_modules/.package-lock.json" ] ||
  [ "$root/e2e/host/package-lock.json" -nt "$root/e2e/host/node_modules/.package-lock.json" ]; then
  (cd "$root/e2e/host" && npm ci --no-audit --no-fund --ignore-scripts --loglevel error) ||
    fail "the host road's npm packages did not install"
fi

cd "$root/client" || fail "no client folder"
"$root/client/node_modules/.bin/tsc" -p "$root/e2e/tsconfig.json" || fail "the end-to-end specs do not type-check"
npx vite build --logLevel warn || fail "the production build failed"
# No server in the end-to-end build: an empty API base keeps the sign-in gate away.
VITE_QUOMA_API_BASE= npx vite build --mode e2e --outDir "$root/build/e2e-client" --emptyOutDir --logLevel warn ||
  fail "the end-to-end build failed"
# The flows that sign in run on a second end-to-end client whose API base is the local service
# they start: over TLS with the loopback certificates, on a port of its own (e2e/sync-service.json),
# never the 47810 of a developer's running service.
bash "$root/scripts/dev-certs.sh" >/dev/null || fail "the loopback certificates could not be made"
sync_port="$(node -p "require('$root/e2e/sync-service.json').port")"
VITE_QUOMA_API_BASE="https://127.0.0.1:$sync_port" npx vite build --mode e2e --outDir "$root/build/e2e-sync-client" \
  --emptyOutDir --logLevel warn || fail "the signed-in end-to-end build failed"

node node_modules/@playwright/test/cli.js test -c "$root/e2e/playwright.config.ts"
status=$?
[ -f "$E2E_JUNIT" ] || fail "Playwright wrote no report (exit $status)"

# The host road: the end-to-end program is the host with the end-to-end client embedded; its
# signed-in twin embeds the signed-in client, and only it admits the local service of the flows
# that sign in and takes that service's loopback certificate.
cmake -S "$root" -B "$build_dir" -DQUOMA_E2E_CLIENT_DIST="$root/build/e2e-client" \
  -DQUOMA_E2E_SIGNED_IN_CLIENT_DIST="$root/build/e2e-sync-client" -DQUOMA_E2E_SERVICE_PORT="$sync_port" \
  -DQUOMA_LOCAL_SERVICE_CERTIFICATE="$root/.quoma-dev/certs/server.pem" >/dev/null &&
  cmake --build "$build_dir" -j 4 --target corvane-quoma-e2e corvane-quoma-e2e-signed-in >/dev/null ||
  fail "the end-to-end programs did not build"
export E2E_HOST_JUNIT="$results/e2e-host.xml" QUOMA_E2E_PROGRAM="$build_dir/src/corvane-quoma-e2e"
export QUOMA_E2E_SIGNED_IN_PROGRAM="$build_dir/src/corvane-quoma-e2e-signed-in"
export LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
rm -f "$E2E_HOST_JUNIT"
if bash "$root/scripts/webkit-sandbox-probe.sh"; then :; else export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  keyring_home=$(mktemp -d)
  echo -n test | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  node node_modules/@playwright/test/cli.js test -c "$1/e2e/host/playwright.config.ts"
' _ "$root"
host_status=$?
[ -f "$E2E_HOST_JUNIT" ] || fail "the host road wrote no report (exit $host_status)"
[ "$status" -eq 0 ] && status=$host_status
exit "$status"
