/*
 * Answers distance, crossing, area and containment questions with plain arithmetic on the
 * arguments alone. The distance routines reduce to PointDistance wherever a single nearest point
 * is known, and the perimeter is the open polyline's length plus its closing edge. Int points are
 * widened before they are multiplied, so large coordinates do not overflow. Results going back
 * into ints pass through TruncToInt or a clamp first.
 */
#include "util/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qx::util {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

int TruncToInt(double v)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it
    // as for any value outside the int range.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double PointDistance(double x1, double y1, double x2, double y2)
{
    return std::hypot(x2 - x1, y2 - y1);
}

double DistancePointToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double g = dx * dx + dy * dy;
    // A and B coincide, and the division by the length at the end would be 0 / 0.
    if (g == 0.0)
        return PointDistance(px, py, ax, ay);
    // The projection of P onto AB, still multiplied by the squared length g, so comparing it with
    // 0 and g places it without a division. For A (0,0), B (10,0), P (3,4): g = 100 and m = 30,
    // between the ends, and the cross product -40 over the length 10 gives distance 4.
    const double m = (px - ax) * dx + (py - ay) * dy;
    if (m < 0.0)
        return PointDistance(px, py, ax, ay);
    if (m > g)
        return PointDistance(px, py, bx, by);
    return std::fabs((px - ax) * dy - (py - ay) * dx) / std::sqrt(g);
}

double DistancePointToCircle(double px, double py, double cx, double cy, double radius)
{
    // The outline point in P's direction lies |radius - |P - C|| away; at the centre every
    // direction is equally near.
    return std::fabs(PointDistance(px, py, cx, cy) - radius);
}

double DistancePointToArc(double px, double py, double cx, double cy, double radius, double start,
                          double sweep)
{
    // atan2 gives angles from -π to π; lifting the negative ones by a full turn puts them on the
    // same scale as the lifted start.
    double a = std::atan2(py - cy, px - cx);
    if (a < 0.0)
        a += 2.0 * kPi;
    if (start < 0.0)
        start += 2.0 * kPi;
    // A negative sweep puts the end below the start, and the clamp below needs them in rising
    // order: start 2 with sweep -1 becomes the range 1 to 2.
    double end = start + sweep;
    if (start > end)
        std::swap(start, end);
    double at = a;
    if (a < start)
        at = start;
    else if (a > end)
        at = end;
    // Inside the range this is the outline point in P's own direction; outside it, the arc's end
    // on that side of the range.
    return PointDistance(px, py, cx + radius * std::cos(at), cy + radius * std::sin(at));
}

BOOL IntersectSegmentWithLine(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                              double y4, double& outX, double& outY)
{
    // Parameter of the crossing along the segment, 0 at its first point and 1 at its second.
    // Segment (0,0)-(10,0) and line (5,-5)-(5,5) give num = 50, den = 100, t = 0.5 and the point
    // (5,0).
    const double num = (x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3);
    const double den = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    const double t = den == 0.0 ? num : num / den;
    // Written as a negated range test so that a NaN parameter is refused as well.
    if (!(t >= 0.0 && t <= 1.0))
        return FALSE;
    outX = x1 + t * (x2 - x1);
    outY = y1 + t * (y2 - y1);
    return TRUE;
}

