/*
 * Measures stick text, strokes its glyphs as polylines and works out the steps between characters
 * and lines. DrawStickLabel measures the string, shifts the label point by the origin, gives that
 * point to DrawStickGlyphs as the base and then moves it past the text. Measuring has to come
 * before drawing, because drawing can change s.sets.current and with it the glyphs that bytes
 * select.
 */
#include "readers/hpgl/font/StickFont.h"

#include "readers/hpgl/HpglHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace hpgl {

int StickStrokeWidth(double width, double height, int weight)
{
    if (weight == 9999)
        return 0;
    // Width 60 and height 120 give 0.11 * min(120, 90) = 9.9 at weight 0; fabs keeps the result
    // positive for negative sizes.
    const double w = std::fabs(0.11 * std::min(height, 1.5 * width) * std::pow(1.13, weight));
    return ClampToInt(0, w, INT_MAX);
}

StickMetrics MeasureStickText(const BYTE* bytes, int n, int charSet)
{
    StickMetrics m;
    // A local copy keeps the caller's sets unchanged; measuring reads neither alternate nor
    // standard.
    StickCharSets sets;
    sets.current = charSet;
    m.glyphs = ForEachStickGlyph(bytes, n, sets, false,
                                 [&](BYTE code) { m.width += kStickFont.glyphs[code].width; });
    return m;
}

namespace {

// The quarter turn counter-clockwise.
StickVector QuarterTurn(StickVector v)
{
    return {-v.y, v.x};
}

StickVector Scaled(StickVector v, double k)
{
    return {v.x * k, v.y * k};
}

double CharCell(const StickLabelState& s)
{
    return s.proportional ? 2 * s.width : s.width * kStickFixedCell;
}

} // namespace

StickVector CharAdvanceVector(const StickLabelState& s)
{
    const StickVector d{s.dirX, s.dirY};
    const double f = s.charFactor;
    switch (s.path) {
    case 1:
        // Down is the quarter turn negated: direction (1, 0) and height 120 give (0, -159.6).
        return Scaled(QuarterTurn(d), -1.33 * s.height * f);
    case 2:
        return Scaled(d, -CharCell(s) * f);
    case 3:
        return Scaled(QuarterTurn(d), 1.33 * s.height * f);
    default:
        return Scaled(d, CharCell(s) * f);
    }
}

StickVector LineAdvanceVector(const StickLabelState& s)
{
    const StickVector d{s.dirX, s.dirY};
    const double e = s.height / 0.67 * 1.33;
    switch (s.path) {
    case 0:
        return Scaled(QuarterTurn(d), e * s.lineFactor);
    case 1:
        return Scaled(d, -2 * s.width * s.charFactor);
    case 2:
        return Scaled(QuarterTurn(d), -e * s.charFactor);
    default:
        return Scaled(d, 2 * s.width * s.charFactor);
    }
}

int DrawStickGlyphs(StickLabelState& s, double bx, double by, const BYTE* bytes, int n, StickStrokeSink& sink)
{
    if (n <= 0)
        return 0;
    const double yscale = s.height / kStickCellHeight;
    double cell = 0;
    double xscale = 2 * s.width / kStickNominalWidth;
    if (!s.proportional) {
        cell = s.width * kStickFixedCell;
        // The average glyph is to fill 90 % of its cell. At width 60 the cell is 89.55, so two
        // glyphs of widths 20 and 30 get the scale 89.55 * 2 / 50 * 0.9 = 3.22.
        const StickMetrics m = MeasureStickText(bytes, n, s.sets.current);
        // Glyphs without width in every position give no scale to fit; they collapse onto
        // the middle of their cells.
        xscale = m.width > 0 ? cell * m.glyphs / m.width * 0.9 : 0;
    }
    const double slantX = s.slant * yscale;
    const double c = s.dirX, sn = s.dirY;
    double run = 0;

    return ForEachStickGlyph(bytes, n, s.sets, true, [&](BYTE code) {
        const StickGlyph& g = kStickFont.glyphs[code];
        double gx = run;
        double gsx = xscale;
        // At that scale the glyph of width 20 takes 64.5 and is centred, while the one of width 30
        // would take 96.7 and is squeezed into the cell.
        if (!s.proportional && code >= 32) {
            const double extra = cell - xscale * g.width;
            if (extra > 0)
                gx += extra / 2;
            else if (g.width > 0)
                gsx = cell / g.width;
        }
        // Each glyph starts a polyline of its own: a stroke that begins where the previous
        // glyph ended must not be taken as its continuation, since that glyph was flushed.
        bool joined = false;
        double prevX = 0, prevY = 0;
        const auto place = [&](int fx, int fy, double& px, double& py) {
            // Heights count from the baseline, so the slant leaves points on it where they are.
            const double Y = fy - kStickBaseline;
            const double lx = gx + fx * gsx + slantX * Y;
            const double ly = Y * yscale;
            px = bx + lx * c - ly * sn;
            py = by + lx * sn + ly * c;
        };
        const std::uint32_t first = g.firstStroke;
        for (std::int32_t k = 0; k < g.strokeCount; ++k) {
            const StickStroke st = DecodeStickStroke(kStickFont.strokes[first + k]);
            double x1, y1, x2, y2;
            place(st.x1, st.y1, x1, y1);
            place(st.x2, st.y2, x2, y2);
            // Exact comparison works because equal font coordinates within a glyph go through the
            // same arithmetic. A glyph's first stroke flushes too, so the sink must accept a flush
            // without points.
            if (!joined || x1 != prevX || y1 != prevY) {
                sink.Flush();
                sink.AppendPoint(x1, y1);
            }
            sink.AppendPoint(x2, y2);
            prevX = x2;
            prevY = y2;
            joined = true;
        }
        run += s.proportional ? xscale * g.width : cell;
        sink.Flush();
    });
}

int DrawStickLabel(StickLabelState& s, double& labelX, double& labelY, const BYTE* bytes, int n, int originH,
                   int originV, StickStrokeSink& sink)
{
    if (n <= 0)
        return 0;
    const StickMetrics m = MeasureStickText(bytes, n, s.sets.current);
    const double W = m.width;
    const double ox = originH == 1 ? -W / 2 : originH == 2 ? -W : 0;
    const double oy = originV == 1 ? -20 : originV == 2 ? -40 : 0;
    double k = 2 * s.width / kStickNominalWidth;
    if (!s.proportional)
        k = m.width > 0 ? s.width * kStickFixedCell * m.glyphs / W : 0;
    // For height 120 a centred origin gives py = -20 * 120 / 40 = -60, which is then turned into
    // the label direction.
    const double px = ox * k, py = oy * s.height / kStickCellHeight;
    labelX += px * s.dirX - py * s.dirY;
    labelY += px * s.dirY + py * s.dirX;

    const int drawn = DrawStickGlyphs(s, labelX, labelY, bytes, n, sink);

    const double advance =
        s.proportional ? W * 2 * s.width / kStickNominalWidth : m.glyphs * s.width * kStickFixedCell;
    labelX += s.dirX * advance;
    labelY += s.dirY * advance;
    return drawn;
}

// RunUserChar passes only the first number of a pair through here, so a dy of 99 stays a distance.
bool UserCharPen::TakePenControl(double v)
{
    if (v >= 99) {
        down = true;
        return true;
    }
    if (v <= -99) {
        down = false;
        return true;
    }
    return false;
}

void UserCharPen::Step(double dx, double dy)
{
    // At width 60 and height 120, a step of (4, 4) moves the pen by (60, 80).
    x += dx * width / 4;
    y += dy * 2.0 / 3.0 * height / 4;
}

} // namespace hpgl
