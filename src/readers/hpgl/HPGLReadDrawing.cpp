// Vector drawing: pen motion, arcs, circles, Bezier curves and ticks, and the clipped line and
// polyline primitives that every other drawing command goes through.
#include "readers/hpgl/HPGLRead.h"

#include "readers/hpgl/HpglHelpers.h"

#include <array>
#include <cmath>

using namespace hpgl;

namespace {

// Turns pen motion, arc, circle, curve and tick commands into plotter lines. Handlers read numbers
// into P and work in user coordinates from the pen at m_dPenX, m_dPenY. In polygon mode DrawTo and
// MoveTo append records instead of drawing, so shapes built from them become outlines. Otherwise
// segments go through EmitLine and point lists through EmitPolyline, which both apply the window.
// Relative motion starts at the pen, so a command has to leave it in the right place.
constexpr int kCircleChords = 90;
constexpr int kBezierSteps = 48;
// Limit on |cx| + |cy| for the centre of a three-point arc; from here on the points count as lying
// on one line.
constexpr double kCollinear = 1e8;

struct BezierWeights {
    // Row 0 stays zero and is not read, since t = 0 is the start point itself. Row 24, for t =
    // 0.5, holds 0.125, 0.375, 0.375, 0.125.
    double w[kBezierSteps - 1][4];
};

// Weight rows of the interior samples t = k / 48, k = 1 to 46.
const BezierWeights& Weights()
{
    static const BezierWeights table = [] {
        BezierWeights t{};
        for (int k = 1; k < kBezierSteps - 1; ++k) {
            const double s = static_cast<double>(k) / kBezierSteps;
            const double u = 1 - s;
            t.w[k][0] = u * u * u;
            t.w[k][1] = 3 * u * u * s;
            t.w[k][2] = 3 * u * s * s;
            t.w[k][3] = s * s * s;
        }
        return t;
    }();
    return table;
}

} // namespace

// ---- primitives ---------------------------------------------------------------------------------

void HPGLRead::DrawTo(double x, double y)
{
    if (m_bPolygonMode) {
        // When the buffer is full and cannot grow, the point is lost but the pen still moves, so
        // later relative coordinates keep their base.
        if (m_nPolyCount >= m_nPolyCapacity && !GrowPolyBuffer()) {
            m_dPenX = x;
            m_dPenY = y;
            return;
        }
        if (!m_bStartRecorded) {
            m_dPolyStartX = x;
            m_dPolyStartY = y;
            m_bStartRecorded = true;
        }
        AppendPolyRecord(x, y, 1);
    } else if (!m_bWhitePen && m_nMergeControl != 170) {
        const POINT a = ToPlotter(m_dPenX, m_dPenY);
        const POINT b = ToPlotter(x, y);
        EmitLine(a.x, a.y, b.x, b.y);
    }
    m_dPenX = x;
    m_dPenY = y;
}

void HPGLRead::MoveTo(double x, double y)
{
    if (m_bPolygonMode && m_nPolyCount < m_nPolyCapacity)
        AppendPolyRecord(x, y, 0);
    m_dPenX = x;
    m_dPenY = y;
}

void HPGLRead::EmitLine(int x1, int y1, int x2, int y2)
{
    if (m_bWindowActive && !ClipSegment(x1, y1, x2, y2))
        return;
    Line(x1, y1, x2, y2);
}

