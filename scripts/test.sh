#!/usr/bin/env bash
# Runs every test: the set-up (packages, the client build and the local service), then side by
# side the native build, the end-to-end tests, the client's Chromium and Node tests, the lint and
# formatting checks, and once the native build is done the native integration tests (under a
# virtual display of their own and a D-Bus session with an unlocked keyring) and the native unit
# tests. Each part's output goes to build/test-logs/<part>.log and is shown when the part fails;
# each part's time is printed when it ends and again in a closing table. Ends with one line
# "N passed, N failed".
#
# Settings (environment): QUOMA_BUILD_DIR (default build); QUOMA_TEST_SLOTS, how many parts run at
# once (default half the cores, at least 3: the end-to-end part spends most of its time waiting on
# windows and pages, not computing).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUOMA_BUILD_DIR:-$root/build}"
results="$build_dir/test-results"
cores="$(nproc)"
stage_tag="[test]"
stage_logs="$build_dir/test-logs"
stage_slots="${QUOMA_TEST_SLOTS:-$((cores / 2 > 3 ? cores / 2 : 3))}"
# shellcheck source=scripts/stages.sh
source "$root/scripts/stages.sh"
rm -rf "$stage_logs"

# The client's tests need only the local service of the native programs: the set-up builds it,
# and the rest of the native build runs beside the client's parts.
if ! stage_run "set-up" bash "$root/scripts/setup.sh" --service; then
  echo "[test] failed: check: set-up"
  echo "0 passed, 1 failed"
  exit 1
fi
rm -rf "$results"
mkdir -p "$results"

export LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
if bash "$root/scripts/webkit-sandbox-probe.sh"; then :; else export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi

# The report each part writes; a part that fails without it is counted in checks-failed.txt, which
# the summary reads. The end-to-end script writes its own entries there.
declare -A report_of=()

native_integration() {
  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
    keyring_home=$(mktemp -d)
    echo -n test | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    cd "$1" && ctest -L integration --output-on-failure --output-junit "$2/ctest-integration.xml"
  ' _ "$build_dir" "$results"
}

# The client's own vitest, not through npx: two npx started at once can each fail to find it.
client_tests() {
  local name="$1"
  shift
  (cd "$root/client" && node_modules/.bin/vitest run --passWithNoTests "$@" --reporter=default --reporter=json \
    --outputFile.json="$results/vitest-$name.json")
}

# The longest parts start first. The end-to-end script builds its own programs in the build folder,
# under the folder's lock, once its client builds are done; the native build waits for that after
# the program and the host's libraries, which those programs link, and builds the tests and the
# benchmarks last, so that the host road starts long before they are built.
e2e_pid=""
if [ -f "$root/e2e/run.sh" ]; then
  rm -rf "$build_dir/e2e-logs"
  # The set-up has just built the production client; the end-to-end script builds only its own.
  stage_start "end-to-end" env QUOMA_CLIENT_BUILT=1 bash "$root/e2e/run.sh" "$results"
  e2e_pid="${stage_pid[end-to-end]}"
fi

native_build() {
  local lock="$build_dir/.build.lock" jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}"
  flock "$lock" cmake --build "$build_dir" -j "$jobs" --target corvane-quoma || return
  if [ -n "$e2e_pid" ]; then
    echo "[test] the host's libraries are built; the rest waits for the end-to-end programs"
    while kill -0 "$e2e_pid" 2>/dev/null && ! stage_ended_in "$build_dir/e2e-logs" "end-to-end programs"; do
      sleep 1
    done
  fi
  flock "$lock" cmake --build "$build_dir" -j "$jobs"
}
stage_start "native build" native_build
report_of["native build"]=""

if [ -f "$root/client/vitest.config.ts" ]; then
  # The node project's files run one after another on a machine of two cores: it starts early.
  stage_start "client node tests" client_tests node --project node --project service
  report_of["client node tests"]="$results/vitest-node.json"
  stage_start "client chromium tests" client_tests chromium --project chromium
  report_of["client chromium tests"]="$results/vitest-chromium.json"
fi
# The assistant connection program against the local service that the set-up built.
stage_start "assistant program tests" bash -c 'cd "$1/packaging/mcp" && node --test --test-reporter=spec \
  --test-reporter-destination=stdout --test-reporter=junit --test-reporter-destination="$2/node-mcp.xml" \
  test/*.test.js' _ "$root" "$results"
report_of["assistant program tests"]="$results/node-mcp.xml"
# ESLint also checks the client's import boundaries and import cycles (client/eslint.config.js).
stage_start "client lint" bash -c 'cd "$1/client" && npx eslint . && npx prettier --check . >/dev/null' _ "$root"
report_of["client lint"]=""
stage_start "C++ formatting" bash -c 'cd "$1" && git ls-files -z "*.cpp" "*.hpp" | xargs -0 clang-format --dry-run -Werror' _ "$root"
report_of["C++ formatting"]=""
if stage_wait "native build"; then
  stage_start "native integration tests" native_integration
  report_of["native integration tests"]="$results/ctest-integration.xml"
  stage_start "native unit tests" bash -c 'cd "$1" && ctest -L unit --output-on-failure -j "$2" --output-junit "$3/ctest-unit.xml"' \
    _ "$build_dir" "$cores" "$results"
  report_of["native unit tests"]="$results/ctest-unit.xml"
fi
stage_wait_all

status=0
stage_all_passed || status=1
for name in "${!report_of[@]}"; do
  if [ "${stage_rc[$name]}" -ne 0 ] && { [ -z "${report_of[$name]}" ] || [ ! -f "${report_of[$name]}" ]; }; then
    echo "$name" >>"$results/checks-failed.txt"
  fi
done

stage_times
node "$root/scripts/summary.mjs" "$results" || status=1
exit "$status"
