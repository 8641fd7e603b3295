// Snapping a point of a page onto the drawing: circle and arc centres, end points and vertices,
// segment midpoints.
#include "model/Zuvezed.h"
#include "model/ZuvezedQueryHelpers.h"

#include "util/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

using namespace qx::model;
using qx::util::PointDistance;

// The midpoint is reached by walking half the segment's length along its direction: from (0, 0) to
// (6, 8) the length is 10, and 5 along that angle gives (3, 4). The trigonometry can leave a tiny
// rounding error, so the result is not fit for exact comparison.
void qx::model::SegmentMidpoint(double x1, double y1, double x2, double y2, double& mx, double& my)
{
    const double dx = x2 - x1, dy = y2 - y1;
    // Ends that differ by less than 1e-6 on both axes give no useful direction; angle 0 then
    // leaves the result practically at the start.
    const double angle = std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6 ? 0.0 : std::atan2(dy, dx);
    const double half = std::sqrt(dx * dx + dy * dy) / 2.0;
    mx = x1 + half * std::cos(angle);
    my = y1 + half * std::sin(angle);
}

namespace {

// Separate bits, so that one mask can ask for several kinds; a found point carries exactly one of
// them.
enum SnapKind { SNAP_CENTRE = 1, SNAP_END = 2, SNAP_MIDDLE = 4 };

struct SnapPoint {
    double x, y;
    int kind;
};

// Holds the query point and the wanted kinds for one search, while each record brings its own
// tolerance to Check.
class Snapper {
public:
    Snapper(int mask, double x, double y) : m_mask(mask), m_x(x), m_y(y) {}

    // The record's target nearest in check order, if one lies within t.
    std::optional<SnapPoint> Check(const std::int32_t* r, int op, bool inText, double t) const
    {
        // Every target of a line or rectangle lies in its corners' box, every one of a circle or
        // arc within its radius of the centre: a point farther off is skipped without measuring.
        switch (op) {
        case REC_LINE:
        case REC_RECTANGLE:
        case REC_FILLEDRECTANGLE:
            if (OutsideBox(std::min(r[2], r[4]), std::min(r[3], r[5]), std::max(r[2], r[4]),
                           std::max(r[3], r[5]), t))
                return std::nullopt;
            break;
        case REC_CIRCLE:
        case REC_ARC: {
            // Widening to double before fabs gives even the lowest 32-bit value a magnitude, and a
            // negative radius still yields a proper box.
            const double reach = std::fabs(static_cast<double>(r[4]));
            if (OutsideBox(r[2] - reach, r[3] - reach, r[2] + reach, r[3] + reach, t))
                return std::nullopt;
            break;
        }
        default:
            break;
        }
        switch (op) {
        case REC_LINE:
            // End points go first: on a line so short that an end and the middle both lie within
            // t, the end is reported if the mask allows it.
            if (auto p = Vertices(std::array{POINT{r[2], r[3]}, POINT{r[4], r[5]}}, t))
                return p;
            return Midpoints(std::array{POINT{r[2], r[3]}, POINT{r[4], r[5]}}, t);
        case REC_RECTANGLE:
        case REC_FILLEDRECTANGLE:
            // Rectangles offer their four corners only; the middles of their sides are no targets.
            return Vertices(
                std::array{POINT{r[2], r[3]}, POINT{r[4], r[3]}, POINT{r[2], r[5]}, POINT{r[4], r[5]}}, t);
        case REC_CIRCLE:
            return (m_mask & SNAP_CENTRE) && OnCircle(r[2], r[3], r[4], t)
                       ? std::optional<SnapPoint>(
                             SnapPoint{static_cast<double>(r[2]), static_cast<double>(r[3]), SNAP_CENTRE})
                       : std::nullopt;
        case REC_POLYLINE:
        case REC_POLYGON:
        case REC_POLYPOLYGON: {
            // A label's strokes are not drawing geometry; poly-polygons are taken all the same.
            if (inText && op != REC_POLYPOLYGON)
                return std::nullopt;
            // The bounding box starts one word later in a poly-polygon record than in the other
            // two.
            const std::int32_t* box = r + (op == REC_POLYPOLYGON ? 4 : 3);
            if (OutsideBox(box[0], box[1], box[2], box[3], t))
                return std::nullopt;
            const std::span<const POINT> pts = RecordPoints(r);
            if (auto p = Vertices(pts, t))
                return p;
            return Midpoints(pts, t);
        }
        case REC_ARC:
            return Arc(r, t);
        default:
            return std::nullopt;
        }
    }

private:
    bool OutsideBox(double x0, double y0, double x1, double y1, double t) const
    {
        // A point exactly t away still passes: with a box from 10 to 20 and t = 3, x = 7 is kept
        // and x = 6 is not. The exact decision is left to the distance tests.
        return m_x < x0 - t || m_x > x1 + t || m_y < y0 - t || m_y > y1 + t;
    }

    // Strictly less, so with t = 0 not even a point right on the target is taken.
    bool Near(double px, double py, double t) const { return PointDistance(m_x, m_y, px, py) < t; }

