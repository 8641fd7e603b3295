#!/usr/bin/env python3
"""Builds StickFontData.cpp, the stroke table of the built-in stick font.

The glyph outlines come from the public-domain Hershey simplex roman strokes (Debian package
hershey-fonts-data); the national and special characters of the upper half are composed from
them with accents and a few hand-drawn shapes. Every glyph is re-gridded to the font's own
units: y 0..64 with the baseline at 12 and the cap height at 52, x from 0 at the left edge of the
ink to the glyph's advance width less a 12-unit gap. A handful of glyphs are fixed designs and
are copied stroke for stroke. The table holds exactly STROKE_TOTAL stroke words, so the curves
are thinned (smallest visible change first) until the font fits.

Run:  python3 gen_stickfont.py [hershey-folder] > StickFontData.cpp
"""

import math
import os
import sys

HERSHEY_DIR = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/hershey-fonts'
STROKE_TOTAL = 2095
# Widest horizontal stretch from simplex units (about 2 font units each) to the font's grid.
MAX_STRETCH = 2.6

ADVANCE_LOW = [int(v) for v in (
    '36 12 20 40 40 50 40 12 18 18 36 32 14 32 13 28 36 24 36 36 36 36 36 36 36 36 13 14 40 32 '
    '40 34 38 44 38 36 40 40 40 40 40 12 28 40 36 40 40 40 40 40 40 40 40 40 40 48 40 40 40 20 '
    '32 20 36 36 14 38 36 36 36 36 24 36 36 12 20 36 16 40 36 36 36 36 25 36 22 36 36 40 36 36 '
    '36 19 12 19 36 36').split()]
ADVANCE_HIGH = [int(v) for v in (
    '32 44 44 40 40 40 24 24 36 36 38 34 36 40 40 40 40 30 34 28 36 36 40 36 12 36 36 40 40 40 '
    '36 36 38 36 36 36 38 36 36 36 38 36 36 36 38 36 36 36 44 32 40 46 38 24 36 48 44 24 40 40 '
    '40 25 36 40 44 44 38 44 40 24 24 40 40 40 36 40 36 40 40 36 34 30 28 40 34 30 24 28 28 38 '
    '36 44 36 44 28 0').split()]

# Designs that are fixed: (x1, y1, x2, y2) in font units, in drawing order.
FIXED = {
    ord('A'): [(5, 24, 27, 24), (0, 12, 16, 52), (16, 52, 32, 12)],
    ord('H'): [(28, 52, 28, 12), (0, 34, 28, 34), (0, 52, 0, 32), (0, 32, 0, 12)],
    ord('I'): [(0, 12, 0, 52)],
    ord('L'): [(24, 12, 0, 12), (0, 12, 0, 52)],
    ord('T'): [(14, 52, 28, 52), (0, 52, 14, 52), (14, 52, 14, 12)],
    ord('-'): [(0, 26, 20, 26)],
    ord('.'): [(0, 12, 0, 13), (0, 13, 1, 13), (1, 13, 1, 12), (1, 12, 0, 12)],
    ord('_'): [(0, 8, 24, 8)],
    ord('|'): [(0, 0, 0, 60)],
    ord(' '): [],
    # The last code is a zero-width overstrike mark: a box with its diagonals and centre line,
    # drawn over the character that follows.
    255: [(0, 12, 0, 36), (0, 36, 24, 36), (24, 36, 24, 12), (24, 12, 0, 12),
          (0, 12, 24, 36), (0, 36, 24, 12), (12, 12, 12, 36)],
}


def advance(code):
    if 32 <= code <= 127:
        return ADVANCE_LOW[code - 32]
    if 160 <= code <= 255:
        return ADVANCE_HIGH[code - 160]
    return 0


def parse_jhf(path):
    """A list of glyphs in file order; each glyph is a list of polylines of (x, y), y down."""
    text = open(path, encoding='latin-1').read().replace('\n', '').replace('\r', '')
    glyphs = []
    pos = 0
    while pos + 8 <= len(text):
        n = int(text[pos + 5:pos + 8])
        body = text[pos + 8:pos + 8 + 2 * n]
        pos += 8 + 2 * n
        lines, cur = [], []
        for k in range(1, n):
            pair = body[2 * k:2 * k + 2]
            if pair == ' R':
                if cur:
                    lines.append(cur)
                cur = []
            else:
                cur.append((ord(pair[0]) - 82, ord(pair[1]) - 82))
        if cur:
            lines.append(cur)
        glyphs.append(lines)
    return glyphs


