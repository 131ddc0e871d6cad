#!/usr/bin/env bash
# Runs the benchmarks of the real program window (bench/e2e/host.bench.ts) by hand; never part of
# the test command. Builds the end-to-end client and program as e2e/run.sh does, then runs under
# Xvfb (from display BENCH_DISPLAY, 99) and a D-Bus session with an unlocked keyring. BENCH_RUNS
# sets the starts per figure (5), BENCH_INPUTS the inputs per latency figure (30).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${QUOMA_BUILD_DIR:-$root/build}"
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 NODE_PATH="$root/client/node_modules"
cd "$root/client"
"$root/client/node_modules/.bin/tsc" -p "$root/bench/e2e/tsconfig.json"
VITE_QUOMA_API_BASE= npx vite build --mode e2e --outDir "$root/build/e2e-client" --emptyOutDir --logLevel warn
cmake -S "$root" -B "$build_dir" -DQUOMA_E2E_CLIENT_DIST="$root/build/e2e-client" >/dev/null
cmake --build "$build_dir" -j 4 --target corvane-quoma-e2e >/dev/null
export QUOMA_E2E_PROGRAM="$build_dir/src/corvane-quoma-e2e"
export LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
if bash "$root/scripts/webkit-sandbox-probe.sh"; then :; else export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi
xvfb-run -a -n "${BENCH_DISPLAY:-99}" -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  keyring_home=$(mktemp -d)
  echo -n test | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  node node_modules/@playwright/test/cli.js test -c "$1/bench/e2e/playwright.config.ts" "${@:2}"
' _ "$root" "$@"
