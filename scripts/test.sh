#!/usr/bin/env bash
# Installs what is missing, configures, builds with ASan + UBSan and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Sources keep the one format of .clang-format; a file that drifted fails before the build.
bash scripts/check_format.sh
BUILD=${QX_BUILD_DIR:-build/asan}
# A compiler cache pays only when an earlier build filled it. On a fresh machine every compile
# misses, and hashing the large precompiled headers for each one costs about a quarter more CPU.
if command -v ccache >/dev/null && [ -z "${CCACHE_DISABLE:-}" ] &&
   [ "$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }')" = 0 ]; then
  export CCACHE_DISABLE=1
fi
# Line tables are all a sanitizer report needs to name file and line; full debug information
# would cost about a quarter of the build.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DCMAKE_CXX_FLAGS="-O1" \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build "$BUILD" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen

# The raw print tests send to a private ippeveprinter, which will not start without a D-Bus
# system bus and avahi. Start them when they are not running, and stop only what we started.
started=()
stop_daemons() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_daemons EXIT
bus_running() {
  [ -S /run/dbus/system_bus_socket ] && [ -f /run/dbus/pid ] && kill -0 "$(cat /run/dbus/pid)" 2>/dev/null
}
if [ "$(id -u)" = 0 ] && command -v dbus-daemon >/dev/null && ! bus_running; then
  mkdir -p /run/dbus
  # A bus stopped without cleaning up leaves its pid file and socket, and a new one refuses to start.
  rm -f /run/dbus/pid /run/dbus/system_bus_socket
  # A bus that cannot start only means the raw print test skips itself.
  if pid=$(dbus-daemon --system --fork --print-pid 2>/dev/null); then started+=("$pid"); fi
fi
if [ "$(id -u)" = 0 ] && command -v avahi-daemon >/dev/null && ! avahi-daemon -c 2>/dev/null; then
  if avahi-daemon -D --no-drop-root 2>/dev/null; then
    sleep 1
    pid=$(cat /run/avahi-daemon/pid 2>/dev/null || true)
    if [ -n "$pid" ]; then started+=("$pid"); fi
  fi
fi

cd "$BUILD"
ctest --output-on-failure -j"$(nproc)"
