/*
 * Checks hatch filling of polygons, the geometry helpers for it, and the flattening of arcs into
 * points. Most fill tests draw one square through Hatched and then count ink by row or column, so
 * they pin down where lines fall and not just that some exist. The integer, poly-polygon and
 * painter forms are held against the plain polygon form, which is itself checked against fixed
 * rows. The last two tests call the helpers directly and compare numbers.
 */
#include "RenderTestSupport.h"
#include "model/Hatch.h"
#include "platform/DeviceContext.h"
#include "support/ImageCompare.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

using namespace qx;
using namespace qx::model;
using qx::test::InkCount;
using qx::test::Pixel;
using qx::test::WhiteImage;

namespace {

constexpr double kPi = 3.141592653589793;
// Five x, y pairs; the last repeats the first, so the ring is closed and the point count passed
// with it is 5, not 10.
const double kSquare[10] = {0, 0, 100, 0, 100, 100, 0, 100, 0, 0};

// Runs draw with a solid black pen of width 0. The picture is 30 pixels larger than the square, so
// lines that run past its right or bottom edge show up as ink.
QImage Hatched(const std::function<void(CDeviceContext&)>& draw)
{
    QImage image = WhiteImage(130, 130);
    CDeviceContext dc(image);
    dc.SelectPen(DcPen::Create(PS_SOLID, 0, 0));
    draw(dc);
    return image;
}

// Rows (or columns) that carry ink.
std::vector<int> InkedRows(const QImage& image)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (InkCount(image, QRect(0, y, image.width(), 1)))
            rows.push_back(y);
    return rows;
}
std::vector<int> InkedColumns(const QImage& image)
{
    std::vector<int> cols;
    for (int x = 0; x < image.width(); ++x)
        if (InkCount(image, QRect(x, 0, 1, image.height())))
            cols.push_back(x);
    return cols;
}

const std::vector<int> kTens = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};

} // namespace

TEST(HatchFill, SquareAtAngleZeroGivesTenPiecesAcrossTheSquare)
{
    // After the point count come the first angle and spacing, then the second pair; a second
    // spacing of 0 draws one direction only.
    const QImage single = Hatched([](CDeviceContext& dc) { HatchFillPolygon(dc, kSquare, 5, 0, 10, 0, 0); });
    EXPECT_EQ(InkedRows(single), kTens);
    for (int y : kTens)
        EXPECT_EQ(InkCount(single, QRect(0, y, 130, 1)), 100) << y; // x = 0 .. 100, end excluded

    const POINT ring[5] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    const QImage integer =
        Hatched([&](CDeviceContext& dc) { HatchFillPolygonInt(dc, ring, 5, 0, 10, 0, 0); });
    EXPECT_EQ(integer, single);

    // One entry per ring, giving its number of points.
    const int counts[1] = {5};
    const QImage poly =
        Hatched([&](CDeviceContext& dc) { HatchFillPolyPolygon(dc, kSquare, counts, 1, 0, 10, 0, 0); });
    EXPECT_EQ(poly, single);
}

TEST(HatchFill, PainterFormDrawsTheSamePieces)
{
    const QImage dc = Hatched([](CDeviceContext& d) { HatchFillPolygon(d, kSquare, 5, kPi / 4, 10, 0, 0); });
    QImage painted = WhiteImage(130, 130);
    {
        QPainter painter(&painted);
        QPen pen(Qt::black, 0);
        // Qt's default square cap reaches past the end of a line, while the device context form
        // leaves the end pixel out; flat caps keep the pieces comparable.
        pen.setCapStyle(Qt::FlatCap);
        EXPECT_EQ(HatchFillPolygonGdiPlus(painter, pen, kSquare, 5, kPi / 4, 10, 0, 0), S_OK);
    }
    EXPECT_TRUE(qx::test::ImagesMatch(painted, dc, 0, InkCount(dc) / 20));
}

