#!/usr/bin/env bash
# Remakes the help's pictures from the program itself, offscreen, so they show the windows as they
# are: builds the GUI tests, runs the ones that photograph the frame and the help window, and
# copies the pictures the help pages use into src/res/help/images.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/asan}"
cmake --build "$build" -j3 --target test_gui
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
QT_QPA_PLATFORM=offscreen QX_SCREENSHOT_DIR="$shots" "$build/bin/test_gui" \
  --gtest_filter='IconSet.EveryMenuShowsThemeIconsOrCheckMarksInBothLooks:HelpWindow.Search*'
convert "$shots/frame-light.png" -resize 640x "$root/src/res/help/images/frame.png"
convert "$shots/help-window.png" -resize 640x "$root/src/res/help/images/help.png"
echo "help pictures written to src/res/help/images"
