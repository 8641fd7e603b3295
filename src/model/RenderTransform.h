// The page renderer's mapping from plotter units to device units: mirror, flip (plotter y grows
// upwards, device y downwards), rotation about the page centre, scale and device offset.
#pragma once

#include "model/RenderOptions.h"
#include "platform/Types.h"
#include "util/Chords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qx::model {

class RenderTransform {
public:
    RenderTransform(const RENDEROPTIONS& options, int pageWidth, int pageHeight, int rotatedWidth,
                    int rotatedHeight)
        : m_s(options.scale), m_w(pageWidth), m_h(pageHeight), m_halfW(pageWidth / 2),
          m_halfH(pageHeight / 2), m_halfRW(rotatedWidth / 2), m_halfRH(rotatedHeight / 2),
          m_mirror(options.mirrorLeftRight != 0), m_flip(options.mirrorTopBottom != 0),
          m_rotated(options.rotation != 0), m_ox(options.offsetX), m_oy(options.offsetY)
    {
        const double theta = options.rotation * 3.141592653589793 / 180;
        m_cos = std::cos(theta);
        m_sin = std::sin(theta);
        // Any int coordinate (mirrored about a page at most that wide) scales to within 2^30, and
        // the offset adds at most 2^29: no step of MapInt or MapPoly can leave the int range or
        // meet a NaN.
        m_plain = !m_rotated && std::fabs(m_s) <= 0.25 && std::fabs(m_w) <= 2147483648.0 &&
                  std::fabs(m_h) <= 2147483648.0 && std::fabs(m_ox) <= 536870912.0 &&
                  std::fabs(m_oy) <= 536870912.0;
    }

    bool Rotated() const { return m_rotated; }
    // Device units per plotter unit.
    double Scale() const { return m_s; }

    // Device position before the offset, in double precision.
    void Map(double x, double y, double& outX, double& outY) const
    {
        const double xm = m_mirror ? m_w - x : x;
        const double ym = m_flip ? y : m_h - y;
        if (!m_rotated) {
            outX = xm * m_s;
            outY = ym * m_s;
            return;
        }
        const double xr = xm - m_halfW;
        const double yr = ym - m_halfH;
        outX = (m_halfRW + xr * m_cos - yr * m_sin) * m_s;
        outY = (m_halfRH + xr * m_sin + yr * m_cos) * m_s;
    }
    // Line ends, rectangle, circle, arc and bitmap corners: truncated, then offset.
    POINT MapInt(double x, double y) const
    {
        double dx, dy;
        Map(x, y, dx, dy);
        return {Clamp(static_cast<double>(Trunc(dx)) + m_ox), Clamp(static_cast<double>(Trunc(dy)) + m_oy)};
    }
    // Whether MapPlain maps whole-number points as MapInt does.
    bool Plain() const { return m_plain; }
    // MapInt of whole-number points for a Plain transform, without its clamps and NaN tests.
    POINT MapPlain(int x, int y) const
    {
        const double xm = m_mirror ? m_w - x : x;
        const double ym = m_flip ? y : m_h - y;
        return {static_cast<int>(static_cast<double>(static_cast<int>(xm * m_s)) + m_ox),
                static_cast<int>(static_cast<double>(static_cast<int>(ym * m_s)) + m_oy)};
    }
    // Points of polylines, polygons and poly-polygons: offset in double precision, then truncated.
    POINT MapPoly(double x, double y) const
    {
        double dx, dy;
        Map(x, y, dx, dy);
        return {Trunc(dx + m_ox), Trunc(dy + m_oy)};
    }
    // MapPoly of n points stored as x, y pairs.
    void MapPolyPoints(const std::int32_t* xy, int n, POINT* out) const
    {
        if (!m_plain) {
            for (int i = 0; i < n; ++i)
                out[i] = MapPoly(xy[2 * i], xy[2 * i + 1]);
            return;
        }
        for (int i = 0; i < n; ++i) {
            const double xm = m_mirror ? m_w - xy[2 * i] : xy[2 * i];
            const double ym = m_flip ? xy[2 * i + 1] : m_h - xy[2 * i + 1];
            out[i] = {static_cast<int>(xm * m_s + m_ox), static_cast<int>(ym * m_s + m_oy)};
        }
    }
    // Points for the hatch routines stay in double precision.
    void MapDouble(double x, double y, double& outX, double& outY) const
    {
        Map(x, y, outX, outY);
        outX += m_ox;
        outY += m_oy;
    }

    // Device-space bounding box of a plotter box (its four corners when rotated).
    RECT MapBox(double x1, double y1, double x2, double y2) const
    {
        const POINT a = MapInt(x1, y1);
        const POINT b = MapInt(x2, y2);
        RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (m_rotated) {
            // A turned box reaches beyond the two corners' box; rejecting by those two alone
            // would drop shapes that still cross the window edge.
            for (const POINT& c : {MapInt(x1, y2), MapInt(x2, y1)}) {
                r.left = std::min(r.left, c.x);
                r.right = std::max(r.right, c.x);
                r.top = std::min(r.top, c.y);
                r.bottom = std::max(r.bottom, c.y);
            }
        }
        return r;
    }

