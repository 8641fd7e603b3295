#!/usr/bin/env bash
# Fails when a C++ source of the tree is not formatted as .clang-format says. The whole tree was
# formatted once, so a file that differs holds lines changed since. The two generated tables are
# compared byte for byte with their generators' output by tests and stay as generated.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
generated=(src/export/dxf/DXFFixedText.cpp src/readers/hpgl/font/StickFontData.cpp)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc')
else
  mapfile -t files < <(find src tests bench fuzz plugins tools -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) 2>/dev/null)
fi
checked=()
for f in "${files[@]}"; do
  keep=1
  for g in "${generated[@]}"; do [ "$f" = "$g" ] && keep=0; done
  [ "$keep" = 1 ] && checked+=("$f")
done
# With --fix the files are formatted in place instead.
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${checked[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" -i
else
  printf '%s\0' "${checked[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" --dry-run --Werror
fi