SIMPLEX = parse_jhf(os.path.join(HERSHEY_DIR, 'futural.jhf'))
# The other cut of the same simplex roman places the period, comma, colon, semicolon, asterisk
# and grave on the baseline and cap line like the rest of the font.
SIMPLEX_ALT = parse_jhf(os.path.join(HERSHEY_DIR, 'rowmans.jhf'))


def src(ch):
    code = ord(ch)
    table = SIMPLEX_ALT if ch in ',.:;*`' else SIMPLEX
    return [list(p) for p in table[code - 32]]


# ---- shape helpers in Hershey units (y grows downward, baseline 9, cap line -12) ----

CAP_TOP, X_TOP, BASE, DESC = -12, -5, 9, 16


def shift(lines, dx, dy):
    return [[(x + dx, y + dy) for x, y in p] for p in lines]


def scale(lines, sx, sy, cx=0, cy=0):
    return [[(cx + (x - cx) * sx, cy + (y - cy) * sy) for x, y in p] for p in lines]


def rotate180(lines, cy):
    return [[(-x, 2 * cy - y) for x, y in p] for p in lines]


def bbox(lines):
    xs = [x for p in lines for x, _ in p]
    ys = [y for p in lines for _, y in p]
    return min(xs), min(ys), max(xs), max(ys)


def is_dot(p):
    x0, y0, x1, y1 = bbox([p])
    return len(p) > 2 and p[0] == p[-1] and x1 - x0 <= 2 and y1 - y0 <= 2


def without_dots(lines):
    return [p for p in lines if not is_dot(p)]


def dot(cx, cy):
    return [(cx - 1, cy), (cx, cy - 1), (cx + 1, cy), (cx, cy + 1), (cx - 1, cy)]


def ring(cx, cy, r, n=12):
    pts = [(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n))
           for k in range(n)]
    return [pts + [pts[0]]]


# Accents sit two units above the letter they mark; bottom is their lowest y.
def accent(kind, cx, bottom):
    b = bottom
    if kind == 'acute':
        return [[(cx - 1.5, b), (cx + 2, b - 4)]]
    if kind == 'grave':
        return [[(cx - 2, b - 4), (cx + 1.5, b)]]
    if kind == 'circ':
        return [[(cx - 3, b), (cx, b - 3), (cx + 3, b)]]
    if kind == 'caron':
        return [[(cx - 3, b - 3), (cx, b), (cx + 3, b - 3)]]
    if kind == 'uml':
        return [dot(cx - 3, b - 1), dot(cx + 3, b - 1)]
    if kind == 'tilde':
        return [[(cx - 4, b - 1), (cx - 3, b - 2.5), (cx - 1.5, b - 3), (cx + 1.5, b - 1),
                 (cx + 3, b - 1.5), (cx + 4, b - 3)]]
    if kind == 'ring':
        return ring(cx, b - 2, 2)
    if kind == 'macron':
        return [[(cx - 4, b - 1), (cx + 4, b - 1)]]
    raise ValueError(kind)


def accented(base, kind):
    x0, y0, x1, _ = bbox(base)
    cx = (x0 + x1) / 2
    return base + accent(kind, cx, y0 - 2)


def dotless_i():
    return without_dots(src('i'))


def cedilla(base):
    x0, _, x1, _ = bbox(base)
    cx = (x0 + x1) / 2
    return base + [[(cx, BASE), (cx, BASE + 2), (cx + 2, BASE + 3), (cx + 2, BASE + 5),
                    (cx, BASE + 6), (cx - 2, BASE + 6)]]


def side_by_side(left, right, overlap):
    lx0, _, lx1, _ = bbox(left)
    rx0, _, _, _ = bbox(right)
    return left + shift(right, lx1 - rx0 - overlap, 0)


def small(lines, factor, top):
    """A raised, reduced copy whose top edge lies at the given y."""
    x0, y0, _, _ = bbox(lines)
    return shift(scale(lines, factor, factor, x0, y0), 0, top - y0)


def fraction(num, den):
    a = small(src(num), 0.45, CAP_TOP)
    b = small(src(den), 0.45, BASE - 0.45 * 21)
    ax0, _, ax1, _ = bbox(a)
    b = shift(b, ax1 - bbox(b)[0] + 4, 0)
    _, _, bx1, _ = bbox(b)
    return a + b + [[(ax0, BASE - 1), (bx1, CAP_TOP + 1)]]