// Cohen-Sutherland clipping; points on a window edge count as inside. On true the references hold
// the visible part, possibly with its ends swapped. On false they may be partly changed and must
// not be drawn.
bool HPGLRead::ClipSegment(int& x1, int& y1, int& x2, int& y2) const
{
    const auto outcode = [this](int x, int y) {
        int code = 0;
        if (x < m_nWinX1)
            code |= 1;
        if (y > m_nWinY2)
            code |= 2;
        if (x > m_nWinX2)
            code |= 4;
        if (y < m_nWinY1)
            code |= 8;
        return code;
    };
    int c1 = outcode(x1, y1);
    int c2 = outcode(x2, y2);
    // Each pass moves one end onto a window edge; truncation can leave a point a unit outside, so
    // the passes are bounded instead of trusting the arithmetic to converge.
    for (int pass = 0; pass < 16; ++pass) {
        // A shared bit puts both ends beyond the same edge, so no part can be visible.
        if (c1 & c2)
            return false;
        if (!c1 && !c2)
            return true;
        if (!c1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(c1, c2);
        }
        // Doubles keep the differences from overflowing int. Slope 0 also stands for a vertical
        // segment, whose x needs no change at the top and bottom edges; hence the m != 0 tests
        // below.
        const double m = x1 == x2 ? 0.0 : (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
        if (c1 & 1) {
            // With the left edge at 0, the segment (-10, 0) to (10, 20) has m = 1, so its end
            // moves to (0, 10).
            y1 = AddCoord(y1, TruncCoord((static_cast<double>(m_nWinX1) - x1) * m));
            x1 = m_nWinX1;
        } else if (c1 & 2) {
            if (m != 0)
                x1 = AddCoord(x1, TruncCoord((static_cast<double>(m_nWinY2) - y1) / m));
            y1 = m_nWinY2;
        } else if (c1 & 4) {
            y1 = AddCoord(y1, TruncCoord((static_cast<double>(m_nWinX2) - x1) * m));
            x1 = m_nWinX2;
        } else {
            if (m != 0)
                x1 = AddCoord(x1, TruncCoord((static_cast<double>(m_nWinY1) - y1) / m));
            y1 = m_nWinY1;
        }
        c1 = outcode(x1, y1);
    }
    return false;
}

void HPGLRead::EmitPolyline(int n, const POINT* points)
{
    if (m_nMergeControl == 170 || n <= 0)
        return;
    bool inside = !m_bWindowActive;
    if (!inside) {
        inside = true;
        for (int i = 0; i < n && inside; ++i)
            inside = points[i].x >= m_nWinX1 && points[i].x <= m_nWinX2 && points[i].y >= m_nWinY1 &&
                     points[i].y <= m_nWinY2;
    }
    if (inside) {
        Polyline(n, points);
        return;
    }
    for (int i = 0; i + 1 < n; ++i) {
        // These are copies, so clipping one segment leaves the shared point intact for the next.
        int x1 = points[i].x, y1 = points[i].y, x2 = points[i + 1].x, y2 = points[i + 1].y;
        if (ClipSegment(x1, y1, x2, y2))
            Line(x1, y1, x2, y2);
    }
}

// ---- pen motion -----------------------------------------------------------------------------

void HPGLRead::PlotPoints()
{
    bool any = false;
    while (ReadParams(2) == 2) {
        double x = P[0], y = P[1];
        // Each pair counts from the point before it, as the pen has already moved: 10,0 twice ends
        // 20 to the right.
        if (m_bRelative) {
            x += m_dPenX;
            y += m_dPenY;
        }
        if (m_bPenDown)
            DrawTo(x, y);
        else
            MoveTo(x, y);
        if (m_cSymbolMode) {
            // The pen is put back in case DrawSymbol moved it, since the next relative pair starts
            // from it.
            const double px = m_dPenX, py = m_dPenY;
            DrawSymbol(px - m_dCharWidth / 2, py - m_dCharHeight / 2);
            m_dPenX = px;
            m_dPenY = py;
        }
        m_dCRPointX = m_dPenX;
        m_dCRPointY = m_dPenY;
        any = true;
    }
    // PD alone marks a dot at the pen.
    if (!any && m_bPenDown && !m_bPolygonMode)
        DrawTo(m_dPenX, m_dPenY);
}

void HPGLRead::CmdPA()
{
    m_bRelative = false;
    PlotPoints();
    // PlotPoints sets these only when a pair arrives; this covers a PA without coordinates.
    m_dCRPointX = m_dPenX;
    m_dCRPointY = m_dPenY;
}

void HPGLRead::CmdPR()
{
    m_bRelative = true;
    PlotPoints();
}

void HPGLRead::CmdPD()
{
    m_bPenDown = true;
    PlotPoints();
}

void HPGLRead::CmdPU()
{
    m_bPenDown = false;
    PlotPoints();
}

// ---- arcs and circles -----------------------------------------------------------------------

void HPGLRead::DrawArc(double cx, double cy, double r, double a0, double sweep, bool connect)
{
    const double a = std::fmod(a0, kFullTurn);
    const double e = std::fmod(a + sweep, kFullTurn);
    double step = kChordStep;
    double s = sweep;
    if (s >= 0) {
        // More than a full turn would only retrace the circle, and the limit keeps the chord count
        // within pts.
        if (s > kFullTurn)
            s = kFullTurn;
    } else {
        step = -kChordStep;
        if (s < -kFullTurn)
            s = -kFullTurn;
    }
    // NaN sweeps draw no chords.
    const int n = s == s ? std::abs(static_cast<int>(s / step)) : 0;

    if (connect)
        DrawTo(cx + r * std::cos(a), cy + r * std::sin(a));
    if (m_bPolygonMode) {
        // Only whole steps are recorded here. The end point comes from the closing DrawTo or,
        // without connect, from the caller.
        double ang = a;
        for (int k = 1; k <= n; ++k) {
            ang += step;
            DrawTo(cx + r * std::cos(ang), cy + r * std::sin(ang));
        }
    } else {
        // Arc takes a single radius, so unequal scales, which make an ellipse, need chords.
        bool polyline = m_bScaling && m_dSx != m_dSy;
        if (!polyline && m_bWindowActive) {
            // Arc is used under a window only if every sample, the exact end included, lies
            // strictly inside. A sweep shorter than one step goes straight to chords.
            polyline = n == 0;
            double ang = a;
            for (int k = 0; k <= n && !polyline; ++k) {
                const double t = k < n ? ang : a + s;
                const POINT p = ToPlotter(cx + r * std::cos(t), cy + r * std::sin(t));
                if (!(p.x > m_nWinX1 && p.x < m_nWinX2 && p.y > m_nWinY1 && p.y < m_nWinY2))
                    polyline = true;
                ang += step;
            }
        }
        if (!polyline) {
            const POINT c = ToPlotter(cx, cy);
            const int radius = TruncCoord(m_bScaling ? r * m_dSx : r);
            polyline = Arc(c.x, c.y, radius, a, s) == 0;
        }
        if (polyline) {
            // Room for the pen position, up to 90 whole steps and the exact end. At 90 chords to a
            // turn, a 90 degree sweep has 22 whole steps, and the last point covers the remaining
            // 2 degrees.
            std::array<POINT, kCircleChords + 2> pts;
            int count = 0;
            pts[count++] = ToPlotter(m_dPenX, m_dPenY);
            double ang = a;
            for (int k = 1; k <= n; ++k) {
                ang += step;
                pts[count++] = ToPlotter(cx + r * std::cos(ang), cy + r * std::sin(ang));
            }
            pts[count++] = ToPlotter(cx + r * std::cos(a + s), cy + r * std::sin(a + s));
            EmitPolyline(count, pts.data());
        }
        m_dPenX = cx + r * std::cos(a + s);
        m_dPenY = cy + r * std::sin(a + s);
    }
    if (connect)
        DrawTo(cx + r * std::cos(e), cy + r * std::sin(e));
}

void HPGLRead::ArcAroundCentre(double cx, double cy, double sweepDegrees)
{
    const double dx = cx - m_dPenX;
    const double dy = cy - m_dPenY;
    if (dx == 0 && dy == 0)
        return;
    const double r = std::hypot(dx, dy);
    // Pen (10, 0), centre (0, 0) and a sweep of 90 give r = 10, a0 = 0 and an end at (0, 10).
    const double a0 = std::atan2(m_dPenY - cy, m_dPenX - cx);
    DrawArc(cx, cy, r, a0, sweepDegrees * kDegToRad, true);
}

void HPGLRead::ArcThroughPoint(double x1, double y1, double x2, double y2)
{
    const double x0 = m_dPenX, y0 = m_dPenY;
    // The centre is equally far from all three points, which gives two linear equations, solved by
    // Cramer's rule. For (1, 0), (0, 1), (-1, 0), A and B are 0 and det is 2, so the centre is (0,
    // 0).
    const double k0 = x0 * x0 + y0 * y0;
    const double A = (k0 - x1 * x1 - y1 * y1) / 2;
    const double B = (k0 - x2 * x2 - y2 * y2) / 2;
    const double det = (x0 - x1) * (y0 - y2) - (x0 - x2) * (y0 - y1);
    const double nx = A * (y0 - y2) - B * (y0 - y1);
    const double ny = (x0 - x1) * B - (x0 - x2) * A;
    // Negated so that det = 0 and NaN also take the straight path, before anything is divided by
    // det.
    if (!((std::fabs(nx) + std::fabs(ny)) / kCollinear < std::fabs(det))) {
        DrawTo(x1, y1);
    } else {
        const double cx = nx / det, cy = ny / det;
        const double r = std::hypot(x1 - cx, y1 - cy);
        double start = std::atan2(y0 - cy, x0 - cx);
        double end = std::atan2(y2 - cy, x2 - cx);
        // The sign of det gives the turning direction through the middle point. In the example
        // above the sweep is +pi; with (0, -1) in the middle det is -2, start becomes 2 pi and the
        // sweep is -pi.
        if (det < 0) {
            while (end > start)
                start += kFullTurn;
        } else {
            while (start > end)
                end += kFullTurn;
        }
        DrawArc(cx, cy, r, start, end - start, false);
    }
    // Ends exactly on the given point, and supplies the polygon end record that DrawArc leaves out
    // without connect.
    DrawTo(x2, y2);
}

void HPGLRead::CmdAA()
{
    if (ReadParams(3) < 3 || P[2] == 0)
        return;
    ArcAroundCentre(P[0], P[1], P[2]);
}

void HPGLRead::CmdAR()
{
    if (ReadParams(3) < 3)
        return;
    ArcAroundCentre(m_dPenX + P[0], m_dPenY + P[1], P[2]);
}

void HPGLRead::CmdAT()
{
    if (ReadParams(4) < 4)
        return;
    ArcThroughPoint(P[0], P[1], P[2], P[3]);
}

void HPGLRead::CmdRT()
{
    if (ReadParams(4) < 4)
        return;
    // Both points are offsets from the pen as it stood before the command, not from each other.
    ArcThroughPoint(m_dPenX + P[0], m_dPenY + P[1], m_dPenX + P[2], m_dPenY + P[3]);
}

void HPGLRead::CmdCI()
{
    if (ReadParams(1) < 1)
        return;
    const double r = P[0];
    const double px = m_dPenX, py = m_dPenY;
    if (m_bPolygonMode) {
        // The circle becomes a subpolygon of its own.
        CloseSubpolygon();
        ++m_nSubpolygon;
        OpenSubpolygon();
        MoveTo(px + r, py);
        double a = 0;
        for (int i = 0; i < kCircleChords; ++i) {
            DrawTo(px + r * std::cos(a), py + r * std::sin(a));
            a += kChordStep;
        }
        // Adding the step 90 times gathers rounding error, so the outline is closed with angle 0
        // itself.
        DrawTo(px + r * std::cos(0.0), py + r * std::sin(0.0));
        m_dPenX = px;
        m_dPenY = py;
        CloseSubpolygon();
        ++m_nSubpolygon;
        OpenSubpolygon();
    } else if (m_bScaling && m_dSx != m_dSy) {
        std::array<POINT, kCircleChords + 1> pts;
        double a = 0;
        for (int i = 0; i < kCircleChords; ++i) {
            pts[i] = ToPlotter(px + r * std::cos(a), py + r * std::sin(a));
            a += kChordStep;
        }
        pts[kCircleChords] = ToPlotter(px + r, py);
        EmitPolyline(kCircleChords + 1, pts.data());
    } else if (m_bScaling) {
        const POINT c = ToPlotter(px, py);
        Circle(c.x, c.y, TruncCoord(r * m_dSx));
    } else {
        Circle(TruncCoord(px), TruncCoord(py), TruncCoord(r));
    }
    m_dPenX = px;
    m_dPenY = py;
}

// ---- Bezier curves --------------------------------------------------------------------------

void HPGLRead::DrawBezier(bool relative)
{
    // Each curve is drawn as soon as its three pairs have arrived, so that one BZ carrying a
    // whole drawing's curves needs no memory that grows with the file.
    const BezierWeights& wt = Weights();
    std::array<POINT, 100> batch;
    int count = 0;
    const auto sample = [&](double x, double y) {
        if (m_bPolygonMode) {
            DrawTo(x, y);
            return;
        }
        // A full batch is drawn and its last point, index 98, starts the next one, so the curve
        // has no gap.
        if (count == 99) {
            EmitPolyline(count, batch.data());
            batch[0] = batch[98];
            count = 1;
        }
        batch[count++] = ToPlotter(x, y);
    };
    double p[8] = {m_dPenX, m_dPenY};
    int have = 1; // points of the curve in progress, its start included
    bool anyCurve = false;
    double lastX = m_dPenX, lastY = m_dPenY;
    while (ReadParams(2) == 2) {
        double x = P[0], y = P[1];
        if (relative) {
            x += m_dPenX;
            y += m_dPenY;
        }
        // Kept for an incomplete curve too: the pen ends on the last pair read, although that
        // curve is not drawn.
        lastX = x;
        lastY = y;
        p[2 * have] = x;
        p[2 * have + 1] = y;
        if (++have < 4)
            continue;
        // Samples t = 0 to 46/48; the curve's end point is the next curve's first sample, and
        // the last curve's is added after the loop.
        sample(p[0], p[1]);
        for (int k = 1; k < kBezierSteps - 1; ++k) {
            const double* w = wt.w[k];
            sample(w[0] * p[0] + w[1] * p[2] + w[2] * p[4] + w[3] * p[6],
                   w[0] * p[1] + w[1] * p[3] + w[2] * p[5] + w[3] * p[7]);
        }
        anyCurve = true;
        // Every completed curve moves the pen, so relative control points refer to its start.
        m_dPenX = p[0] = x;
        m_dPenY = p[1] = y;
        have = 1;
    }
    if (anyCurve) {
        sample(p[0], p[1]);
        if (!m_bPolygonMode && count > 0)
            EmitPolyline(count, batch.data());
    }
    m_dPenX = lastX;
    m_dPenY = lastY;
}

void HPGLRead::CmdBZ()
{
    DrawBezier(false);
}
void HPGLRead::CmdBR()
{
    DrawBezier(true);
}

// ---- ticks ----------------------------------------------------------------------------------

void HPGLRead::CmdTL()
{
    const int n = ReadParams(2);
    if (n == 0) {
        // Lengths are kept as fractions: TL 2,1 stores 0.02 and 0.01. A single value leaves the
        // negative side at zero.
        m_dTickPos = m_dTickNeg = 0.005;
    } else if (n == 1) {
        m_dTickPos = P[0] / 100;
        m_dTickNeg = 0;
    } else {
        m_dTickPos = P[0] / 100;
        m_dTickNeg = P[1] / 100;
    }
}

void HPGLRead::DrawTick(bool vertical)
{
    double X = m_dPenX, Y = m_dPenY;
    // Worked out in doubles here, so truncation happens once, after the tick length is added.
    if (m_bScaling) {
        X = m_dP1x + (m_dPenX - m_dXmin) * m_dSx;
        Y = m_dP1y + (m_dPenY - m_dYmin) * m_dSy;
    }
    if (vertical) {
        // Ticks are a share of the P1 to P2 distance: with h = 1000, TL 2,1 reaches 20 units to
        // the positive side and 10 to the negative. The pen does not move.
        const double h = m_dP2y - m_dP1y;
        EmitLine(TruncCoord(X), TruncCoord(Y - h * m_dTickNeg), TruncCoord(X),
                 TruncCoord(Y + h * m_dTickPos));
    } else {
        const double w = m_dP2x - m_dP1x;
        EmitLine(TruncCoord(X - w * m_dTickNeg), TruncCoord(Y), TruncCoord(X + w * m_dTickPos),
                 TruncCoord(Y));
    }
}

void HPGLRead::CmdXT()
{
    DrawTick(true);
}
void HPGLRead::CmdYT()
{
    DrawTick(false);
}
