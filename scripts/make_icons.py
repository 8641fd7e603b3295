#!/usr/bin/env python3
"""Writes the program's own icons (the commands no standard icon name covers) as SVG files of two
icon themes under src/res/icons: "quorvex" (light, over breeze) and "quorvex-dark" (over
breeze-dark). Each icon is drawn once on a 16-unit grid with 1-unit strokes on half units, so it
is sharp at 16 pixels; the 22 pixel file centres the same drawing with the 3-pixel margin the
breeze icons use at that size, and the 32 pixel file doubles it. The two themes differ only in the
ink colour, like breeze and breeze-dark. Run it after changing a drawing and commit the output.
"""
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "res", "icons")

INK = {"quorvex": "#232629", "quorvex-dark": "#eff0f1"}
BASE = {"quorvex": "breeze", "quorvex-dark": "breeze-dark"}
ACCENT = "#3daee9"
RED = "#da4453"
GREEN = "#27ae60"
YELLOW = "#fdbc4b"
ORANGE = "#f67400"


def s(d, c="C", w=1, extra=""):
    return f'<path d="{d}" fill="none" stroke="{c}" stroke-width="{w}" {extra}/>'


def f(d, c="C", extra=""):
    return f'<path d="{d}" fill="{c}" {extra}/>'


def rect(x, y, w, h, c="C", fill="none", extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}" stroke="{c}" {extra}/>'