    static int Trunc(double v)
    {
        if (!(v == v))
            return 0;
        return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
    }
    static int Clamp(double v) { return Trunc(v); }

private:
    double m_s;
    double m_w, m_h;
    int m_halfW, m_halfH, m_halfRW, m_halfRH;
    bool m_mirror, m_flip, m_rotated;
    bool m_plain = false;
    double m_ox, m_oy;
    double m_cos = 1, m_sin = 0;
};

// The chords the renderer draws an arc in: n = |sweep| / step (at least one, at most maxChords,
// and none shorter than a device pixel).
inline long long ArcChords(const RenderTransform& xf, double radius, double sweep, double step,
                           long long maxChords)
{
    maxChords = qx::util::ResolvableChords(radius * xf.Scale(), sweep, maxChords);
    const double chords = std::fabs(sweep) / step;
    return chords >= static_cast<double>(maxChords) ? maxChords
                                                    : std::max<long long>(static_cast<long long>(chords), 1);
}

// The angle of point j of an arc of n chords.
inline double ArcAngle(double start, double sweep, long long j, long long n)
{
    return start + static_cast<double>(j) * sweep / static_cast<double>(n);
}

// The device point at cosine c and sine s of a circle about cx, cy.
inline POINT ArcPoint(const RenderTransform& xf, double cx, double cy, double radius, double c, double s)
{
    return xf.MapInt(cx + radius * c, cy + radius * s);
}

// The points of an arc as the renderer draws it: ArcChords chords, each point truncated after the
// transform; the end point is exact.
inline void FlattenArc(const RenderTransform& xf, double cx, double cy, double radius, double start,
                       double sweep, double step, long long maxChords, std::vector<POINT>& out)
{
    const long long n = ArcChords(xf, radius, sweep, step, maxChords);
    out.resize(static_cast<std::size_t>(n) + 1);
    for (long long j = 0; j < n; ++j) {
        const double a = ArcAngle(start, sweep, j, n);
        out[static_cast<std::size_t>(j)] = ArcPoint(xf, cx, cy, radius, std::cos(a), std::sin(a));
    }
    const double end = start + sweep;
    out[static_cast<std::size_t>(n)] = ArcPoint(xf, cx, cy, radius, std::cos(end), std::sin(end));
}

// The cosines and sines of the angles FlattenArc takes for arcs that start at 0 and sweep `sweep`,
// per chord count: every full circle of a page goes through the same few counts, so a page of
// circles works each angle out once instead of once per circle. The points are FlattenArc's.
class TurnTable {
public:
    // Chord counts above this are worked out per arc.
    static constexpr long long kMaxTabled = 1024;

    explicit TurnTable(double sweep) : m_sweep(sweep) {}

    void Flatten(const RenderTransform& xf, double cx, double cy, double radius, double step,
                 long long maxChords, std::vector<POINT>& out)
    {
        const long long n = ArcChords(xf, radius, m_sweep, step, maxChords);
        if (n > kMaxTabled) {
            FlattenArc(xf, cx, cy, radius, 0, m_sweep, step, maxChords, out);
            return;
        }
        const std::vector<double>& turn = Turn(n);
        out.resize(static_cast<std::size_t>(n) + 1);
        for (std::size_t j = 0; j <= static_cast<std::size_t>(n); ++j)
            out[j] = ArcPoint(xf, cx, cy, radius, turn[2 * j], turn[2 * j + 1]);
    }

private:
    // Cosine and sine of the n + 1 points of n chords, the last at the end of the sweep.
    const std::vector<double>& Turn(long long n)
    {
        if (m_turns.size() <= static_cast<std::size_t>(n))
            m_turns.resize(static_cast<std::size_t>(n) + 1);
        std::vector<double>& turn = m_turns[static_cast<std::size_t>(n)];
        if (!turn.empty())
            return turn;
        turn.reserve(2 * static_cast<std::size_t>(n) + 2);
        for (long long j = 0; j < n; ++j) {
            const double a = ArcAngle(0, m_sweep, j, n);
            turn.push_back(std::cos(a));
            turn.push_back(std::sin(a));
        }
        const double end = 0 + m_sweep;
        turn.push_back(std::cos(end));
        turn.push_back(std::sin(end));
        return turn;
    }

    double m_sweep;
    std::vector<std::vector<double>> m_turns;
};

// A box lies wholly beyond one edge of the clip rectangle.
inline bool Rejected(const RECT& box, const RECT& clip)
{
    return box.right < clip.left || box.bottom < clip.top || box.left > clip.right || box.top > clip.bottom;
}

} // namespace qx::model