    bool OnCircle(double cx, double cy, double radius, double t) const
    {
        const double d = PointDistance(m_x, m_y, cx, cy);
        // Both the centre and the circumference count: for radius 100 and t = 5, distances 3 and
        // 97 are hits and 50 is not.
        return d < t || (d > radius - t && d < radius + t);
    }

    std::optional<SnapPoint> Vertices(std::span<const POINT> pts, double t) const
    {
        // The first point in record order within t is taken, even if a later one is nearer.
        if (m_mask & SNAP_END)
            for (const POINT& p : pts)
                if (Near(p.x, p.y, t))
                    return SnapPoint{static_cast<double>(p.x), static_cast<double>(p.y), SNAP_END};
        return std::nullopt;
    }

    std::optional<SnapPoint> Midpoints(std::span<const POINT> pts, double t) const
    {
        // Each pair of neighbouring points is one segment, so fewer than two points yield nothing.
        if (m_mask & SNAP_MIDDLE)
            for (std::size_t i = 1; i < pts.size(); ++i) {
                double mx, my;
                SegmentMidpoint(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, mx, my);
                if (Near(mx, my, t))
                    return SnapPoint{mx, my, SNAP_MIDDLE};
            }
        return std::nullopt;
    }

    std::optional<SnapPoint> Arc(const std::int32_t* r, double t) const
    {
        const double cx = r[2], cy = r[3], radius = r[4];
        const double start = ReadRecordDouble(r + 5), sweep = ReadRecordDouble(r + 7);
        // A negative sweep runs backwards from start, so the range is rewritten to run upwards:
        // start 1.0 with sweep -0.5 becomes 0.5 to 1.0.
        const double lower = sweep < 0 ? start + sweep : start;
        std::optional<SnapPoint> found;
        if (m_mask & SNAP_END)
            for (const double a : {lower, lower + std::fabs(sweep)}) {
                // The offset from the centre is cut toward zero to whole units: radius 10 at angle
                // 0.5 gives (8, 4), not (8.78, 4.79).
                const double px = cx + std::trunc(radius * std::cos(a));
                const double py = cy + std::trunc(radius * std::sin(a));
                if (Near(px, py, t)) {
                    // Kept rather than returned, because the centre test below may still replace
                    // it.
                    found = SnapPoint{px, py, SNAP_END};
                    break;
                }
            }
        // The centre wins over an end point when the point lies on the arc itself.
        if ((m_mask & SNAP_CENTRE) && OnArcOrCentre(cx, cy, radius, lower, std::fabs(sweep), t))
            found = SnapPoint{cx, cy, SNAP_CENTRE};
        return found;
    }

    bool OnArcOrCentre(double cx, double cy, double radius, double lower, double span, double t) const
    {
        const double d = PointDistance(m_x, m_y, cx, cy);
        if (d < t)
            return true;
        if (!(d > radius - t && d < radius + t))
            return false;
        constexpr double kTurn = 2.0 * std::numbers::pi;
        if (span >= kTurn)
            return true;
        // Turn the range so that it starts at 0: it then ends at its span.
        const double upper = span;
        // The angle is measured from the lower end, which also handles arcs that cross angle 0.
        // With lower = 3π/2 and span π, a point at angle 0 gives π/2 and is on the arc; one at
        // angle π gives 3π/2 and is not.
        double a = std::fmod(std::atan2(m_y - cy, m_x - cx) + kTurn - lower, kTurn);
        // fmod keeps the sign of its dividend, so a large lower can leave a negative remainder.
        if (a < 0)
            a += kTurn;
        return a >= 0 && a <= upper;
    }

    int m_mask;
    double m_x, m_y;
};

} // namespace

// The first record in walking order that offers a target wins, not the nearest target of the page.
// On E_FAIL the three outputs are left unwritten.
HRESULT CZuvezed::Snap(int mask, int x, int y, int page, int tolerance, int& outX, int& outY,
                       int& outKind) const
{
    if ((mask & (SNAP_CENTRE | SNAP_END | SNAP_MIDDLE)) == 0)
        return E_FAIL;
    const Snapper snapper(mask, x, y);
    bool inText = false;
    RecordWalker w = WalkPage(page);
    while (w.Next()) {
        const int op = w.Opcode();
        // Handled before the opcode limit and the tolerance: the flag must follow these records,
        // and in a text record r[1] is a word count, not an attribute.
        if (op == REC_TEXTBEGIN || op == REC_TEXTEND) {
            inText = op == REC_TEXTBEGIN;
            continue;
        }
        if (op >= kFirstNonPrimitive)
            continue;
        const std::int32_t* r = w.Record();
        // Half the width is added so that the painted edge of a thick line counts as the line:
        // tolerance 3 and width 4 give t = 5.
        const double t = static_cast<double>(tolerance) + AttrWidth(r[1]) / 2;
        if (const auto p = snapper.Check(r, op, inText, t)) {
            outX = ClampToInt(p->x);
            outY = ClampToInt(p->y);
            outKind = p->kind;
            return S_OK;
        }
    }
    return E_FAIL;
}
