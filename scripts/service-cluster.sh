#!/usr/bin/env bash
# A local cluster of the service for tests and benchmarks: a throwaway PostgreSQL server (initdb in
# a temporary folder, listening on a Unix socket in it only, run as "nobody" under root since
# PostgreSQL refuses root), N instances of quoma-service on one database of it, and HAProxy in
# front of them on two loopback ports: one for the API, one for the objects server. Every instance
# names the balancer's origins in the URLs it hands out.
#
#   scripts/service-cluster.sh [--instances N] [--port N] [--objects-port N] [-- SERVICE OPTIONS]
#
# --instances N       how many instances (default 3)
# --port N            the balancer's API port (default: a free one); --objects-port N likewise
# SERVICE OPTIONS     passed to every instance as they are (for example --test-control)
#
# Once everything answers it prints one line an instance and one for the balancer:
#   INSTANCE <name> <pid> <api url> <objects url>
#   CLUSTER <api url> <objects url>
# and runs until its standard input ends, or SIGINT or SIGTERM comes; then it stops all of it and
# removes the folder. An instance may be killed meanwhile; HAProxy sends its requests elsewhere.
#
# Settings (environment): QUOMA_BUILD_DIR (default build) or QUOMA_SERVICE_BINARY names the
# program; QUOMA_SIGN_IN_CODE_KEY and QUOMA_OBJECT_URL_KEY are the keys all instances share
# (random ones for this cluster's life when unset).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
service="${QUOMA_SERVICE_BINARY:-${QUOMA_BUILD_DIR:-$root/build}/bin/quoma-service}"
instances=3
api_port=""
objects_port=""
while [ $# -gt 0 ]; do
  case "$1" in
    --instances) instances="${2:?--instances needs a count}"; shift 2 ;;
    --port) api_port="${2:?--port needs a number}"; shift 2 ;;
    --objects-port) objects_port="${2:?--objects-port needs a number}"; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: scripts/service-cluster.sh [--instances N] [--port N] [--objects-port N] [-- SERVICE OPTIONS]" >&2; exit 2 ;;
  esac
done
service_options=("$@")
case "$instances" in '' | *[!0-9]* | 0) echo "service-cluster: --instances takes a count from 1" >&2; exit 2 ;; esac
[ -x "$service" ] || { echo "service-cluster: $service is missing: build first (bash scripts/setup.sh)" >&2; exit 1; }
haproxy="$(command -v haproxy || true)"
[ -n "$haproxy" ] || haproxy=/usr/sbin/haproxy
[ -x "$haproxy" ] || { echo "service-cluster: HAProxy is not installed (Debian package haproxy): run scripts/setup.sh" >&2; exit 1; }
pg_bin="$(printf "%s\n" /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
[ -x "$pg_bin/initdb" ] || { echo "service-cluster: PostgreSQL's server is not installed (Debian package postgresql): run scripts/setup.sh" >&2; exit 1; }

# A free loopback port: bound and released at once, then handed to HAProxy.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
[ -n "$api_port" ] || api_port="$(free_port)"
[ -n "$objects_port" ] || objects_port="$(free_port)"
export QUOMA_SIGN_IN_CODE_KEY="${QUOMA_SIGN_IN_CODE_KEY:-$(openssl rand -hex 32)}"
export QUOMA_OBJECT_URL_KEY="${QUOMA_OBJECT_URL_KEY:-$(openssl rand -hex 32)}"

# Under root the folder goes in /tmp, which "nobody" reaches whatever TMPDIR says; /tmp also keeps
# the socket's path short enough for a Unix socket.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  folder="$(mktemp -d /tmp/quoma-cluster-XXXXXX)"
  chown nobody "$folder"
  as_user=(runuser -u nobody --)
else
  folder="$(mktemp -d "${TMPDIR:-/tmp}/quoma-cluster-XXXXXX")"
fi
pids=()
haproxy_pid=""
postgres_started=""
stop_all() {
  trap - EXIT INT TERM
  for pid in "${pids[@]}" $haproxy_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}" $haproxy_pid; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$postgres_started" ]; then
    "${as_user[@]}" "$pg_bin/pg_ctl" -D "$folder/data" -m fast -s stop >/dev/null 2>&1 || true
  fi
  rm -rf "$folder"
}
trap stop_all EXIT
trap 'exit 0' INT TERM

