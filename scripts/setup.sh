#!/usr/bin/env bash
# Prepares a Debian 12 machine and builds everything: installs missing packages, the client's npm
# packages, the loopback certificates, then builds the client and the native programs.
# Safe to run again: each step is skipped when its result is already there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${QUOMA_BUILD_DIR:-$root/build}"

packages=(
  cmake ninja-build pkg-config g++ libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev
  libcurl4-openssl-dev libbrotli-dev nlohmann-json3-dev libsimdjson-dev libssl-dev libicu-dev libx11-dev
  libgtest-dev libgmock-dev xvfb xauth xdotool x11-utils dbus dbus-bin dbus-x11 gnome-keyring
  webkit2gtk-driver
  ca-certificates openssl libcpp-httplib-dev libsqlite3-dev chromium clang-format nodejs npm python3 python3-gi
  libboost1.81-dev zlib1g-dev clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if [ "$p" = nodejs ] || [ "$p" = npm ]; then
    command -v "${p/nodejs/node}" >/dev/null 2>&1 && continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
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
  (cd "$root/client" && npm ci --no-audit --no-fund)
fi

if [ ! -f "$root/e2e/host/node_modules/.package-lock.json" ] ||
  [ "$root/e2e/host/package-lock.json" -nt "$root/e2e/host/node_modules/.package-lock.json" ]; then
  echo "[setup] installing the end-to-end host road's npm packages"
  (cd "$root/e2e/host" && npm ci --no-audit --no-fund --ignore-scripts)
fi

bash "$root/scripts/dev-certs.sh"

if [ -f "$root/client/assets/index.html" ]; then
  echo "[setup] building the client"
  (cd "$root/client" && npm run --silent build)
fi

echo "[setup] building the native programs"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