def box(x, y, w, h, c="C", extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{c}" {extra}/>'


def circle(cx, cy, r, c="C", fill="none", extra=""):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{c}" {extra}/>'


def dot(cx, cy, r, c="C"):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{c}"/>'


DASH = 'stroke-dasharray="2 1"'
CROSS = s("M10.5 10.5 L14.5 14.5 M14.5 10.5 L10.5 14.5", RED, 1.5)
PAGE = s("M3.5 1.5 H9.5 L12.5 4.5 V14.5 H3.5 Z M9.5 1.5 V4.5 H12.5")
MAGNIFIER = circle(6.5, 6.5, 4.5) + s("M9.8 9.8 L14 14", "C", 2)
PRINTER = rect(2.5, 6.5, 11, 5) + s("M4.5 6.5 V2.5 H11.5 V6.5 M4.5 9.5 H11.5 V14.5 H4.5 Z")

ICONS = {
    # markup drawing tools
    "qx-draw-freehand": s("M2.5 12.5 C4 7 6.5 15 8.5 9.5 S12 3 13.5 2.5") + dot(2.5, 12.5, 1.2, ACCENT),
    "qx-draw-line": s("M3.5 12.5 L12.5 3.5") + box(1, 11, 4, 4, ACCENT) + box(11, 1, 4, 4, ACCENT),
    "qx-draw-rectangle": rect(2.5, 3.5, 11, 9) + box(1, 2, 3, 3, ACCENT) + box(12, 11, 3, 3, ACCENT),
    "qx-draw-ellipse": '<ellipse cx="8" cy="8" rx="6" ry="4.5" fill="none" stroke="C"/>' + box(1, 6.5, 2, 3, ACCENT),
    "qx-draw-polygon": s("M3.5 13.5 L1.5 6.5 L8 1.5 L14.5 6.5 L12.5 13.5 Z") + dot(8, 1.8, 1.3, ACCENT)
    + dot(1.8, 6.5, 1.3, ACCENT) + dot(14.2, 6.5, 1.3, ACCENT),
    "qx-draw-polyline": s("M1.5 13.5 L5.5 4.5 L10 11 L14.5 2.5") + dot(5.5, 4.5, 1.5, ACCENT) + dot(10, 11, 1.5, ACCENT),
    "qx-draw-text": f("M2 2 H14 V5 H13 L12 3.5 H9 V13 L10.5 13.5 V14.5 H5.5 V13.5 L7 13 V3.5 H4 L3 5 H2 Z"),
    "qx-draw-cloud": s("M3.5 5.5 a1.5 1.5 0 0 1 3 0 a1.5 1.5 0 0 1 3 0 a1.5 1.5 0 0 1 3 0 "
                       "a1.5 1.5 0 0 1 0 3 a1.5 1.5 0 0 1 0 3 a1.5 1.5 0 0 1 -3 0 a1.5 1.5 0 0 1 -3 0 "
                       "a1.5 1.5 0 0 1 -3 0 a1.5 1.5 0 0 1 0 -3 a1.5 1.5 0 0 1 0 -3 Z", RED),
    "qx-draw-note": f("M2 2 H14 V10 L10 14 H2 Z", YELLOW) + s("M2.5 2.5 H13.5 V9.5 L9.5 13.5 H2.5 Z M13.5 9.5 H9.5 V13.5")
    + s("M4.5 5.5 H11.5 M4.5 8 H9.5"),
    "qx-draw-arrow": s("M2.5 13.5 L11 5") + f("M14.5 1.5 L8 3.5 L12.5 8 Z"),
    "qx-draw-arrow-text": rect(1.5, 1.5, 9, 6) + s("M3.5 3.5 H8.5 M3.5 5.5 H7") + s("M6 7.5 L11.5 13") + f("M14.5 14.5 L8.5 13 L13 8.5 Z"),
    "qx-highlight": box(1, 5, 14, 6, YELLOW, 'opacity="0.8"') + s("M2.5 8 H13.5 M2.5 13.5 H10.5 M2.5 2.5 H12.5"),
    "qx-highlight-path": s("M2 12 L6 5 L10 11 L14 4", YELLOW, 4, 'stroke-linejoin="round" opacity="0.8"')
    + s("M2 12 L6 5 L10 11 L14 4", "C", 1, 'stroke-linejoin="round"'),
    "qx-dimension": s("M1.5 4 V13 M14.5 4 V13") + s("M4 8.5 H12") + f("M2 8.5 L5 6.5 V10.5 Z") + f("M14 8.5 L11 6.5 V10.5 Z"),
    "qx-measure-area": f("M2 13 L3.5 4 L9 2 L14 7 L11 14 Z", ACCENT, 'opacity="0.35"')
    + s("M2.5 13.5 L3.5 3.5 L9 1.5 L14.5 7 L11 14.5 Z"),
    "qx-measure-length": rect(0.5, 5.5, 15, 5) + s("M3.5 5.5 V7.5 M6.5 5.5 V8.5 M9.5 5.5 V7.5 M12.5 5.5 V8.5", ACCENT),
    "qx-measure-rect": rect(2.5, 5.5, 11, 8, "C", ACCENT, 'fill-opacity="0.35"') + s("M2.5 1.5 V4 M13.5 1.5 V4 M3 2.5 H13", ACCENT),
    "qx-query": circle(8, 8, 6.5) + dot(8, 4.8, 1.2) + s("M8 7 V12.5", "C", 2),
    "qx-eraser": s("M9.5 1.5 L14.5 6.5 L7.5 13.5 H4.5 L1.5 10.5 Z") + f("M5.5 5.5 L10.5 10.5 L7.5 13.5 H4.5 L1.5 10.5 Z", RED, 'opacity="0.7"')
    + s("M7.5 14.5 H14.5"),
    "qx-erase-rectangle": rect(1.5, 1.5, 10, 8, "C", "none", DASH) + CROSS,
    "qx-erase-polygon": s("M2.5 10.5 L1.5 4.5 L6.5 1.5 L11.5 4.5 L9.5 9.5 Z", "C", 1, DASH) + CROSS,
    "qx-stamp": rect(2.5, 10.5, 11, 3) + s("M4.5 10.5 C4.5 8.5 6.5 8.5 6.5 6.5 M11.5 10.5 C11.5 8.5 9.5 8.5 9.5 6.5")
    + circle(8, 4, 2.5) + box(2, 14, 12, 1.5, RED),
    "qx-symbol": circle(4.5, 4.5, 3) + s("M11.5 1.5 L14.5 7.5 H8.5 Z", ACCENT) + rect(2.5, 9.5, 5, 5, RED) + s("M9.5 12 H14.5 M12 9.5 V14.5"),
    # markup handling
    "qx-markup-layers": s("M8 1.5 L14.5 4.5 L8 7.5 L1.5 4.5 Z") + s("M3 7 L1.5 7.7 L8 10.7 L14.5 7.7 L13 7", ACCENT)
    + s("M3 10.3 L1.5 11 L8 14 L14.5 11 L13 10.3", RED),
    "qx-markup-show": s("M1.5 8 C4 3 12 3 14.5 8 C12 13 4 13 1.5 8 Z") + dot(8, 8, 2.5, RED),
    "qx-markup-next": rect(1.5, 3.5, 7, 9, RED) + s("M10 8 H14") + f("M15 8 L11.5 5 V11 Z"),
    "qx-markup-save": s("M1.5 1.5 H11.5 L14.5 4.5 V14.5 H1.5 Z M4.5 1.5 V5.5 H10.5 V1.5") + s("M4 12 C5 9 7 13 8 10 S11 9 12 11", RED),
    "qx-markup-colour": s("M3 11 L11 3 L13 5 L5 13 H3 Z") + box(1, 14, 14, 2, RED),
    "qx-fill-colour": s("M7.5 1.5 L13 7 L8 12 L2.5 6.5 Z") + f("M3 7 H12.5 L8 11.5 Z", ACCENT) + f("M14 9 C15 11 15.5 12 14 12.5 C12.5 12 13 11 14 9 Z", ACCENT)
    + box(1, 14, 14, 2, ACCENT),
    "qx-line-width": box(2, 2, 12, 1) + box(2, 6, 12, 2) + box(2, 11, 12, 3),
    "qx-line-style": s("M1 3.5 H15") + s("M1 8.5 H15", "C", 1, 'stroke-dasharray="3 2"') + s("M1 13.5 H15", "C", 1, 'stroke-dasharray="1 1"'),
    "qx-fill-style": rect(2.5, 2.5, 11, 11) + s("M3 9 L9 3 M3 13 L13 3 M7 13 L13 7", ACCENT),
    # viewing
    "qx-magnifier": MAGNIFIER + f("M5 4 h3 v1 h-3 Z M4 6 h5 v1 h-5 Z", ACCENT) + rect(3.5, 3.5, 6, 6, ACCENT),
    "qx-reference": rect(1.5, 2.5, 13, 11) + rect(4.5, 5.5, 5, 4, ACCENT, ACCENT, 'fill-opacity="0.4"'),
    "qx-monochrome": rect(2.5, 2.5, 11, 11) + box(3, 3, 5, 10),
    "qx-greyscale": rect(2.5, 2.5, 11, 11) + box(3, 3, 2.5, 10, "#31363b") + box(5.5, 3, 2.5, 10, "#7f8c8d")
    + box(8, 3, 2.5, 10, "#bdc3c7"),
    "qx-colour": circle(5.5, 6, 3.5, RED, RED, 'fill-opacity="0.5"') + circle(10.5, 6, 3.5, GREEN, GREEN, 'fill-opacity="0.5"')
    + circle(8, 10.5, 3.5, ACCENT, ACCENT, 'fill-opacity="0.5"'),
    "qx-background": rect(1.5, 1.5, 13, 13) + f("M2 2 H14 L2 14 Z") + s("M4 12 L12 4", ACCENT, 1.5),
    "qx-view-mode": circle(8, 8, 6.5) + f("M8 1.5 A6.5 6.5 0 0 0 8 14.5 Z", "#7f8c8d") + f("M8 1.5 A6.5 6.5 0 0 1 8 14.5 Z", ACCENT, 'opacity="0.6"'),
    "qx-sketch": rect(1.5, 2.5, 13, 11, "C", "none", DASH) + s("M3.5 11.5 L7 6 L9.5 9 L12.5 4.5"),
    "qx-pan": s("M8 2 V14 M2 8 H14") + f("M8 0.5 L10.5 3.5 H5.5 Z M8 15.5 L10.5 12.5 H5.5 Z M0.5 8 L3.5 5.5 V10.5 Z M15.5 8 L12.5 5.5 V10.5 Z"),
    "qx-zoom-realtime": MAGNIFIER + f("M6.5 2.5 L8.5 5 H4.5 Z M6.5 10.5 L8.5 8 H4.5 Z", ACCENT),
    "qx-snapshot": rect(1.5, 4.5, 13, 9) + s("M5.5 4.5 L6.5 2.5 H9.5 L10.5 4.5") + circle(8, 9, 2.5, ACCENT),
    "qx-extract-text": PAGE + s("M5.5 7.5 H10.5 M5.5 9.5 H10.5 M5.5 11.5 H8.5", ACCENT),
    # snapping and drawing aids
    "qx-snap": s("M4.5 2 V8 A3.5 3.5 0 0 0 11.5 8 V2", "C", 3) + box(3, 1, 3, 2.5, RED) + box(10, 1, 3, 2.5, RED),
    "qx-snap-center": circle(8, 8, 6) + dot(8, 8, 2, ACCENT),
    "qx-snap-endpoint": s("M2.5 13.5 L11 5") + rect(10.5, 2.5, 3, 3, ACCENT, ACCENT),
    "qx-snap-midpoint": s("M2.5 13.5 L13.5 2.5") + f("M8 5 L11 10 H5 Z", ACCENT),
    "qx-orthogonal": s("M2.5 1.5 V13.5 H14.5") + rect(2.5, 9.5, 4, 4, ACCENT) + f("M2.5 0.5 L4.5 3 H0.5 Z M15.5 13.5 L13 11.5 V15.5 Z"),
    "qx-drawing-scale": s("M2.5 13.5 V2.5 L13.5 13.5 Z") + s("M2.5 5.5 H4.5 M2.5 8.5 H5 M2.5 11.5 H4.5", ACCENT),
    # drawings and files
    "qx-compare": rect(1.5, 1.5, 8, 10, RED) + rect(6.5, 4.5, 8, 10, ACCENT),
    "qx-compare-close": rect(1.5, 1.5, 8, 8, RED) + rect(4.5, 4.5, 6, 6, ACCENT) + CROSS,
    "qx-overlay": rect(1.5, 1.5, 9, 9) + rect(5.5, 5.5, 9, 9, ACCENT, ACCENT, 'fill-opacity="0.35"'),
    "qx-overlay-close": rect(1.5, 1.5, 8, 8) + rect(4.5, 4.5, 5, 5, ACCENT, ACCENT, 'fill-opacity="0.35"') + CROSS,
    "qx-pen-table": rect(1.5, 2.5, 13, 11) + s("M1.5 6 H14.5 M1.5 10 H14.5 M6.5 2.5 V13.5") + box(3, 3.5, 2, 2, RED)
    + box(3, 7, 2, 2, GREEN) + box(3, 11, 2, 2, ACCENT),
    "qx-pen-visibility": s("M1.5 3.5 H14.5", RED, 1.5) + s("M1.5 8 H14.5", GREEN, 1.5) + s("M1.5 12.5 H14.5", ACCENT, 1.5, 'opacity="0.35"')
    + s("M10 10 L14.5 14.5 M14.5 10 L10 14.5"),
    "qx-hot-folder": f("M1 3 H6 L7.5 4.5 H15 V14 H1 Z", "C", 'opacity="0.25"') + s("M1.5 3.5 H5.5 L7 5 H14.5 V13.5 H1.5 Z")
    + f("M10 6 C11 8 12.5 8.5 12.5 10.5 A2.5 2.5 0 0 1 7.5 10.5 C7.5 9 8.5 8.5 8.5 7.5 C9.2 8 9.5 8.5 9.5 9 C10 8 10.2 7 10 6 Z", ORANGE),
    "qx-batch-print": rect(0.5, 0.5, 7, 8) + rect(2.5, 2.5, 7, 8) + f("M3 3 H9 V10 H3 Z", "C", 'opacity="0.1"')
    + rect(7.5, 10.5, 8, 4) + s("M9.5 10.5 V8.5 H13.5 V10.5", ACCENT),
    "qx-batch-convert": rect(0.5, 0.5, 6, 7) + rect(2.5, 2.5, 6, 7) + s("M10.5 3.5 A4.5 4.5 0 0 1 12 12", ACCENT)
    + f("M12.5 15 L9.5 12 L13.5 11 Z", ACCENT),
    "qx-print-region": rect(1.5, 1.5, 10, 8, ACCENT, "none", DASH) + rect(7.5, 10.5, 8, 4) + s("M9.5 10.5 V8.5 H13.5 V10.5"),
    "qx-crop-select": rect(3.5, 3.5, 9, 9, ACCENT, "none", DASH) + s("M3.5 0.5 V12.5 H15.5 M0.5 3.5 H12.5 V15.5"),
    "qx-crop-undo": s("M3.5 0.5 V12.5 H15.5 M0.5 3.5 H12.5 V9") + s("M10 7.5 A2.5 2.5 0 1 0 6.5 9", RED) + f("M5 7 L8 7.5 L6 10 Z", RED),
    "qx-page-extract": PAGE + s("M8 6 V12", ACCENT, 1.5) + f("M8 14.5 L5 11 H11 Z", ACCENT),
    "qx-append-pages": PAGE + s("M8 7 V13 M5 10 H11", ACCENT, 1.5),
    "qx-pdf-publish": PAGE + box(3, 9, 10, 4, RED) + s("M5 11 H11", "#ffffff"),
}

APP = ('<rect x="6" y="4" width="36" height="40" rx="3" fill="#fcfcfc" stroke="#31363b" stroke-width="2"/>'
       '<path d="M10 36 L20 14 L28 28 L38 10" fill="none" stroke="#1d99f3" stroke-width="3" stroke-linejoin="round"/>'
       '<path d="M10 40 H38 M10 10 V40" fill="none" stroke="#31363b" stroke-width="1.5"/>'
       '<path d="M22 30 a3 3 0 0 1 6 0 a3 3 0 0 1 6 0 a3 3 0 0 1 0 6 a3 3 0 0 1 -6 0 a3 3 0 0 1 -6 0 a3 3 0 0 1 0 -6 Z" '
       'fill="none" stroke="#da4453" stroke-width="2"/>')


def colour(body, ink):
    return body.replace('"C"', f'"{ink}"')


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main():
    for theme, ink in INK.items():
        folder = os.path.join(ROOT, theme)
        dirs = ["actions/16", "actions/22", "actions/32", "apps/scalable"]
        index = [
            "[Icon Theme]",
            f"Name={theme}",
            "Comment=Quorvex's own command icons",
            f"Inherits={BASE[theme]},hicolor",
            "Directories=" + ",".join(dirs),
            "",
        ]
        for d in dirs:
            size = 48 if d.endswith("scalable") else int(d.split("/")[1])
            index += [f"[{d}]", f"Size={size}", "Context=" + ("Applications" if d.startswith("apps") else "Actions"),
                      "Type=" + ("Scalable" if d.endswith("scalable") else "Fixed")]
            if d.endswith("scalable"):
                index += ["MinSize=16", "MaxSize=512"]
            index.append("")
        write(os.path.join(folder, "index.theme"), "\n".join(index))
        for name, body in ICONS.items():
            inner = colour(body, ink)
            write(os.path.join(folder, "actions/16", name + ".svg"),
                  f'<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">{inner}</svg>\n')
            write(os.path.join(folder, "actions/22", name + ".svg"),
                  f'<svg xmlns="http://www.w3.org/2000/svg" width="22" height="22" viewBox="0 0 22 22">'
                  f'<g transform="translate(3,3)">{inner}</g></svg>\n')
            write(os.path.join(folder, "actions/32", name + ".svg"),
                  f'<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 16 16">{inner}</svg>\n')
        write(os.path.join(folder, "apps/scalable", "quorvex.svg"),
              f'<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">{APP}</svg>\n')
    return 0


if __name__ == "__main__":
    sys.exit(main())
