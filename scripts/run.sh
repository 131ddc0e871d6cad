#!/usr/bin/env bash
# Builds everything and starts the local account and sync service and the program on their
# embedded defaults. The service keeps its data in .quoma-dev/service.sqlite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUOMA_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"

service_pid=""
if [ -x "$build_dir/service/quoma-service" ]; then
  certs="$root/.quoma-dev/certs"
  "$build_dir/service/quoma-service" --port 47810 --objects-port 47811 \
    --db "$root/.quoma-dev/service.sqlite" --tls-cert "$certs/server.pem" --tls-key "$certs/server.key" \
    --print-otp &
  service_pid=$!
  trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null' EXIT
fi
"$build_dir/corvane-quoma" "$@"
