#!/usr/bin/env bash
# Runs the end-to-end suite. Builds, side by side, the end-to-end client (production code plus its
# test hooks) into build/e2e-client, its signed-in twin into build/e2e-sync-client and, unless
# QUOMA_CLIENT_BUILT=1 says the caller has just built it, the production dist/ for the file checks.
# Then two roads run side by side: Playwright with Debian's Chromium (JUnit to "$1/e2e.xml", default
# build/test-results; screenshots and other artefacts to build/e2e-artifacts/), and, once the
# end-to-end programs are built, the flows of e2e/host in the real program window (WebKitWebDriver
# and webdriverio, under an Xvfb display of its own and a D-Bus session with an unlocked keyring),
# the flows that sign in on the signed-in end-to-end program; their JUnit goes to "$1/e2e-host-N.xml".
# With four cores or more the host road's flows are split in two shards side by side, each with a
# display, a D-Bus session and a keyring of its own.
# Each part's output goes to build/e2e-logs/<part>.log and is shown when the part fails.
#
# Settings (environment): QUOMA_E2E_SYNC_PORT, the port of the flows' local service that the
# signed-in builds talk to (default: a free one, so that runs beside each other do not meet);
# E2E_PORT, that of the Chromium road's preview (default: a free one); QUOMA_E2E_HOST_SHARDS, how
# many shards the host road runs in (default 2 with four cores or more, else 1).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
results="${1:-$root/build/test-results}"
build_dir="${QUOMA_BUILD_DIR:-$root/build}"
mkdir -p "$results" "$root/build/e2e-artifacts"
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 VITE_CONFIG_NATIVE_IGNORE_WARNING=true
# The configuration and the specs live outside the client; they find its packages here.
export NODE_PATH="$root/client/node_modules"
export E2E_JUNIT="$results/e2e.xml"
export E2E_PORT="${E2E_PORT:-$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')}"
# The flows that sign in run on a second end-to-end client whose API base is the local service
# they start: over TLS with the loopback certificates, on a port of its own, never the 47810 of a
# developer's running service.
export QUOMA_E2E_SYNC_PORT="${QUOMA_E2E_SYNC_PORT:-$(node "$root/e2e/support/freePort.mjs")}"
sync_port="$QUOMA_E2E_SYNC_PORT"
rm -f "$E2E_JUNIT" "$results"/e2e-host*.xml

stage_tag="[e2e]"
stage_logs="$build_dir/e2e-logs"
cores="$(nproc)"
stage_slots=$((cores / 2 > 2 ? cores / 2 : 2))
host_shards="${QUOMA_E2E_HOST_SHARDS:-$((cores >= 4 ? 2 : 1))}"
# shellcheck source=scripts/stages.sh
source "$root/scripts/stages.sh"
rm -rf "$stage_logs"

status=0
failed() {
  echo "[e2e] $1"
  echo "end-to-end: $1" >>"$results/checks-failed.txt"
  status=1
}
fail() {
  failed "$1"
  stage_wait_all
  exit 1
}

# webdriverio for the host road; never any browser or driver download (no install scripts).
if [ ! -f "$root/e2e/host/node_modules/.package-lock.json" ] ||
  [ "$root/e2e/host/package-lock.json" -nt "$root/e2e/host/node_modules/.package-lock.json" ]; then
  (cd "$root/e2e/host" && npm ci --no-audit --no-fund --no-update-notifier --ignore-scripts --loglevel error) ||
    fail "the host road's npm packages did not install"
fi

cd "$root/client" || fail "no client folder"
bash "$root/scripts/dev-certs.sh" >/dev/null || fail "the loopback certificates could not be made"

stage_start "type check of the specs" "$root/client/node_modules/.bin/tsc" -p "$root/e2e/tsconfig.json"
if [ "${QUOMA_CLIENT_BUILT:-}" != 1 ]; then
  stage_start "production build" npx vite build --logLevel warn