def ordinal(ch):
    glyph = small(src(ch), 0.6, CAP_TOP)
    x0, _, x1, y1 = bbox(glyph)
    return glyph + [[(x0, y1 + 3), (x1, y1 + 3)]]


def chevrons(direction):
    one = [[(3, -4), (-1, 0), (3, 4)]]
    if direction > 0:
        one = [[(-x, y) for x, y in p] for p in one]
    return one + shift(one, 5, 0)


def pound():
    return [[(5, -10), (4, -11), (2, -12), (0, -12), (-2, -11), (-3, -9), (-3, 4), (-4, 7),
             (-6, 9), (6, 9)], [(-7, -2), (3, -2)]]


def section():
    upper = [(4, -10), (2, -12), (-1, -12), (-3, -11), (-4, -9), (-3, -7), (3, -3), (4, -1),
             (3, 1)]
    lower = [(-4, 6), (-2, 8), (1, 8), (3, 7), (4, 5), (3, 3), (-3, -1), (-4, -3), (-3, -5)]
    return [upper, lower]


def sharp_s():
    return [[(-6, 9), (-6, -7), (-5, -10), (-3, -12), (1, -12), (3, -11), (4, -9), (4, -7),
             (3, -5), (0, -3), (3, -2), (5, 0), (6, 2), (6, 5), (5, 7), (3, 9), (0, 9)]]


def pilcrow():
    return [[(6, -12), (6, 9)], [(2, -12), (2, 9)],
            [(6, -12), (-1, -12), (-4, -11), (-5, -9), (-5, -7), (-4, -5), (-1, -4), (2, -4)]]


def thorn_upper():
    return [[(-7, -12), (-7, 9)],
            [(-7, -7), (2, -7), (5, -6), (6, -5), (7, -3), (7, 0), (6, 2), (5, 3), (2, 4),
             (-7, 4)]]


def thorn_lower():
    bowl = [p for p in src('p') if len(p) > 2]
    return [[(-6, CAP_TOP), (-6, DESC)]] + bowl


def eth_lower():
    bowl = src('o')
    return bowl + [[(3, -5), (4, -7), (3, -10), (1, -12), (-2, -13)], [(-2, -9), (4, -12)]]


def solid_box(x0, y0, x1, y1, step):
    pts = []
    x, up = x0, True
    while x <= x1:
        pts += [(x, y1), (x, y0)] if up else [(x, y0), (x, y1)]
        x += step
        up = not up
    return [pts]


def mu():
    return src('u') + [[(-5, X_TOP), (-5, DESC)]]


def currency():
    return ring(0, -2, 5, 12) + [[(-4, -6), (-7, -9)], [(4, -6), (7, -9)], [(-4, 2), (-7, 5)],
                                   [(4, 2), (7, 5)]]


def yen():
    return src('Y') + [[(-6, -1), (6, -1)], [(-6, 2), (6, 2)]]


def florin():
    return [[(6, -11), (4, -12), (2, -12), (0, -11), (-1, -8), (-2, 12), (-3, 15), (-5, 16),
             (-7, 16)], [(-4, -4), (4, -4)]]


def cent():
    return src('c') + [[(0, -9), (0, 13)]]


def lira():
    return pound() + [[(-7, 1), (3, 1)]]


def a_e_upper():
    return [[(-10, 9), (0, -12), (9, -12)], [(0, -12), (0, 9), (9, 9)], [(0, -2), (7, -2)],
            [(-5, 0), (0, 0)]]


def slashed(base):
    x0, y0, x1, y1 = bbox(base)
    return base + [[(x0 - 1, y1 + 1), (x1 + 1, y0 - 1)]]


def eth_upper():
    return src('D') + [[(-10, -2), (-4, -2)]]


def plus_minus():
    return [[(0, -9), (0, 3)], [(-6, -3), (6, -3)], [(-6, 8), (6, 8)]]


