#!/usr/bin/env bash
# The time from `bash scripts/run.sh` to the program's window when nothing changed since the last
# run, against the same run with QUOMA_SKIP_SETUP=1 (which builds nothing). Each case runs
# QUOMA_BENCH_RUNS times (default 5), each start as a new user (fresh HOME and XDG folders) on
# ports of its own; the window is closed once it is shown. Prints every time, the medians and
# their ratio. Runs under a virtual display of its own when none is set (kept from resetting
# between two runs, when no client is left).
#
#   bash bench/run/second-run.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runs="${QUOMA_BENCH_RUNS:-5}"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" dbus-run-session -- bash "$0" "$@"
fi
export LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 GDK_BACKEND=x11
if ! bash "$root/scripts/webkit-sandbox-probe.sh"; then export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1; fi

# Two distinct loopback ports that were free a moment ago.
free_ports() {
  node -e 'const net = require("net");
    const open = () => new Promise((done) => { const s = net.createServer(); s.listen(0, "127.0.0.1", () => done(s)); });
    Promise.all([open(), open()]).then((all) => { console.log(all.map((s) => s.address().port).join(" ")); all.forEach((s) => s.close()); });'
}
now() { date +%s.%N; }

# The run that the measured ones follow: whatever changed is built here, untimed.
echo "[bench] set-up before the measured runs"
bash "$root/scripts/setup.sh" --run >/dev/null

# Seconds from the start of one run until its window is shown; then the window's program is ended
# and the run with it.
one_run() {
  local home
  home="$(mktemp -d)"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  local start shown service_port objects_port
  read -r service_port objects_port < <(free_ports)
  start="$(now)"
  env "$@" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
    QUOMA_SERVICE_PORT="$service_port" QUOMA_OBJECTS_PORT="$objects_port" QUOMA_DEV_DATA="$home/dev" \
    bash "$root/scripts/run.sh" >"$home/out.txt" 2>&1 &
  local run_pid=$!
  until xdotool search --onlyvisible --name 'Корвейн Квома' >/dev/null 2>&1; do
    if ! kill -0 "$run_pid" 2>/dev/null; then
      echo "[bench] the run ended before its window showed:" >&2
      cat "$home/out.txt" >&2
      exit 1
    fi
    sleep 0.02
  done
  shown="$(now)"
  pkill -TERM -P "$run_pid" -x corvane-quoma || true
  wait "$run_pid" || true
  rm -rf "$home"
  echo "$shown - $start" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A medians
for case in setup skip; do
  times=()
  for _ in $(seq "$runs"); do
    if [ "$case" = skip ]; then
      times+=("$(one_run QUOMA_SKIP_SETUP=1)")
    else
      times+=("$(one_run QUOMA_SKIP_SETUP=)")
    fi
  done
  medians[$case]="$(printf '%s\n' "${times[@]}" | median)"
  echo "[bench] $case: ${times[*]} s (median ${medians[$case]} s)"
done
echo "[bench] second run / QUOMA_SKIP_SETUP=1: $(echo "scale=2; ${medians[setup]} / ${medians[skip]}" | bc)x"