fi
# No server in the end-to-end build: an empty API base keeps the sign-in gate away. The two
# end-to-end builds share their mode, which Vite's lock against a second build of one project
# refuses; they write to folders of their own.
stage_start "end-to-end build" env VITE_QUOMA_API_BASE= npx vite build --mode e2e --bypass-lock \
  --outDir "$root/build/e2e-client" --emptyOutDir --logLevel warn
stage_start "signed-in end-to-end build" env VITE_QUOMA_API_BASE="https://127.0.0.1:$sync_port" \
  npx vite build --mode e2e --bypass-lock --outDir "$root/build/e2e-sync-client" --emptyOutDir --logLevel warn

stage_wait "type check of the specs" || fail "the end-to-end specs do not type-check"
if [ "${QUOMA_CLIENT_BUILT:-}" != 1 ]; then
  stage_wait "production build" || fail "the production build failed"
fi
stage_wait "end-to-end build" || fail "the end-to-end build failed"

chromium_road() {
  node node_modules/@playwright/test/cli.js test -c "$root/e2e/playwright.config.ts"
}
stage_start "Chromium road" chromium_road

# The host road: the end-to-end program is the host with the end-to-end client embedded; its
# signed-in twin embeds the signed-in client, and only it admits the local service of the flows
# that sign in and takes that service's loopback certificate. The build folder's lock waits for a
# build that scripts/test.sh runs there beside this script.
end_to_end_programs() {
  flock "$build_dir/.build.lock" bash -c '
    cmake -S "$1" -B "$2" -DQUOMA_E2E_CLIENT_DIST="$1/build/e2e-client" \
      -DQUOMA_E2E_SIGNED_IN_CLIENT_DIST="$1/build/e2e-sync-client" -DQUOMA_E2E_SERVICE_PORT="$3" \
      -DQUOMA_LOCAL_SERVICE_CERTIFICATE="$1/.quoma-dev/certs/server.pem" >/dev/null &&
      cmake --build "$2" -j "$4" --target corvane-quoma-e2e corvane-quoma-e2e-signed-in
  ' _ "$root" "$build_dir" "$sync_port" "$cores"
}
# host_road N: the Nth shard of the host road's flows, on a display searched from a number of its own
# (two displays picked at once could otherwise meet).
host_road() {
  export E2E_HOST_JUNIT="$results/e2e-host-$1.xml" E2E_HOST_OUTPUT="host-output-$1"
  export QUOMA_E2E_PROGRAM="$build_dir/src/corvane-quoma-e2e"
  export QUOMA_E2E_SIGNED_IN_PROGRAM="$build_dir/src/corvane-quoma-e2e-signed-in"
  export LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
  if bash "$root/scripts/webkit-sandbox-probe.sh"; then :; else export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi
  xvfb-run -a -n $((100 + 10 * $1)) -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
    keyring_home=$(mktemp -d)
    echo -n test | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    node node_modules/@playwright/test/cli.js test -c "$1/e2e/host/playwright.config.ts" --shard="$2"
  ' _ "$root" "$1/$host_shards"
}
host_road_name() { if [ "$host_shards" -gt 1 ]; then echo "host road $1 of $host_shards"; else echo "host road"; fi; }
if stage_wait "signed-in end-to-end build"; then
  if stage_run "end-to-end programs" end_to_end_programs; then
    for shard in $(seq "$host_shards"); do stage_start "$(host_road_name "$shard")" host_road "$shard"; done
  else
    failed "the end-to-end programs did not build"
  fi
else
  failed "the signed-in end-to-end build failed"
fi
stage_wait_all

stage_all_passed || status=1
[ -f "$E2E_JUNIT" ] || failed "Playwright wrote no report (exit ${stage_rc[Chromium road]})"
for shard in $(seq "$host_shards"); do
  name="$(host_road_name "$shard")"
  if [ -n "${stage_rc[$name]:-}" ] && [ ! -f "$results/e2e-host-$shard.xml" ]; then
    failed "the $name wrote no report (exit ${stage_rc[$name]})"
  fi
done
exit "$status"
