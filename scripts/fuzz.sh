#!/usr/bin/env bash
# Builds every libFuzzer target with clang-14 and AddressSanitizer in build/fuzz and runs each for
# the given number of seconds (default 60). Findings land in build/fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
BUILD=${QX_FUZZ_BUILD_DIR:-build/fuzz}
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_BUILD_FUZZ=ON -DQX_BUILD_TESTS=OFF
if [ -n "${QX_FUZZ_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$BUILD" --target $QX_FUZZ_TARGETS -j"${QX_JOBS:-$(nproc)}"
else
  cmake --build "$BUILD" --target fuzz_all -j"${QX_JOBS:-$(nproc)}"
fi
export QT_QPA_PLATFORM=offscreen
# Whole allocation stacks, so that the font caches of the libraries (see fuzz/lsan.supp) are told
# apart from leaks of ours.
export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
# QX_FUZZ_TARGETS (names, space-separated) runs only those targets.
for target in "$BUILD"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  if [ -n "${QX_FUZZ_TARGETS:-}" ] && [[ " $QX_FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  corpus="$BUILD/corpus/$name"
  findings="$BUILD/findings/$name"
  mkdir -p "$corpus" "$findings"
  # Committed seed files, when a target has some, start the corpus.
  seeds=()
  if [ -d "fuzz/corpus/$name" ]; then seeds=("fuzz/corpus/$name"); fi
  echo "== $name for ${SECONDS_EACH}s"
  # An input that runs for more than QX_FUZZ_INPUT_TIMEOUT seconds (default 10) or takes more than
  # QX_FUZZ_RSS_MB of memory (default 1024) is a finding too: no small file may take minutes or
  # gigabytes, and a hang would otherwise hold the run far beyond its time.
  if ! "$target" -max_total_time="$SECONDS_EACH" -timeout="${QX_FUZZ_INPUT_TIMEOUT:-10}" \
       -rss_limit_mb="${QX_FUZZ_RSS_MB:-1024}" \
       -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "${seeds[@]}"; then
    echo "== $name found a problem: see $findings"
    status=1
  fi
done
exit $status
