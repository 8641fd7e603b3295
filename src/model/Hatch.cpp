#include "model/Hatch.h"

#include "model/RecordFormat.h"
#include "platform/DeviceContext.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <numbers>
#include <vector>

namespace qx::model {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTiny = 1e-6;

using Emit = std::function<void(const POINT&, const POINT&)>;

struct Polygons {
    const double* points;
    const int* counts;
    int polygonCount;
    int totalPoints;
};

// Cuts one hatch line against every edge and draws the pieces between pairs of crossings.
void CutLine(const Polygons& poly, double x1, double y1, double x2, double y2, bool vertical,
             std::vector<POINT>& crossings, const Emit& emit)
{
    crossings.clear();
    const double* p = poly.points;
    for (int k = 0; k < poly.polygonCount; ++k) {
        const int n = poly.counts[k];
        for (int i = 0; i + 1 < n; ++i) {
            double x = 0, y = 0;
            if (IntersectSegments(p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3], x1, y1, x2, y2, x, y))
                crossings.push_back({ClampToInt(x), ClampToInt(y)});
        }
        p += 2 * std::max(n, 0);
    }
    if (crossings.empty())
        return;
    const int count = static_cast<int>(crossings.size());
    if (vertical)
        SortIntPointsByY(crossings.data(), count);
    else
        SortIntPointsByX(crossings.data(), count);
    // An odd crossing left at the end (a vertex grazing the line) is dropped.
    const int m = (count / 2) * 2 - 1;
    for (int i = 0; i < m; i += 2)
        emit(crossings[static_cast<std::size_t>(i)], crossings[static_cast<std::size_t>(i) + 1]);
}

