// Whether the strokes a reader drew for a one-character text are a given glyph of the stick font.
// Both sides are scaled into the unit square of their own box, so the text's size and place drop
// out and only the glyph's shape is compared.
#pragma once

#include "readers/hpgl/font/StickFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace qx::test {

using StrokeSegment = std::array<double, 4>;

// The segments of the Polyline lines of a recording that lie inside its text groups.
inline std::vector<StrokeSegment> TextStrokeSegments(const std::vector<std::string>& recording)
{
    std::vector<StrokeSegment> out;
    bool open = false;
    for (const std::string& line : recording) {
        if (line.rfind("BeginText", 0) == 0)
            open = true;
        else if (line == "EndText")
            open = false;
        else if (open && line.rfind("Polyline ", 0) == 0) {
            std::istringstream in(line.substr(9));
            int n = 0;
            in >> n;
            double px = 0, py = 0;
            for (int i = 0; i < n; ++i) {
                double x = 0, y = 0;
                char comma = 0;
                in >> x >> comma >> y;
                if (i > 0)
                    out.push_back({px, py, x, y});
                px = x;
                py = y;
            }
        }
    }
    return out;
}

inline std::vector<StrokeSegment> StickGlyphSegments(int code)
{
    const hpgl::StickGlyph& g = hpgl::kStickFont.glyphs[code];
    std::vector<StrokeSegment> out;
    for (std::int32_t i = 0; i < g.strokeCount; ++i) {
        const hpgl::StickStroke s = hpgl::DecodeStickStroke(hpgl::kStickFont.strokes[g.firstStroke + i]);
        out.push_back({double(s.x1), double(s.y1), double(s.x2), double(s.y2)});
    }
    return out;
}

// The segments scaled into the unit square of their box, those of no length left out.
inline std::vector<StrokeSegment> InUnitBox(const std::vector<StrokeSegment>& segments)
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const StrokeSegment& s : segments) {
        x0 = std::min({x0, s[0], s[2]});
        x1 = std::max({x1, s[0], s[2]});
        y0 = std::min({y0, s[1], s[3]});
        y1 = std::max({y1, s[1], s[3]});
    }
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    std::vector<StrokeSegment> out;
    for (const StrokeSegment& s : segments)
        if (s[0] != s[2] || s[1] != s[3])
            out.push_back({(s[0] - x0) / w, (s[1] - y0) / h, (s[2] - x0) / w, (s[3] - y0) / h});
    return out;
}

// Every segment of each side has a match on the other, in either direction, within tolerance
// (a share of the box).
inline bool SameStrokeShape(const std::vector<StrokeSegment>& drawn, const std::vector<StrokeSegment>& glyph,
                            double tolerance = 0.03)
{
    const std::vector<StrokeSegment> a = InUnitBox(drawn), b = InUnitBox(glyph);
    if (a.empty() || b.empty())
        return false;
    const auto near = [tolerance](const StrokeSegment& s, const StrokeSegment& t) {
        const auto close = [tolerance](double u, double v) { return std::fabs(u - v) <= tolerance; };
        return (close(s[0], t[0]) && close(s[1], t[1]) && close(s[2], t[2]) && close(s[3], t[3])) ||
               (close(s[0], t[2]) && close(s[1], t[3]) && close(s[2], t[0]) && close(s[3], t[1]));
    };
    const auto covered = [&near](const std::vector<StrokeSegment>& from,
                                 const std::vector<StrokeSegment>& in) {
        return std::all_of(from.begin(), from.end(), [&](const StrokeSegment& s) {
            return std::any_of(in.begin(), in.end(), [&](const StrokeSegment& t) { return near(s, t); });
        });
    };
    return covered(a, b) && covered(b, a);
}

} // namespace qx::test
