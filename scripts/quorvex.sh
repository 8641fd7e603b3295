#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it with the given files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_BUILD_TESTS=OFF
cmake --build build/release -j"$(nproc)" --target quorvex
exec build/release/bin/quorvex "$@"
