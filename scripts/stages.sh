# Runs the parts of a long command side by side, each with its output in a log file of its own,
# and reports each part when it ends: the time it took (and the processor time its processes
# used, which tells a part that waits from one that computes) and, when it failed, its whole
# log. Sourced
# by scripts/test.sh and e2e/run.sh, which set first:
#   stage_tag    the tag of the report lines, e.g. "[test]"
#   stage_logs   the folder of the logs (one <name>.log a part)
#   stage_slots  how many parts run at once
# A part's own report lines of the same shape (a nested runner's, say) are shown with its report.

declare -A stage_pid=() stage_started=() stage_rc=() stage_took=() stage_cpu=()
stage_order=()

stage_log() { printf '%s/%s.log' "$stage_logs" "${1// /-}"; }

stage_duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# The processor time (user and system, whole seconds) of a part's ended processes, from the
# second line of `times` that the part wrote beside its log ("1m2.500s 0m3.100s").
stage_cpu_seconds() {
  awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%d", t }' \
    "$1.cpu" 2>/dev/null
}

# stage_start NAME COMMAND...: starts COMMAND in the background once fewer than stage_slots parts
# run; its output goes to its log.
stage_start() {
  local name="$1"
  shift
  while [ "${#stage_pid[@]}" -ge "$stage_slots" ]; do stage_wait_any; done
  mkdir -p "$stage_logs"
  stage_started[$name]=$SECONDS
  local log
  log="$(stage_log "$name")"
  (
    "$@"
    rc=$?
    times >"$log.cpu"
    exit "$rc"
  ) >"$log" 2>&1 </dev/null &
  stage_pid[$name]=$!
  stage_order+=("$name")
}

stage_report() {
  local name="$1" rc="$2"
  local took=$((SECONDS - stage_started[$name]))
  unset "stage_pid[$name]"
  stage_rc[$name]=$rc
  stage_took[$name]=$took
  local log cpu
  log="$(stage_log "$name")"
  cpu="$(stage_cpu_seconds "$log")"
  stage_cpu[$name]="$cpu"
  if [ "$rc" -eq 0 ]; then
    echo "$stage_tag $name: passed in $(stage_duration "$took")${cpu:+ (processor $(stage_duration "$cpu"))}"
    grep -E '^\[[a-z0-9 -]+\] .+: passed in [0-9]+m[0-9]{2}s( \(processor [0-9]+m[0-9]{2}s\))?$' "$log" | sed 's/^/  /'
  else
    echo "$stage_tag $name: failed (exit $rc) in $(stage_duration "$took"); its output ($log):"
    sed 's/^/  | /' "$log"
  fi
}

# Waits for whichever running part ends first and reports it.
stage_wait_any() {
  local ended="" rc=0
  wait -n -p ended "${stage_pid[@]}"
  rc=$?
  local name
  for name in "${!stage_pid[@]}"; do
    if [ "${stage_pid[$name]}" = "$ended" ]; then
      stage_report "$name" "$rc"
      return
    fi
  done
}

# stage_wait NAME: waits for that part (reporting the others that end first); answers its status.
stage_wait() {
  while [ -n "${stage_pid[$1]:-}" ]; do stage_wait_any; done
  return "${stage_rc[$1]}"
}

stage_wait_all() {
  while [ "${#stage_pid[@]}" -gt 0 ]; do stage_wait_any; done
}

# stage_ended_in LOGS NAME: answers 0 once the part NAME of another runner, whose logs are in the
# folder LOGS, has ended (a part's processor times are written beside its log when it ends).
stage_ended_in() { [ -f "$1/${2// /-}.log.cpu" ]; }

# stage_run NAME COMMAND...: runs one part on its own and answers its status.
stage_run() {
  stage_start "$@"
  stage_wait "$1"
}

# Answers 0 when every part reported so far passed.
stage_all_passed() {
  local name
  for name in "${!stage_rc[@]}"; do [ "${stage_rc[$name]}" -eq 0 ] || return 1; done
}

# The closing table: every part with the time it took and its processor time, in the order they
# started.
stage_times() {
  echo "$stage_tag times (and processor times):"
  local name cpu
  for name in "${stage_order[@]}"; do
    [ -n "${stage_took[$name]:-}" ] || continue
    cpu="${stage_cpu[$name]:-}"
    printf '  %-32s %s%s\n' "$name" "$(stage_duration "${stage_took[$name]}")" "${cpu:+  ($(stage_duration "$cpu"))}"
  done
}
