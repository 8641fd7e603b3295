#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace qx::util;

namespace {
constexpr double kPi = 3.141592653589793;
}

TEST(Geometry, DistanceToSegmentUsesTheNearestPartOfTheSegment)
{
    struct Case {
        double px, py, ax, ay, bx, by, expected;
    };
    const Case cases[] = {
        {3, 4, 0, 0, 0, 0, 5},   // A = B: distance to A
        {13, 4, 0, 0, 10, 0, 5}, // beyond B on the far side: |P - B|
        {-3, 4, 0, 0, 10, 0, 5}, // before A: |P - A|
        {5, 7, 0, 0, 10, 0, 7},  // perpendicular foot inside
        {5, -7, 10, 0, 0, 0, 7}, // direction of the segment does not matter
        {1, 1, 0, 0, 2, 2, 0},   // on a diagonal segment
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DistancePointToSegment(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.expected)
            << c.px << "," << c.py;
}

TEST(Geometry, DistanceToCircleAndArc)
{
    EXPECT_DOUBLE_EQ(DistancePointToCircle(13, 0, 0, 0, 10), 3);
    EXPECT_DOUBLE_EQ(DistancePointToCircle(0, 4, 0, 0, 10), 6);
    EXPECT_DOUBLE_EQ(DistancePointToCircle(0, 0, 0, 0, 10), 10);

    // Quarter arc from 0 to 90 degrees of radius 10.
    EXPECT_NEAR(DistancePointToArc(0, 12, 0, 0, 10, 0, kPi / 2), 2, 1e-9);
    // At 270 degrees, above the range: measured to the end point (0, 10).
    EXPECT_NEAR(DistancePointToArc(0, -10, 0, 0, 10, 0, kPi / 2), 20, 1e-9);
    // A negative sweep swaps the ends: the range is [-pi/2, 0], so a point at 45 degrees lies above
    // it and is measured to (10, 0).
    EXPECT_NEAR(DistancePointToArc(10, 10, 0, 0, 10, 0, -kPi / 2), 10, 1e-9);
    // A negative start is lifted by 2 pi once: arc from -45 to +45 degrees becomes [315, 405]
    // degrees, so a point at 10 degrees is measured to the start point (the range is not wrapped).
    const double start = -kPi / 4;
    const double px = 10 * std::cos(kPi / 18);
    const double py = 10 * std::sin(kPi / 18);
    const double sx = 10 * std::cos(start);
    const double sy = 10 * std::sin(start);
    EXPECT_NEAR(DistancePointToArc(px, py, 0, 0, 10, start, kPi / 2), std::hypot(px - sx, py - sy), 1e-9);
}

TEST(Geometry, SegmentLineIntersection)
{
    double x = -1;
    double y = -1;
    EXPECT_TRUE(IntersectSegmentWithLine(0, 0, 10, 0, 5, -5, 5, 5, x, y));
    EXPECT_DOUBLE_EQ(x, 5);
    EXPECT_DOUBLE_EQ(y, 0);

    // The line misses the segment: outputs untouched.
    x = y = -1;
    EXPECT_FALSE(IntersectSegmentWithLine(0, 0, 10, 0, 20, -5, 20, 5, x, y));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);

    // A segment lying on the line gives its start point.
    EXPECT_TRUE(IntersectSegmentWithLine(2, 0, 8, 0, 0, 0, 1, 0, x, y));
    EXPECT_DOUBLE_EQ(x, 2);
    EXPECT_DOUBLE_EQ(y, 0);

    // Parallel at distance: the undivided numerator decides. Here it is (1)(0-5) - 0 = -5: FALSE.
    EXPECT_FALSE(IntersectSegmentWithLine(0, 0, 10, 0, 0, 5, 1, 5, x, y));
    // With the line y = -0.5 the numerator is 0.5: TRUE, at the segment's midpoint.
    EXPECT_TRUE(IntersectSegmentWithLine(0, 0, 10, 0, 0, -0.5, 1, -0.5, x, y));
    EXPECT_DOUBLE_EQ(x, 5);
}

TEST(Geometry, SnapTo45Degrees)
{
    struct Case {
        int x, y, ex, ey;
    };
    const Case cases[] = {
        {10, 3, 10, 0}, {3, 10, 0, 10}, {10, 7, 10, 10},  {-10, 6, -10, 10},
        {4, 2, 4, 4},   {0, 0, 0, 0},   {-5, -5, -5, -5}, {0, -9, 0, -9},
    };
    for (const Case& c : cases) {
        int x = c.x;
        int y = c.y;
        SnapTo45Degrees(0, 0, x, y);
        EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
    }
    // Relative to the anchor, and no overflow at the ends of the int range.
    int x = 110;
    int y = 207;
    SnapTo45Degrees(100, 200, x, y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 210);
    x = INT_MAX;
    y = INT_MAX;
    SnapTo45Degrees(INT_MIN, INT_MIN, x, y);
    EXPECT_EQ(x, INT_MAX);
    EXPECT_EQ(y, INT_MAX);
}

