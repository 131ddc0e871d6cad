#!/usr/bin/env bash
# Builds the program and the local account and sync service (scripts/setup.sh --run: only what
# changed) and starts both on their embedded defaults. The service keeps its data in
# .quoma-dev/service.sqlite, prints the sign-in codes and ends with the program.
#
# Settings (environment):
#   QUOMA_BUILD_DIR     the build folder (default: build)
#   QUOMA_SKIP_SETUP=1  run what is built without the set-up step (installs, builds); the loopback
#                       certificates are still made when missing
#   QUOMA_SERVICE_PORT  the service's port (default 47810); QUOMA_OBJECTS_PORT its object storage
#                       port (default 47811). The program talks to the ports it was built with.
#   QUOMA_DEV_DATA      the folder of the service's database (default: .quoma-dev)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUOMA_BUILD_DIR:-$root/build}"
service_port="${QUOMA_SERVICE_PORT:-47810}"
objects_port="${QUOMA_OBJECTS_PORT:-47811}"
dev_data="${QUOMA_DEV_DATA:-$root/.quoma-dev}"

if [ "${QUOMA_SKIP_SETUP:-}" = 1 ]; then
  bash "$root/scripts/dev-certs.sh"
else
  bash "$root/scripts/setup.sh" --run
fi

program="$build_dir/bin/corvane-quoma"
service="$build_dir/bin/quoma-service"
if [ ! -x "$program" ]; then
  echo "run.sh: $program is missing: build first (bash scripts/setup.sh)" >&2
  exit 1
fi

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

service_pid=""
program_pid=""
# Whatever ends the run (the window closed, Ctrl+C, a signal to this script) ends the program and
# the service with it.
stop_both() {
  local status=$?
  for pid in "$program_pid" "$service_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  exit "$status"
}
trap stop_both EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

if [ -x "$service" ]; then
  for port in "$service_port" "$objects_port"; do
    if port_open "$port"; then
      echo "run.sh: port $port is already in use (a service left running?); stop it first" >&2
      exit 1
    fi
  done
  mkdir -p "$dev_data"
  certs="$root/.quoma-dev/certs"
  "$service" --port "$service_port" --objects-port "$objects_port" \
    --db "$dev_data/service.sqlite" --tls-cert "$certs/server.pem" --tls-key "$certs/server.key" \
    --print-otp &
  service_pid=$!
  for _ in $(seq 300); do
    port_open "$service_port" && break
    if ! kill -0 "$service_pid" 2>/dev/null; then
      service_pid=""
      echo "run.sh: the local service did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  if ! port_open "$service_port"; then
    echo "run.sh: the local service does not answer on port $service_port" >&2
    exit 1
  fi
fi

if [ -n "$service_pid" ]; then
  echo "Sign-in codes appear below as: OTP <email> <code>"
fi
# Waited for in the background, so that a signal to this script is handled at once, not only
# after the window has closed.
"$program" "$@" &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=""
exit "$status"
