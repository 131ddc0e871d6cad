#!/usr/bin/env bash
# Runs every test: set-up and build, the native unit tests, the native integration tests under a
# virtual display and a D-Bus session with an unlocked keyring, the client's Node and Chromium tests,
# and the end-to-end tests. Ends with one line "N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUOMA_BUILD_DIR:-$root/build}"
results="$build_dir/test-results"

bash "$root/scripts/setup.sh" || { echo "[test] set-up failed"; echo "0 passed, 1 failed"; exit 1; }
rm -rf "$results"
mkdir -p "$results"
status=0

echo "[test] native unit tests"
(cd "$build_dir" && ctest -L unit --output-on-failure -j "$(nproc)" --output-junit "$results/ctest-unit.xml") || status=1

echo "[test] native integration tests"
export LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
if bash "$root/scripts/webkit-sandbox-probe.sh"; then :; else export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  keyring_home=$(mktemp -d)
  echo -n test | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  cd "$1" && ctest -L integration --output-on-failure --output-junit "$2/ctest-integration.xml"
' _ "$build_dir" "$results" || status=1

# A failed check that has no test report of its own is written to checks-failed.txt, which the
# summary counts.
check() {
  local name="$1"
  shift
  echo "[test] $name"
  if ! "$@"; then
    echo "$name" >>"$results/checks-failed.txt"
    status=1
  fi
}

check "C++ formatting" bash -c 'cd "$1" && git ls-files -z "*.cpp" "*.hpp" | xargs -0 clang-format --dry-run -Werror' _ "$root"
# ESLint also checks the client's import boundaries and import cycles (client/eslint.config.js).
check "client lint" bash -c 'cd "$1/client" && npx eslint . && npx prettier --check . >/dev/null' _ "$root"

if [ -f "$root/client/vitest.config.ts" ]; then
  echo "[test] client tests (node and chromium)"
  (cd "$root/client" && npx vitest run --passWithNoTests --reporter=default --reporter=json \
    --outputFile.json="$results/vitest.json") || status=1
fi

if [ -f "$root/e2e/run.sh" ]; then
  echo "[test] end-to-end tests"
  bash "$root/e2e/run.sh" "$results" || status=1
fi

node "$root/scripts/summary.mjs" "$results" || status=1
exit "$status"
