#!/usr/bin/env bash
# The sync benchmark (bench_service_sync: push with merge and pull of 10,000 rows against raw
# SQLite, and one client's one-row push and pull over HTTP) of this tree and of an older revision,
# run in turn QUOMA_BENCH_RUNS times each (8 unless told), so that both see the same machine. The
# older revision is exported to a folder of its own (QUOMA_BENCH_OLD_DIR, a scratch folder unless
# told), given this tree's benchmark source and built there; this tree's build folder is
# QUOMA_BUILD_DIR (build unless told). Each run's lines are printed with the load average before
# it, then the median of each figure on both sides and the ratio of the medians, newer / older.
#
#   bash bench/service/sync_side_by_side.sh <older revision>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
revision="${1:?usage: sync_side_by_side.sh <older revision>}"
runs="${QUOMA_BENCH_RUNS:-8}"
new_build="${QUOMA_BUILD_DIR:-$root/build}"
old_root="${QUOMA_BENCH_OLD_DIR:-$(mktemp -d)}"

build_bench() {
  local source="$1" build="$2"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    nice -n 10 cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUOMA_TRUST_LOCAL_SERVICE=ON >/dev/null
  fi
  nice -n 10 cmake --build "$build" -j3 --target bench_service_sync >/dev/null
}

if [ ! -f "$old_root/CMakeLists.txt" ]; then
  git -C "$root" archive "$revision" | tar -x -C "$old_root"
fi
cp "$root/bench/service/sync_throughput.cpp" "$old_root/bench/service/"
build_bench "$old_root" "$old_root/build"
build_bench "$root" "$new_build"

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for ((run = 1; run <= runs; ++run)); do
  for side in older newer; do
    if [ "$side" = older ]; then build="$old_root/build"; else build="$new_build"; fi
    echo "== $side run $run, load $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
    nice -n 10 "$build/bench/service/bench_service_sync" | grep -E "^(raw|sync|http)" | tee -a "$log"
  done
done

python3 - "$log" <<'EOF'
import re, statistics, sys
figures = {
    "push with merge / raw": r"sync push with merge: .* ratio to raw read-modify-write ([\d.]+)",
    "pull / raw": r"sync pull .* ratio to raw paged select ([\d.]+)",
    "push with merge, s": r"sync push with merge: ([\d.]+) s",
    "pull, s": r"sync pull [^:]*: ([\d.]+) s",
    "http push p50, ms": r"http one-row push: p50 ([\d.]+)",
    "http push p90, ms": r"http one-row push: .* p90 ([\d.]+)",
    "http pull p50, ms": r"http one-row pull: p50 ([\d.]+)",
    "http pull p90, ms": r"http one-row pull: .* p90 ([\d.]+)",
}
values = {"older": {}, "newer": {}}
side = None
for line in open(sys.argv[1]):
    heading = re.match(r"== (\w+) run", line)
    if heading:
        side = heading.group(1)
        continue
    for name, pattern in figures.items():
        found = re.search(pattern, line)
        if found:
            values[side].setdefault(name, []).append(float(found.group(1)))
print(f"{'median of ' + str(len(values['older'].get('pull, s', []))) + ' runs':<24}"
      f"{'older':>10}{'newer':>10}{'newer/older':>13}")
for name in figures:
    older = statistics.median(values["older"][name])
    newer = statistics.median(values["newer"][name])
    print(f"{name:<24}{older:>10.3f}{newer:>10.3f}{newer / older:>13.2f}")
EOF