"${as_user[@]}" "$pg_bin/initdb" -D "$folder/data" -U quoma -A trust -E UTF8 --locale=C \
  --no-sync --no-instructions >"$folder/initdb.log" 2>&1 ||
  { cat "$folder/initdb.log" >&2; exit 1; }
# Each instance holds two connections (its requests and its change listener); the rest is room.
# Durability settings are off: this server's data need not survive a crash of the machine.
"${as_user[@]}" "$pg_bin/pg_ctl" -D "$folder/data" -l "$folder/postgres.log" -w -s \
  -o "-c listen_addresses='' -k $folder -p 5432 -c fsync=off -c full_page_writes=off -c max_connections=$((instances * 2 + 20))" \
  start || { cat "$folder/postgres.log" >&2; exit 1; }
postgres_started=1
"${as_user[@]}" "$pg_bin/createdb" -h "$folder" -p 5432 -U quoma quoma
database="postgresql://quoma@/quoma?host=$folder&port=5432"

lines=()
backends=""
object_backends=""
for ((i = 1; i <= instances; ++i)); do
  log="$folder/instance-$i.log"
  "$service" --port 0 --objects-port 0 --db "$database" \
    --public-origin "http://127.0.0.1:$api_port" \
    --public-objects-origin "http://127.0.0.1:$objects_port" --trusted-proxy 127.0.0.1 \
    "${service_options[@]}" </dev/null >"$log" 2>&1 &
  pids+=($!)
  # Instances start one after another: the first applies the schema, the others wait on its lock.
  listening=""
  for ((tries = 0; tries < 600; ++tries)); do
    listening="$(grep -m1 '^LISTENING ' "$log" || true)"
    [ -n "$listening" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$listening" ] || { echo "service-cluster: instance $i did not start:" >&2; cat "$log" >&2; exit 1; }
  read -r _ url objects_url <<<"$listening"
  lines+=("INSTANCE i$i ${pids[-1]} $url $objects_url")
  backends+="  server i$i ${url#http*://} check inter 500 fall 1 rise 2 cookie i$i"$'\n'
  object_backends+="  server i$i ${objects_url#http*://} check inter 500 fall 1 rise 2"$'\n'
done

# Requests go round the instances; a client may pin itself to one with the quoma_instance cookie
# (HAProxy hands it out and strips it again). A request that cannot reach its instance (killed,
# down) is sent to another one; one already sent is answered 502 and the client tries again.
cat >"$folder/haproxy.cfg" <<EOF
global
  maxconn 8192
defaults
  mode http
  timeout connect 2s
  timeout client 120s
  timeout server 120s
  timeout tunnel 1h
  retries 3
  option redispatch 1
  # Change-stream events are small and must not wait for more data to fill a packet.
  option http-no-delay
  # The device's address, which the instances' sign-in limits go by.
  option forwardfor
frontend api
  bind 127.0.0.1:$api_port
  default_backend instances
frontend objects
  bind 127.0.0.1:$objects_port
  default_backend objects
backend instances
  balance roundrobin
  cookie quoma_instance insert indirect nocache
$backends
backend objects
  balance roundrobin
$object_backends
EOF
"$haproxy" -q -db -f "$folder/haproxy.cfg" </dev/null >"$folder/haproxy.log" 2>&1 &
haproxy_pid=$!
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for ((tries = 0; tries < 600; ++tries)); do
  port_open "$api_port" && port_open "$objects_port" && break
  kill -0 "$haproxy_pid" 2>/dev/null || { cat "$folder/haproxy.log" >&2; exit 1; }
  sleep 0.05
done
port_open "$api_port" || { echo "service-cluster: HAProxy did not start" >&2; exit 1; }

printf '%s\n' "${lines[@]}"
echo "CLUSTER http://127.0.0.1:$api_port http://127.0.0.1:$objects_port"
while read -r _; do :; done
