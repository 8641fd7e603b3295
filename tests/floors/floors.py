"""The floors of src/, from the ground up. A file may include and call only its own floor and
the floors below it; the two checks beside this file hold the build to that."""

import os

# Longest prefix first, so that util/controls is not taken for util.
FLOORS = [
    ("platform/", 0, "qx_platform"),
    ("util/controls/", 9, None),
    ("util/", 1, "qx_util"),
    ("app/", 2, "qx_app"),
    ("codec/", 3, "qx_codec"),
    ("model/", 4, "qx_model"),
    ("readers/", 5, "qx_readers"),
    ("export/", 6, "qx_export"),
    ("markup/ui/", 11, None),
    ("markup/", 7, "qx_markup"),
    ("convert/", 8, "qx_convert"),
    ("docview/", 10, None),
    ("frame/", 12, None),
    ("batch/", 13, None),
    ("hotfolder/", 13, None),
    ("shell/", 14, None),
]


def floor_of(path):
    """The floor of a path relative to src/, or None when it is on none (res/, generated files)."""
    path = path.replace(os.sep, "/")
    for prefix, floor, _ in FLOORS:
        if path.startswith(prefix):
            return floor, prefix
    return None


def library_floors():
    """The core libraries with their floors."""
    return {lib: floor for _, floor, lib in FLOORS if lib}