# The national and special characters of the upper half, by code.
def upper_half():
    A, E, I, O, U = src('A'), src('E'), src('I'), src('O'), src('U')
    a, e, i, o, u = src('a'), src('e'), dotless_i(), src('o'), src('u')
    return {
        161: accented(A, 'grave'), 162: accented(A, 'circ'), 163: accented(E, 'grave'),
        164: accented(E, 'circ'), 165: accented(E, 'uml'), 166: accented(I, 'circ'),
        167: accented(I, 'uml'),
        168: accent('acute', 0, -9), 169: accent('grave', 0, -9), 170: accent('circ', 0, -9),
        171: accent('uml', 0, -9), 172: accent('tilde', 0, -9),
        173: accented(U, 'grave'), 174: accented(U, 'circ'), 175: lira(),
        176: accent('macron', 0, -12), 177: accented(src('Y'), 'acute'),
        178: accented(src('y'), 'acute'), 179: ring(0, -9, 3),
        180: cedilla(src('C')), 181: cedilla(src('c')), 182: accented(src('N'), 'tilde'),
        183: accented(src('n'), 'tilde'),
        184: shift(rotate180(src('!'), 0), 0, 7), 185: shift(rotate180(src('?'), 0), 0, 7),
        186: currency(), 187: pound(), 188: yen(), 189: section(), 190: florin(), 191: cent(),
        192: accented(a, 'circ'), 193: accented(e, 'circ'), 194: accented(o, 'circ'),
        195: accented(u, 'circ'), 196: accented(a, 'acute'), 197: accented(e, 'acute'),
        198: accented(o, 'acute'), 199: accented(u, 'acute'), 200: accented(a, 'grave'),
        201: accented(e, 'grave'), 202: accented(o, 'grave'), 203: accented(u, 'grave'),
        204: accented(a, 'uml'), 205: accented(e, 'uml'), 206: accented(o, 'uml'),
        207: accented(u, 'uml'),
        208: A + ring(0, -16, 2), 209: accented(i, 'circ'), 210: slashed(O),
        211: a_e_upper(), 212: accented(a, 'ring'), 213: accented(i, 'acute'),
        214: slashed(o), 215: side_by_side(a, e, 2),
        216: accented(A, 'uml'), 217: accented(i, 'grave'), 218: accented(O, 'uml'),
        219: accented(U, 'uml'), 220: accented(E, 'acute'), 221: accented(i, 'uml'),
        222: sharp_s(), 223: accented(O, 'circ'),
        224: accented(A, 'acute'), 225: accented(A, 'tilde'), 226: accented(a, 'tilde'),
        227: eth_upper(), 228: eth_lower(), 229: accented(I, 'acute'), 230: accented(I, 'grave'),
        231: accented(O, 'acute'), 232: accented(O, 'grave'), 233: accented(O, 'tilde'),
        234: accented(o, 'tilde'), 235: accented(src('S'), 'caron'),
        236: accented(src('s'), 'caron'), 237: accented(U, 'acute'),
        238: accented(src('Y'), 'uml'), 239: accented(src('y'), 'uml'),
        240: thorn_upper(), 241: thorn_lower(), 242: ring(0, -9, 3), 243: mu(), 244: pilcrow(),
        245: fraction('3', '4'), 246: [[(-8, 0), (8, 0)]], 247: fraction('1', '4'),
        248: fraction('1', '2'), 249: ordinal('a'), 250: ordinal('o'), 251: chevrons(-1),
        252: solid_box(-5, -3, 5, 7, 1), 253: chevrons(1), 254: plus_minus(),
    }


def lower_half():
    glyphs = {code: src(chr(code)) for code in range(33, 127)}
    # Rubout: a solid block of vertical hatching.
    glyphs[127] = solid_box(-8, -12, 8, 9, 1)
    return glyphs


# ---- re-gridding into font units ----

def font_y(hy):
    # Above the baseline 21 simplex units make the 40-unit cell; below it the 7-unit descender
    # fills the 12 units down to the bottom of the cell.
    y = 12 + (BASE - hy) * 40 / 21 if hy <= BASE else 12 - (hy - BASE) * 12 / 7
    return min(64, max(0, round(y)))


def regrid(lines, adv):
    """Polylines of integer font points, ink from x 0 to the advance less the 12-unit gap."""
    solid = [p for p in lines if not is_dot(p)] or lines
    x0, _, x1, _ = bbox(solid)
    dots = [p for p in lines if is_dot(p)]
    if dots:
        dx0, _, dx1, _ = bbox(dots)
        x0, x1 = min(x0, dx0), max(x1, dx1)
    room = max(0, adv - 12)
    # Narrow shapes in wide cells (lone accents, guillemets) keep their proportions and sit in
    # the middle of the inked part instead of being stretched across it.
    sx = min(room / (x1 - x0), MAX_STRETCH) if x1 > x0 else 0
    left = (room - (x1 - x0) * sx) / 2

    def fx(hx):
        return min(adv, max(0, round(left + (hx - x0) * sx)))

    out = []
    for p in lines:
        if is_dot(p):
            # Dots are drawn as the one-unit square of the full stop.
            px0, _, px1, py1 = bbox([p])
            left = min(max(0, adv - 1), fx((px0 + px1) / 2))
            bottom = font_y(py1)
            out.append([(left, bottom), (left, bottom + 1), (left + 1, bottom + 1),
                        (left + 1, bottom), (left, bottom)])
            continue
        pts = []
        for hx, hy in p:
            q = (fx(hx), font_y(hy))
            if not pts or pts[-1] != q:
                pts.append(q)
        if len(pts) >= 2:
            out.append(pts)
    return out