void SnapTo45Degrees(int anchorX, int anchorY, int& x, int& y)
{
    // Offsets in 64 bits: the difference of two ints may not fit in one.
    const long long ox = static_cast<long long>(x) - anchorX;
    const long long oy = static_cast<long long>(y) - anchorY;
    const long long dx = std::llabs(ox);
    const long long dy = std::llabs(oy);
    // An offset below half of the other one snaps to the axis, anything closer to equal to the
    // diagonal. From anchor (0,0), the point (3,10) becomes (0,10), while (7,10) passes both tests
    // and becomes (10,10).
    if (dx < dy / 2) {
        x = anchorX;
        return;
    }
    if (dy < dx / 2) {
        y = anchorY;
        return;
    }
    // The diagonal takes the longer offset for both axes and keeps each one's sign; the sum with
    // the anchor can leave the int range, hence the clamp.
    const long long m = std::max(dx, dy);
    const auto clampInt = [](long long v) {
        return static_cast<int>(
            std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    x = clampInt(anchorX + (ox < 0 ? -m : m));
    y = clampInt(anchorY + (oy < 0 ? -m : m));
}

double PolygonAreaInt(std::span<const POINT> points)
{
    const std::size_t n = points.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const POINT& a = points[i];
        // The modulo joins the last point to the first. With no points the loop body never runs,
        // so there is no modulo by zero.
        const POINT& b = points[(i + 1) % n];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(sum) / 2.0;
}

double PolylineLengthInt(std::span<const POINT> points)
{
    double sum = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        sum += PointDistance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return sum;
}

double PolygonPerimeterInt(std::span<const POINT> points)
{
    // front() and back() must not be called on an empty span.
    if (points.empty())
        return 0.0;
    const POINT& first = points.front();
    const POINT& last = points.back();
    return PolylineLengthInt(points) + PointDistance(last.x, last.y, first.x, first.y);
}

int PointInPolygonInt(std::span<const POINT> points, int x, int y)
{
    const std::size_t n = points.size();
    int inside = 0;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const POINT& pi = points[i];
        const POINT& pj = points[j];
        // Differences in 64 bits (ints from a file may span the whole range); products in doubles.
        const double ex = static_cast<double>(static_cast<long long>(pj.x) - pi.x);
        const double ey = static_cast<double>(static_cast<long long>(pj.y) - pi.y);
        const double lhs = ex * (static_cast<double>(y) - pi.y);
        const double rhs = ey * (static_cast<double>(x) - pi.x);
        // Each edge that crosses the point's row to its right flips the result. The two products
        // are the crossing test multiplied out, so there is no division, and the comparison turns
        // round with the edge's direction. Counting only the lower end of an edge keeps a shared
        // corner from flipping twice. In the square (0,0) to (10,10), a point on the left side
        // counts as inside and one on the right side as outside.
        if ((y >= pi.y && y < pj.y && lhs > rhs) || (y >= pj.y && y < pi.y && lhs < rhs))
            inside ^= 1;
    }
    return inside;
}

double NormalizeAngle(double angle)
{
    // Adds enough whole turns in one step: -90 gives trunc(-1.25) = -1, one turn, hence 270.
    if (angle < 0.0)
        angle += std::fabs(std::trunc(angle / 360.0 - 1.0)) * 360.0;
    else if (angle >= 360.0)
        angle -= std::trunc(angle / 360.0) * 360.0;
    // Catches what the steps above leave at exactly 360, as -360 does, and also NaN and
    // infinities.
    if (!(angle >= 0.0 && angle < 360.0))
        return 0.0;
    return angle;
}

BOOL GetRotatedExtent(double angle, double& width, double& height)
{
    // Turning the other way round mirrors the corners but leaves the size of the box unchanged.
    // The corners lie symmetrically about the centre, so twice the largest offset on each axis is
    // the full extent.
    const double theta = (360.0 - angle) * kPi / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    double maxX = 0.0;
    double maxY = 0.0;
    for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
            const double x = sx * hw;
            const double y = sy * hh;
            maxX = std::max(maxX, std::fabs(x * c - y * s));
            maxY = std::max(maxY, std::fabs(x * s + y * c));
        }
    }
    width = 2.0 * maxX;
    height = 2.0 * maxY;
    return TRUE;
}

BOOL GetRotatedExtentInt(double angle, int& width, int& height)
{
    double w = width;
    double h = height;
    GetRotatedExtent(angle, w, h);
    width = TruncToInt(w);
    height = TruncToInt(h);
    return TRUE;
}

int ScalePointsToDpi(int value, int dpi)
{
    // The division comes first and is an integer one: 300 dpi gives the factor 4, so 12 becomes
    // 48, and below 72 dpi the factor and the result are 0.
    const long long r = static_cast<long long>(value) * (dpi / 72);
    return static_cast<int>(
        std::clamp<long long>(r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace qx::util
