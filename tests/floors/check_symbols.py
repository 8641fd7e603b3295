"""Runs nm over the built static libraries and fails when a library needs a symbol that only a
library on a higher floor defines, or when model, readers, export or the conversion engine use
the program's settings object.

Arguments: the nm program, then name=path pairs of the built libraries (name as in floors.py;
quorvex_gui stands for all the window floors)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from floors import library_floors  # noqa: E402

GUI_FLOOR = 9

# Model, readers, export and the conversion engine get what they need of the settings from their
# caller; none of them may reach the program's own settings object while it loads, renders,
# exports or converts.
SETTINGS_OBJECT = "theSettings"
GIVEN_SETTINGS_ONLY = ("qx_model", "qx_readers", "qx_export", "qx_convert")


def symbols(nm, path):
    """(defined, undefined) global symbols of a static library."""
    out = subprocess.run([nm, "-g", "-P", path], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        # Member headers ("lib.a[file.o]:") have no type column.
        if len(parts) < 2 or parts[0].endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in ("w", "v"):
            defined.add(name)
    return defined, undefined


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
        return out.stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return names


def main():
    nm = sys.argv[1]
    floors = library_floors()
    libs = {}
    for pair in sys.argv[2:]:
        name, path = pair.split("=", 1)
        floor = GUI_FLOOR if name == "quorvex_gui" else floors[name]
        libs[name] = (floor, *symbols(nm, path))
    failures = []
    for name, (floor, _, undefined) in sorted(libs.items(), key=lambda kv: kv[1][0]):
        below = set().union(*(d for f, d, _ in libs.values() if f <= floor))
        for other, (other_floor, defined, _) in sorted(libs.items()):
            if other_floor <= floor:
                continue
            upward = sorted((undefined & defined) - below)
            if upward:
                failures.append(f"{name} (floor {floor}) needs {len(upward)} symbol(s) of {other} "
                                f"(floor {other_floor}):")
                failures.extend("    " + s for s in demangle(upward[:20]))
    for name in GIVEN_SETTINGS_ONLY:
        if name in libs and SETTINGS_OBJECT in libs[name][2]:
            failures.append(f"{name} reads the program's settings object {SETTINGS_OBJECT}: "
                            "its caller passes what it needs")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
