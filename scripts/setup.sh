#!/usr/bin/env bash
# Prepares a Debian 12 machine and builds: installs missing packages, the client's npm packages,
# the loopback certificates, then builds the client and the native programs.
# Safe to run again: each step is skipped when its result is already there.
#
#   scripts/setup.sh            everything the test command needs: every native target, the
#                               end-to-end host road's npm packages, and the client build each time
#   scripts/setup.sh --service  the same with the local service as the only native target: what the
#                               client's tests need before they start (scripts/test.sh builds the
#                               other targets beside them)
#   scripts/setup.sh --run      what the run command needs: the program and the local service only,
#                               and the client build only when its inputs changed since the last one
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUOMA_BUILD_DIR:-$root/build}"
case "${1:-}" in
  "") mode=all ;;
  --service) mode=service ;;
  --run) mode=run ;;
  *)
    echo "usage: scripts/setup.sh [--service | --run]" >&2
    exit 2
    ;;
esac
# npm's engine warnings and its upgrade notice say nothing a user of this project can act on.
npm_quiet=(--no-audit --no-fund --no-update-notifier --loglevel=error)
export npm_config_update_notifier=false

packages=(
  cmake ninja-build pkg-config g++ libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev
  libcurl4-openssl-dev libbrotli-dev nlohmann-json3-dev libsimdjson-dev libssl-dev libicu-dev libx11-dev
  libgtest-dev libgmock-dev xvfb xauth xdotool x11-utils dbus dbus-bin dbus-x11 gnome-keyring
  webkit2gtk-driver
  ca-certificates openssl libcpp-httplib-dev libsqlite3-dev chromium clang-format python3 python3-gi
  libatspi2.0-dev at-spi2-core libboost1.81-dev zlib1g-dev libpq-dev postgresql
)
# The cluster tests put HAProxy in front of several instances of the service.
[ "$mode" = run ] || packages+=(haproxy)
# Node and npm count as present whatever package brought them.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

# One query for all of them: a package dpkg does not know is missing too.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF == "installed" { print $1 }')" || true
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$root/client/node_modules/.package-lock.json" ] ||
  [ "$root/client/package-lock.json" -nt "$root/client/node_modules/.package-lock.json" ]; then
  echo "[setup] installing the client's npm packages"
  (cd "$root/client" && npm ci "${npm_quiet[@]}")
fi

if [ "$mode" != run ] && { [ ! -f "$root/packaging/mcp/node_modules/.package-lock.json" ] ||
  [ "$root/packaging/mcp/package-lock.json" -nt "$root/packaging/mcp/node_modules/.package-lock.json" ]; }; then
  echo "[setup] installing the assistant connection program's npm packages"
  (cd "$root/packaging/mcp" && npm ci "${npm_quiet[@]}")
fi

if [ "$mode" != run ] && { [ ! -f "$root/e2e/host/node_modules/.package-lock.json" ] ||
  [ "$root/e2e/host/package-lock.json" -nt "$root/e2e/host/node_modules/.package-lock.json" ]; }; then
  echo "[setup] installing the end-to-end host road's npm packages"
  (cd "$root/e2e/host" && npm ci "${npm_quiet[@]}" --ignore-scripts)
fi

bash "$root/scripts/dev-certs.sh"

# The program this set-up builds reaches the local service that scripts/run.sh starts. Optimised
# at -O2 without debug information: the debug information costs a quarter of the compile time, and
# -O3 a third more still.
configure=(cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
  -DQUOMA_TRUST_LOCAL_SERVICE=ON)
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# The local service embeds no client: it builds beside the client's build (which runs one process
# most of the time). A failed client build still waits for it.
service_build=""
if [ "$mode" = service ]; then
  echo "[setup] building the local service"
  mkdir -p "$build_dir"
  { "${configure[@]}" >/dev/null && cmake --build "$build_dir" -j "$jobs" --target quoma-service; } &
  service_build=$!
  trap wait EXIT
fi

# What the client build reads: the client's files (its sources, configuration, lock file and the
# installed packages' lock), the project version in CMakeLists.txt and the build settings Vite takes
# from the environment. Their digest is kept beside the build; a later build that finds the same
# digest and an untouched dist/ has nothing to do.
client_inputs_digest() {
  {
    (cd "$root" && find client \( -name node_modules -o -name build -o -name test-results -o \
      -name .vitest-attachments -o -name __screenshots__ \) -prune -o -type f -print0 |
      LC_ALL=C sort -z | xargs -0 sha256sum)
    sha256sum "$root/CMakeLists.txt" "$root/client/node_modules/.package-lock.json"
    env | grep -E '^(VITE_|LARKPAGE_URL|BRIMMET_URL|ACCOUNTS_URL)' | LC_ALL=C sort || true
  } | sha256sum | cut -d' ' -f1
}

if [ -f "$root/client/assets/index.html" ]; then
  stamp="$build_dir/client-inputs.sha256"
  digest="$(client_inputs_digest)"
  if [ "$mode" = run ] && [ -f "$root/dist/index.html" ] && [ -f "$stamp" ] &&
    [ "$(cat "$stamp")" = "$digest" ] && [ ! "$root/dist/index.html" -nt "$stamp" ]; then
    :
  else
    echo "[setup] building the client"
    rm -f "$stamp"
    vite_log=()
    # The run command shows Vite's errors only; the test command keeps its warnings.
    [ "$mode" = run ] && vite_log=(-- --logLevel error)
    (cd "$root/client" && npm run --silent build "${vite_log[@]}")
    mkdir -p "$build_dir"
    echo "$digest" >"$stamp"
  fi
fi

if [ "$mode" = run ]; then
  # A configured build folder reconfigures itself when a CMake file changes.
  if [ ! -f "$build_dir/build.ninja" ] ||
    ! grep -qx 'QUOMA_TRUST_LOCAL_SERVICE:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    echo "[setup] configuring the native build"
    "${configure[@]}" >/dev/null
  fi
  echo "[setup] building the program and the local service"
  # Ninja's lines of a build with nothing to do are left out; a failed build still fails the set-up.
  cmake --build "$build_dir" -j "$jobs" --target corvane-quoma quoma-service |
    { grep --line-buffered -vxE 'ninja: no work to do\.|\[0/[0-9]+\] Re-checking globbed directories\.\.\.' || true; }
elif [ "$mode" = service ]; then
  wait "$service_build"
  # Configured again now that the client build is there to embed.
  "${configure[@]}" >/dev/null
else
  echo "[setup] building the native programs"
  "${configure[@]}" >/dev/null
  cmake --build "$build_dir" -j "$jobs"
fi