// Line placement of the single-polygon functions. The lines are anchored to the device origin
// rather than to the polygon, so that the hatches of neighbouring areas line up.
HRESULT HatchSingle(const double* points, int count, double angle1, double spacing1, double angle2,
                    double spacing2, const Emit& emit)
{
    if (!points || count <= 0)
        return E_INVALIDARG;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (int i = 0; i < count; ++i) {
        const int x = ClampToInt(points[2 * i]);
        const int y = ClampToInt(points[2 * i + 1]);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const double height = static_cast<double>(maxY) - minY;
    if (height <= 1)
        return S_OK;
    const Polygons poly{points, &count, 1, count};
    std::vector<POINT> crossings;
    try {
        crossings.reserve(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const double angles[2] = {angle1, angle2};
    const double spacings[2] = {spacing1, spacing2};
    for (int d = 0; d < 2; ++d) {
        const double a = angles[d];
        double s = spacings[d];
        if (d == 0 ? s == 0 : std::fabs(s) <= kTiny)
            continue;
        // Half turns give horizontal lines too; the oblique placement below would divide by
        // their vanishing sine and draw almost nothing.
        if (std::fabs(a) < kTiny || std::fabs(std::sin(a)) < kTiny) {
            // A negative spacing places no line inside the area.
            if (s < 0)
                continue;
            // Lines closer than one device row only redraw the same rows; one per row is enough
            // and keeps a near-zero spacing from running forever.
            s = std::max(s, 1.0);
            const long long lines = static_cast<long long>(height / s) + 1;
            double y = minY + s;
            const double left = static_cast<double>(minX) - ClampToInt(s);
            const double right = static_cast<double>(maxX) + ClampToInt(s);
            for (long long k = 0; k < lines; ++k, y += s) {
                const double row = ClampToInt(y);
                CutLine(poly, left, row, right, row, false, crossings, emit);
            }
            continue;
        }
        if (s < 1)
            return S_OK;
        const bool vertical = IsVerticalAngle(a);
        const double w = height + 2 * s;
        const double bottom = static_cast<double>(minY) - ClampToInt(s);
        const double top = static_cast<double>(maxY) + ClampToInt(s);
        long long step = ClampToInt(std::fabs(s / std::sin(a)));
        long long lower = 0, upper = 0;
        long long right = maxX;
        if (vertical) {
            step = ClampToInt(s);
        } else if (a < kPi / 2) {
            lower = -static_cast<long long>(ClampToInt(std::fabs(w / std::tan(a))));
        } else {
            const long long lean = ClampToInt(std::fabs(w / std::tan(a)));
            upper = -lean;
            right += lean;
        }
        step = std::max<long long>(step, 1);
        const long long lines = (right - lower) / step + 2;
        // Lines that end left of the polygon meet nothing; start at the first that can meet it,
        // also when the polygon lies left of the device origin.
        const long long first = static_cast<long long>(
            std::floor(static_cast<double>(minX - std::max(lower, upper)) / static_cast<double>(step)));
        if (lines <= first)
            return S_OK;
        for (long long k = first; k < lines; ++k)
            CutLine(poly, static_cast<double>(lower + k * step), bottom,
                    static_cast<double>(upper + k * step), top, vertical, crossings, emit);
    }
    return S_OK;
}

// The crossings of one line: as many as the outlines have edges, so sorted in n log n. Crossings
// of equal keys lie within a unit of each other along the line; their order does not matter.
template <class T, class Key> void SortBy(T* items, int count, Key key)
{
    if (items && count > 1)
        std::sort(items, items + count, [&](const T& a, const T& b) { return key(a) < key(b); });
}

struct DoublePair {
    double x;
    double y;
};

Emit DcEmitter(CDeviceContext& dc)
{
    return [&dc](const POINT& a, const POINT& b) {
        const POINT piece[2] = {a, b};
        dc.Polyline(piece, 2);
    };
}

// Folds an angle into (-pi/2, pi/2]: a family of parallel lines is the same after half a turn,
// and the poly-polygon placement covers the area only inside that range.
double FoldHalfTurn(double a)
{
    if (!std::isfinite(a))
        return 0;
    while (a > kPi / 2 + kTiny)
        a -= kPi;
    while (a <= -kPi / 2 - kTiny)
        a += kPi;
    return a;
}

} // namespace

bool IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double& x, double& y)
{
    const double num = (x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3);
    const double den = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    // An edge parallel to the line meets it only when it lies on it, and then at its first end.
    // (A parallel edge off the line never crosses it, however near it runs or however small the
    // units of its coordinates.)
    if (den == 0 && num != 0)
        return false;
    const double t = den != 0 ? num / den : 0.0;
    if (!(t >= 0 && t <= 1))
        return false;
    x = x1 + t * (x2 - x1);
    y = y1 + t * (y2 - y1);
    return true;
}

void SortPointsByY(double* points, int count)
{
    SortBy(reinterpret_cast<DoublePair*>(points), count, [](const DoublePair& p) { return p.y; });
}

void SortIntPointsByX(POINT* points, int count)
{
    SortBy(points, count, [](const POINT& p) { return p.x; });
}

void SortIntPointsByY(POINT* points, int count)
{
    SortBy(points, count, [](const POINT& p) { return p.y; });
}

bool IsVerticalAngle(double angle)
{
    const double q = (angle - kPi / 2) / kPi;
    const double f = std::fabs(q - std::trunc(q));
    return f < kTiny || std::fabs(1 - f) < kTiny;
}

double CrossingHatchAngle(double angle)
{
    // The direction the placement draws, from 0 up to a half turn.
    double drawn = 0;
    if (!std::isfinite(angle) || std::fabs(angle) < kTiny || std::fabs(std::sin(angle)) < kTiny)
        drawn = 0;
    else if (IsVerticalAngle(angle))
        drawn = kPi / 2;
    else {
        const double slope = std::atan(std::fabs(std::tan(angle)));
        drawn = angle < kPi / 2 ? slope : kPi - slope;
    }
    return drawn < kPi / 2 ? drawn + kPi / 2 : drawn - kPi / 2;
}

HRESULT HatchFillPolygon(CDeviceContext& dc, const double* points, int count, double angle1, double spacing1,
                         double angle2, double spacing2)
{
    return HatchSingle(points, count, angle1, spacing1, angle2, spacing2, DcEmitter(dc));
}

HRESULT HatchFillPolygonInt(CDeviceContext& dc, const POINT* points, int count, double angle1,
                            double spacing1, double angle2, double spacing2)
{
    if (!points || count <= 0)
        return E_INVALIDARG;
    std::vector<double> copy;
    try {
        copy.resize(static_cast<std::size_t>(count) * 2);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (int i = 0; i < count; ++i) {
        copy[2 * static_cast<std::size_t>(i)] = points[i].x;
        copy[2 * static_cast<std::size_t>(i) + 1] = points[i].y;
    }
    return HatchFillPolygon(dc, copy.data(), count, angle1, spacing1, angle2, spacing2);
}

HRESULT HatchFillPolygonGdiPlus(QPainter& painter, const QPen& pen, const double* points, int count,
                                double angle1, double spacing1, double angle2, double spacing2)
{
    painter.save();
    painter.setPen(pen);
    const HRESULT hr =
        HatchSingle(points, count, angle1, spacing1, angle2, spacing2,
                    [&painter](const POINT& a, const POINT& b) { painter.drawLine(a.x, a.y, b.x, b.y); });
    painter.restore();
    return hr;
}

HRESULT HatchFillPolyPolygon(CDeviceContext& dc, const double* points, const int* counts, int polygonCount,
                             double angle1, double spacing1, double angle2, double spacing2)
{
    if (!points || !counts)
        return E_INVALIDARG;
    double minX = 20000000, minY = 20000000, maxX = -20000000, maxY = -20000000;
    int total = 0;
    for (int k = 0; k < polygonCount; ++k) {
        const int n = std::max(counts[k], 0);
        for (int i = 0; i < n; ++i) {
            const double x = points[2 * (total + i)];
            const double y = points[2 * (total + i) + 1];
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        total += n;
    }
    if (total == 0)
        return S_OK;
    const double height = maxY - minY;
    const Polygons poly{points, counts, polygonCount, total};
    std::vector<POINT> crossings;
    try {
        crossings.reserve(static_cast<std::size_t>(total));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const Emit emit = DcEmitter(dc);
    const double angles[2] = {angle1, angle2};
    const double spacings[2] = {spacing1, spacing2};
    for (int d = 0; d < 2; ++d) {
        double s = spacings[d];
        if (d == 0 ? s == 0 : std::fabs(s) <= kTiny)
            continue;
        // Spacings below one device unit only redraw the same pixels; they are drawn at one unit
        // so that the line count stays bounded.
        if (s > 0 && s < 1)
            s = 1;
        const double a = FoldHalfTurn(angles[d]);
        const double x0 = a > kPi / 2 ? minX - std::tan(std::fabs(a) - kPi / 2) * height
                                      : minX - std::tan(kPi / 2 - std::fabs(a)) * height;
        if (std::fabs(a) < kTiny) {
            const long long lines = ClampToInt(height / s);
            const int step = ClampToInt(s);
            long long y = ClampToInt(minY + s);
            const double left = ClampToInt(minX - s);
            const double right = ClampToInt(maxX + s);
            for (long long k = 0; k < lines; ++k, y += step)
                CutLine(poly, left, static_cast<double>(y), right, static_cast<double>(y), false, crossings,
                        emit);
            continue;
        }
        const bool vertical = IsVerticalAngle(a);
        const long long lines = static_cast<long long>(ClampToInt((maxX - x0) / s)) + 2;
        const double bottom = ClampToInt(minY - s);
        const double top = ClampToInt(maxY + s);
        double step = std::fabs(s / std::sin(a));
        long long lower = ClampToInt(x0);
        long long upper = lower;
        if (vertical)
            step = s;
        else if (a < 0)
            lower = ClampToInt(static_cast<double>(ClampToInt(x0)) +
                               std::tan(kPi / 2 - std::fabs(a)) * (height + 2 * s));
        else
            upper =
                ClampToInt(static_cast<double>(ClampToInt(x0)) + std::tan(kPi / 2 - a) * (height + 2 * s));
        const long long advance = std::max(ClampToInt(step), 1);
        for (long long k = 0; k < lines; ++k, lower += advance, upper += advance)
            CutLine(poly, static_cast<double>(lower), bottom, static_cast<double>(upper), top, vertical,
                    crossings, emit);
    }
    return S_OK;
}

int ArcPointCount(double sweep)
{
    if (!std::isfinite(sweep))
        return 2;
    // Room for the count must stay countable: sweeps of millions of turns are cut.
    return std::min(ClampToInt(std::fabs(sweep / 6)), INT_MAX - 2) + 2;
}

HRESULT ArcToPolyline(double cx, double cy, double rx, double ry, double start, double sweep, double* points,
                      int& count)
{
    if (!points)
        return E_INVALIDARG;
    constexpr double kDegree = 0.017453292519943295;
    if (!std::isfinite(sweep))
        sweep = 0;
    const int n = ArcPointCount(sweep);
    const double step = (sweep < 0 ? -6.0 : 6.0) * kDegree;
    double a = start * kDegree;
    auto put = [&](double angle) {
        const std::size_t at = 2 * static_cast<std::size_t>(count);
        points[at] = ClampToInt(cx + rx * std::cos(angle));
        points[at + 1] = ClampToInt(cy + ry * std::sin(angle));
        ++count;
    };
    put(a);
    for (int i = 0; i < n - 2; ++i) {
        a += step;
        put(a);
    }
    put(start * kDegree + sweep * kDegree);
    return S_OK;
}

} // namespace qx::model
