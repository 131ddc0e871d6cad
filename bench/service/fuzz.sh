#!/usr/bin/env bash
# Builds the service's fuzz targets with clang (libFuzzer with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer) in their own build folder and runs each for QUOMA_FUZZ_RUNS inputs
# (10^7 unless told), QUOMA_FUZZ_JOBS targets at a time (2 unless told) at the lowest priority,
# starting from the corpus kept in the repository. The targets to run may be named as arguments
# (all of them otherwise). New inputs the fuzzer finds are kept in the build folder's
# fuzz-found/<target>, so a later run starts from what earlier ones reached; a crash leaves its
# input in the build folder. Prints each target's last lines; exits non-zero when any target failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUOMA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs="${QUOMA_FUZZ_RUNS:-10000000}"
jobs="${QUOMA_FUZZ_JOBS:-2}"
if (($#)); then targets=("$@"); else targets=(body_parsers request_reader gzip_body); fi
flags="-g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"

# No build type: the flags above are all the optimisation the sanitizers get.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DQUOMA_FUZZ=ON -DQUOMA_WERROR=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
nice -n 19 cmake --build "$build" -j3 --target "${targets[@]/#/fuzz_}"

found="$build/fuzz-found"

run_target() {
  local target="$1" program
  mkdir -p "$found/$target"
  program="$(find "$build" -name "fuzz_$target" -type f -perm -u+x | head -n 1)"
  (cd "$build" && nice -n 19 "$program" -runs="$runs" -max_len=16384 -rss_limit_mb=2048 \
    -print_final_stats=1 "$found/$target" "$root/tests/unit/service_fuzz/corpus/$target" \
    >"$build/fuzz_$target.log" 2>&1)
}

report() {
  local target="$1" result="$2"
  echo "== $target: $result"
  grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY" \
    "$build/fuzz_$target.log" || tail -n 5 "$build/fuzz_$target.log"
}

status=0
declare -A running=()
finish_one() {
  local pid result
  wait -n -p pid "${!running[@]}" && result=passed || { result=FAILED; status=1; }
  report "${running[$pid]}" "$result"
  unset "running[$pid]"
}
for target in "${targets[@]}"; do
  while ((${#running[@]} >= jobs)); do finish_one; done
  run_target "$target" &
  running[$!]="$target"
done
while ((${#running[@]})); do finish_one; done
exit "$status"