TEST(HatchFill, VerticalLinesStartAtTheDeviceOriginGrid)
{
    const QImage image =
        Hatched([](CDeviceContext& dc) { HatchFillPolygon(dc, kSquare, 5, -kPi / 2, 10, 0, 0); });
    // x = 100 meets the square only at its corner edges: a piece of no length.
    EXPECT_EQ(InkedColumns(image), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    // The piece runs from y = 0 to 100 with its end excluded, hence 100 pixels and not 101.
    EXPECT_EQ(InkCount(image, QRect(50, 0, 1, 130)), 100);
}

TEST(HatchFill, HoleIsLeftEmpty)
{
    // An outer ring from 0 to 100 and an inner one from 30 to 70. Both run in the same direction,
    // so the hole must not depend on opposite winding.
    const double points[20] = {0, 0, 100, 0, 100, 100, 0, 100, 0, 0, 30, 30, 70, 30, 70, 70, 30, 70, 30, 30};
    const int counts[2] = {5, 5};
    const QImage image =
        Hatched([&](CDeviceContext& dc) { HatchFillPolyPolygon(dc, points, counts, 2, 0, 10, 0, 0); });
    // Row 50 is cut into the pieces 0 to 30 and 70 to 100, each without its end pixel. Row 20
    // passes the hole and stays one piece of 100.
    EXPECT_EQ(InkCount(image, QRect(0, 50, 30, 1)), 30);
    EXPECT_EQ(InkCount(image, QRect(31, 50, 39, 1)), 0);
    EXPECT_EQ(InkCount(image, QRect(70, 50, 30, 1)), 30);
    EXPECT_EQ(InkCount(image, QRect(0, 20, 130, 1)), 100);
}

TEST(HatchFill, ObliqueLinesCoverTheAreaAtEveryAngle)
{
    // Lines at 45 degrees, 10 units apart, leave no gap wider than about 15 units along a row;
    // the folded and the plain forms of an angle give the same lines in the poly-polygon form.
    const int counts[1] = {5};
    // Angles half a turn apart describe the same lines: kPi / 4, 5 * kPi / 4 and -3 * kPi / 4
    // slope one way, the other two the opposite way. Measured along a row, the spacing is 10 /
    // sin(45 degrees), about 14.1, which the limit of 15 just admits.
    for (double a : {kPi / 4, -kPi / 4, 3 * kPi / 4, 5 * kPi / 4, -3 * kPi / 4}) {
        for (int form = 0; form < 2; ++form) {
            const QImage image = Hatched([&](CDeviceContext& dc) {
                if (form == 0)
                    HatchFillPolygon(dc, kSquare, 5, a, 10, 0, 0);
                else
                    HatchFillPolyPolygon(dc, kSquare, counts, 1, a, 10, 0, 0);
            });
            for (int y = 5; y < 100; y += 7) {
                // gap is the current run of white pixels and falls back to 0 at ink. Runs touching
                // x = 0 or x = 99 count too, so a corner left without lines also fails.
                int gap = 0, widest = 0;
                for (int x = 0; x < 100; ++x) {
                    gap = Pixel(image, x, y) == 0xFFFFFFu ? gap + 1 : 0;
                    widest = std::max(widest, gap);
                }
                EXPECT_LE(widest, 15) << "angle " << a << " form " << form << " row " << y;
            }
            EXPECT_EQ(InkCount(image, QRect(101, 0, 29, 130)), 0) << "angle " << a;
        }
    }
}

TEST(HatchFill, PolygonLeftOfTheDeviceOriginIsStillHatched)
{
    const double shifted[10] = {-300, 0, -200, 0, -200, 100, -300, 100, -300, 0};
    QImage image = WhiteImage(130, 130);
    {
        CDeviceContext dc(image);
        // The shift brings x = -300 .. -200 to 20 .. 120 in the picture, so the area is visible
        // although its own coordinates are negative.
        dc.Painter().translate(320, 0);
        dc.SelectPen(DcPen::Create(PS_SOLID, 0, 0));
        HatchFillPolygon(dc, shifted, 5, kPi / 4, 10, 0, 0);
    }
    // Lines about 14.1 apart along a row give some 7 pixels in each of 100 rows, about 700 in all;
    // 500 leaves a margin.
    EXPECT_GT(InkCount(image, QRect(20, 0, 100, 100)), 500);
}

TEST(HatchFill, DegenerateInputs)
{
    // An area one unit high with a spacing of one unit succeeds without drawing a line.
    const double flat[10] = {0, 0, 100, 0, 100, 1, 0, 1, 0, 0};
    EXPECT_EQ(InkCount(Hatched(
                  [&](CDeviceContext& dc) { EXPECT_EQ(HatchFillPolygon(dc, flat, 5, 0, 1, 0, 0), S_OK); })),
              0);
    // An oblique direction closer than one unit ends the call before the second direction.
    EXPECT_EQ(
        InkCount(Hatched([](CDeviceContext& dc) { HatchFillPolygon(dc, kSquare, 5, kPi / 4, 0.5, 0, 10); })),
        0);
    // A second spacing of 1e-7 is off; a first spacing of 1e-7 still draws (one line per row).
    EXPECT_EQ(InkedRows(Hatched(
                  [](CDeviceContext& dc) { HatchFillPolygon(dc, kSquare, 5, 0, 10, kPi / 2, 1e-7); })),
              kTens);
    EXPECT_GT(InkedRows(Hatched([](CDeviceContext& dc) {
                  HatchFillPolygon(dc, kSquare, 5, 0, 1e-7, 0, 0);
              })).size(),
              90u);
    // A negative spacing places no line inside the area.
    EXPECT_EQ(InkCount(Hatched([](CDeviceContext& dc) { HatchFillPolygon(dc, kSquare, 5, 0, -10, 0, 0); })),
              0);
    // A half turn is horizontal too.
    EXPECT_EQ(InkedRows(Hatched([](CDeviceContext& dc) { HatchFillPolygon(dc, kSquare, 5, kPi, 10, 0, 0); })),
              kTens);
    QImage image = WhiteImage(4, 4);
    // Missing points, a point count of 0 and a missing array of ring counts are each refused with
    // E_INVALIDARG.
    CDeviceContext dc(image);
    EXPECT_EQ(HatchFillPolygon(dc, nullptr, 5, 0, 10, 0, 0), E_INVALIDARG);
    EXPECT_EQ(HatchFillPolygon(dc, kSquare, 0, 0, 10, 0, 0), E_INVALIDARG);
    EXPECT_EQ(HatchFillPolyPolygon(dc, kSquare, nullptr, 1, 0, 10, 0, 0), E_INVALIDARG);
}

TEST(HatchGeometry, IntersectionsSortsAndVerticalAngles)
{
    double x = 0, y = 0;
    // The first four numbers are the edge, the next four the hatch line; the meeting point comes
    // back in x and y.
    EXPECT_TRUE(IntersectSegments(0, 0, 10, 0, 5, -5, 5, 5, x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 0);
    // The line at x = 20 crosses the edge's extension but not the edge, which ends at x = 10.
    EXPECT_FALSE(IntersectSegments(0, 0, 10, 0, 20, -5, 20, 5, x, y));
    // An edge on the line reports its first end.
    EXPECT_TRUE(IntersectSegments(3, 0, 9, 0, 0, 0, 10, 0, x, y));
    EXPECT_EQ(x, 3);
    // A parallel edge beside the line never meets it, also in units as small as inches.
    EXPECT_FALSE(IntersectSegments(0.2, 0.1, 0.8, 0.1, 0.15, 0.0, 0.85, 0.0, x, y));
    EXPECT_FALSE(IntersectSegments(3, 1, 9, 1, 0, 0, 1, 0, x, y));

    // In doubles cos(kPi / 2) is about 6e-17 and not 0, so upright angles have to be recognised
    // despite rounding.
    for (double a : {kPi / 2, -kPi / 2, 3 * kPi / 2})
        EXPECT_TRUE(IsVerticalAngle(a)) << a;
    for (double a : {0.0, kPi, kPi / 4})
        EXPECT_FALSE(IsVerticalAngle(a)) << a;

    // Two points share x = 3. Only x is compared, so the order of equal points is left open.
    POINT pts[4] = {{3, 1}, {1, 2}, {3, 0}, {2, 3}};
    SortIntPointsByX(pts, 4);
    EXPECT_EQ(pts[0].x, 1);
    EXPECT_EQ(pts[1].x, 2);
    EXPECT_EQ(pts[3].x, 3);
    // Three x, y pairs, so y sits at the odd indexes: 5, 1, 3 must become 1, 3, 5.
    double d[6] = {0, 5, 0, 1, 0, 3};
    SortPointsByY(d, 3);
    EXPECT_EQ(d[1], 1);
    EXPECT_EQ(d[5], 5);
}

TEST(ArcToPolyline, SixDegreeStepsWithTheEndPointRepeated)
{
    // Points are the whole 6 degree steps plus the start and the repeated end: 90 gives 15 + 2 =
    // 17, -30 gives 5 + 2 = 7, and 10 gives 1 + 2 = 3.
    struct Case {
        double sweep;
        int points;
    } cases[] = {{90, 17}, {-30, 7}, {0, 2}, {10, 3}};
    for (const Case& c : cases) {
        // Two doubles per point, with room for one more point because count starts at 1 and slot 0
        // is already taken.
        std::vector<double> buffer(2 * static_cast<std::size_t>(ArcPointCount(c.sweep) + 1), -1);
        int count = 1; // appends after what is there
        EXPECT_EQ(ArcToPolyline(0, 0, 100, 50, 0, c.sweep, buffer.data(), count), S_OK);
        EXPECT_EQ(count - 1, c.points) << c.sweep;
        EXPECT_EQ(buffer[2], 100);
        EXPECT_EQ(buffer[3], 0);
        const double end = c.sweep * kPi / 180;
        // Coordinates are cut towards zero: for a sweep of 10, 98.48 becomes 98 and 8.68 becomes
        // 8.
        EXPECT_EQ(buffer[2 * (count - 1)], std::trunc(100 * std::cos(end)));
        EXPECT_EQ(buffer[2 * (count - 1) + 1], std::trunc(50 * std::sin(end)));
    }
    std::vector<double> buffer(40);
    int count = 0;
    ArcToPolyline(0, 0, 100, 100, 0, -30, buffer.data(), count);
    EXPECT_EQ(buffer[2 * 1 + 1], std::trunc(100 * std::sin(-6 * kPi / 180))); // goes clockwise
    EXPECT_EQ(buffer[2 * 5], buffer[2 * 6]);                                  // -30 twice
    // A sweep of absurdly many turns asks for a room that can still be counted.
    EXPECT_EQ(ArcPointCount(1e300), INT_MAX);
}