def area(a, b, c):
    return abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2


def thin(glyphs, budget):
    """Drops interior vertices, the one that changes the drawing least first, until the strokes
    of all glyphs together number budget."""
    total = sum(len(p) - 1 for lines in glyphs.values() for p in lines)
    while total > budget:
        best = None
        for code, lines in glyphs.items():
            for li, p in enumerate(lines):
                if len(p) <= 2:
                    continue
                # A closed outline keeps at least a triangle.
                if p[0] == p[-1] and len(p) <= 4:
                    continue
                for k in range(1, len(p) - 1):
                    cost = area(p[k - 1], p[k], p[k + 1])
                    if best is None or cost < best[0]:
                        best = (cost, code, li, k)
        if best is None:
            raise SystemExit('the font cannot be thinned to %d strokes' % budget)
        _, code, li, k = best
        del glyphs[code][li][k]
        total -= 1
    return glyphs


def main():
    derived = {}
    for code, lines in list(lower_half().items()) + list(upper_half().items()):
        if code in FIXED:
            continue
        derived[code] = regrid(lines, advance(code))
    fixed_count = sum(len(s) for s in FIXED.values())
    derived_count = sum(len(p) - 1 for lines in derived.values() for p in lines)
    if derived_count < STROKE_TOTAL - fixed_count:
        raise SystemExit('only %d strokes; the table wants %d' % (derived_count + fixed_count,
                                                                 STROKE_TOTAL))
    # Dots keep their square; everything else may be thinned.
    thinnable = {c: [p for p in lines if not (p[0] == p[-1] and len(p) == 5)]
                 for c, lines in derived.items()}
    squares = {c: [p for p in lines if p[0] == p[-1] and len(p) == 5]
               for c, lines in derived.items()}
    square_count = sum(4 * len(v) for v in squares.values())
    thin(thinnable, STROKE_TOTAL - fixed_count - square_count)

    strokes_by_code = {}
    for code in range(256):
        if code in FIXED:
            strokes_by_code[code] = FIXED[code]
            continue
        segs = []
        for p in thinnable.get(code, []) + squares.get(code, []):
            segs += [(a[0], a[1], b[0], b[1]) for a, b in zip(p, p[1:])]
        strokes_by_code[code] = segs

    words, entries = [], []
    for code in range(256):
        segs = strokes_by_code[code]
        adv = advance(code)
        for x1, y1, x2, y2 in segs:
            assert 0 <= min(x1, x2) and max(y1, y2) <= 64 and min(y1, y2) >= 0
            assert code == 255 or max(x1, x2) <= adv, (code, segs)
        entries.append((adv, len(words), len(segs)))
        words += [(x1 << 24) | (y1 << 16) | (x2 << 8) | y2 for x1, y1, x2, y2 in segs]
    assert len(words) == STROKE_TOTAL, len(words)
    write(entries, words)


def write(entries, words):
    out = sys.stdout
    out.write('// Generated by gen_stickfont.py from the public-domain Hershey simplex strokes; '
              'edit the\n// script and run it again rather than editing this table.\n')
    out.write('#include "readers/hpgl/font/StickFont.h"\n\nnamespace hpgl {\n\n')
    out.write('constexpr StickFontRecord kStickFont = {\n')
    out.write('    "Stick Font",\n    50,\n    12,\n    40,\n    0,\n    {\n')
    for code, (adv, first, count) in enumerate(entries):
        out.write('        {%d, {0, 0, 0}, %d, %d}, // %d\n' % (adv, first, count, code))
    out.write('    },\n    {\n')
    for k in range(0, len(words), 6):
        out.write('        ' + ' '.join('0x%08X,' % w for w in words[k:k + 6]) + '\n')
    out.write('    },\n};\n\n} // namespace hpgl\n')


if __name__ == '__main__':
    main()