TEST(Geometry, PolygonMeasures)
{
    const std::vector<POINT> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<POINT> reversed(square.rbegin(), square.rend());
    EXPECT_DOUBLE_EQ(PolygonAreaInt(square), 100);
    EXPECT_DOUBLE_EQ(PolygonAreaInt(reversed), 100);
    EXPECT_DOUBLE_EQ(PolygonAreaInt({}), 0);
    EXPECT_DOUBLE_EQ(PolygonPerimeterInt(square), 40);
    EXPECT_DOUBLE_EQ(PolylineLengthInt(square), 30);
    EXPECT_DOUBLE_EQ(PolylineLengthInt({}), 0);
    EXPECT_DOUBLE_EQ(PolygonPerimeterInt(std::vector<POINT>{{3, 4}}), 0);
    // Coordinates near the int limits do not overflow.
    const std::vector<POINT> big = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}};
    EXPECT_NEAR(PolygonAreaInt(big), std::pow(4294967295.0, 2) / 2, 1e5);
}

TEST(Geometry, PointInPolygonHalfOpenEdges)
{
    const std::vector<POINT> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        int x, y, inside;
    };
    const Case cases[] = {
        {5, 5, 1},  {15, 5, 0}, {-1, 5, 0},
        {5, 11, 0}, {5, 0, 1}, // bottom edge belongs to the inside (y >= yi)
        {5, 10, 0},            // top edge does not (y < yj)
        {0, 5, 1},             // left edge in
        {10, 5, 0},            // right edge out
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInPolygonInt(square, c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(PointInPolygonInt({}, 0, 0), 0);

    // A self-overlapping star: even-odd leaves its centre outside.
    const std::vector<POINT> star = {{0, 10}, {6, -8}, {-10, 3}, {10, 3}, {-6, -8}};
    EXPECT_EQ(PointInPolygonInt(star, 0, 0), 0);
    EXPECT_EQ(PointInPolygonInt(star, 0, 8), 1);
}

TEST(Geometry, NormalizeAngle)
{
    const std::pair<double, double> cases[] = {
        {-30, 330}, {720, 0}, {-360, 0}, {0, 0}, {359.5, 359.5}, {360, 0}, {725, 5}, {-725, 355}, {NAN, 0},
    };
    for (const auto& [in, out] : cases)
        EXPECT_DOUBLE_EQ(NormalizeAngle(in), out) << in;
}

TEST(Geometry, RotatedExtent)
{
    double w = 100;
    double h = 50;
    EXPECT_TRUE(GetRotatedExtent(90, w, h));
    EXPECT_NEAR(w, 50, 1e-9);
    EXPECT_NEAR(h, 100, 1e-9);

    w = 100;
    h = 50;
    GetRotatedExtent(45, w, h);
    EXPECT_NEAR(w, 150 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(h, 150 / std::sqrt(2.0), 1e-9);

    // The integer form must give exact sizes back for 0, 90 and 180 degrees although sin and cos
    // of those angles are not exact in floating point.
    struct Case {
        double angle;
        int w, h, ew, eh;
    };
    const Case cases[] = {
        {0, 100, 50, 100, 50}, {90, 100, 50, 50, 100},      {180, 12345, 6789, 12345, 6789},
        {270, 7, 3, 3, 7},     {0, 1000001, 3, 1000001, 3}, {-90, 640, 480, 480, 640},
    };
    for (const Case& c : cases) {
        int iw = c.w;
        int ih = c.h;
        EXPECT_TRUE(GetRotatedExtentInt(c.angle, iw, ih));
        EXPECT_EQ(iw, c.ew) << c.angle;
        EXPECT_EQ(ih, c.eh) << c.angle;
    }
}

TEST(Geometry, ScalePointsToDpiUsesTheWholeFactor)
{
    EXPECT_EQ(ScalePointsToDpi(10, 600), 80); // 600 / 72 = 8.33 -> 8
    EXPECT_EQ(ScalePointsToDpi(10, 71), 0);
    EXPECT_EQ(ScalePointsToDpi(INT_MAX, 600), INT_MAX);
}
