"""Lists every #include in src/ that points up a floor; fails when there is one.

known_upward_includes.txt beside this file lists, as "file included-header" lines, the arrows
among the window floors that are still to be turned around (the windows still reach the
application object directly). The list may only shrink: a listed arrow that is gone fails too,
so that its line is removed with it."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from floors import floor_of  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def upward_includes(src):
    found = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".c", ".hpp")):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            mine = floor_of(rel)
            if mine is None:
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    theirs = floor_of(m.group(1))
                    if theirs is not None and theirs[0] > mine[0]:
                        found.append((rel, number, m.group(1),
                                      f"{rel}:{number}: includes {m.group(1)} "
                                      f"(floor {theirs[0]} {theirs[1]} above floor {mine[0]} {mine[1]})"))
    return found


def known_arrows():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "known_upward_includes.txt")
    with open(path, encoding="utf-8") as f:
        return {tuple(line.split()) for line in f if line.strip() and not line.startswith("#")}


def main():
    src = sys.argv[1]
    known = known_arrows()
    found = upward_includes(src)
    seen = {(rel, header) for rel, _, header, _ in found}
    failures = [text for rel, _, header, text in found if (rel, header) not in known]
    failures += [f"{rel} no longer includes {header}: remove its line from known_upward_includes.txt"
                 for rel, header in sorted(known - seen)]
    for line in failures:
        print(line)
    if failures:
        print(f"{len(failures)} include line(s) point up a floor")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
