#!/usr/bin/env bash
# Builds the service's fuzz targets with clang (libFuzzer with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer) in their own build folder and runs each for QUOMA_FUZZ_RUNS inputs
# (10^7 unless told), all three at once, starting from the corpus kept in the repository. New
# inputs the fuzzer finds go to a scratch folder; a crash leaves its input in the build folder.
# Prints each target's last lines; exits non-zero when any target failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUOMA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs="${QUOMA_FUZZ_RUNS:-10000000}"
targets=(request_reader body_parsers gzip_body)
flags="-g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"

# No build type: the flags above are all the optimisation the sanitizers get.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DQUOMA_FUZZ=ON -DQUOMA_WERROR=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j4 --target "${targets[@]/#/fuzz_}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  program="$(find "$build" -name "fuzz_$target" -type f -perm -u+x | head -n 1)"
  (cd "$build" && "$program" -runs="$runs" -max_len=16384 -rss_limit_mb=2048 -print_final_stats=1 \
    "$scratch/$target" "$root/tests/unit/service_fuzz/corpus/$target" >"$build/fuzz_$target.log" 2>&1) &
  pids+=("$!")
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then result=passed; else result=FAILED; status=1; fi
  echo "== ${targets[$i]}: $result"
  grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY" \
    "$build/fuzz_${targets[$i]}.log" || tail -n 5 "$build/fuzz_${targets[$i]}.log"
done
exit "$status"
