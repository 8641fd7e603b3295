/*
 * Checks which drawing calls the reader makes for pen moves, arcs, circles, Bezier curves,
 * clipping and ticks. A plot is run against a recording sink, and the recorded lines are compared
 * as text together with the final pen position. Geometry leaves out lines such as SelectPen, while
 * Of picks the lines of one kind. The expected point counts follow from the reader's sampling
 * steps, so a change of step changes them too.
 */
#include "HpglTestUtil.h"

#include <gtest/gtest.h>

using qx::test::Geometry;
using qx::test::PlotRun;
using qx::test::PointCount;

namespace {

using Lines = std::vector<std::string>;

// A sink that refuses arcs, so the reader draws them as polylines.
class NoArcSink : public qx::test::RecordingSink {
public:
    // Nothing is passed on to the base class, so a refused arc does not show up in the recording
    // either.
    HRESULT Arc(int, int, int, double, double) override { return E_FAIL; }
};

} // namespace

TEST(HpglDrawing, PenMotion)
{
    struct Case {
        const char* plot;
        Lines geometry;
        POINT pen;
    };
    // PD without numbers draws a line of no length at the pen, while PU draws nothing. PR adds up
    // its pairs, 100 + 100 = 200, and the lone 5 at the end of a list is dropped because it has no
    // partner.
    const Case cases[] = {
        {"IN;SP1;PA0,0;PD1016,0;", {"Line 0 0 1016 0"}, {1016, 0}},
        {"PA10,10;PD;", {"Line 10 10 10 10"}, {10, 10}},
        {"PA10,10;PU;", {}, {10, 10}},
        {"PR100,0,100,0;", {}, {200, 0}},
        {"PR100,0;PA50,50;PD60,60;", {"Line 50 50 60 60"}, {60, 60}},
        {"PD10,0,10,10,5;", {"Line 0 0 10 0", "Line 10 0 10 10"}, {10, 10}},
        {"PA5,5;IN;", {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(c.plot);
        EXPECT_EQ(Geometry(run.sink.Lines()), c.geometry);
        EXPECT_EQ(run.Pen(), c.pen);
    }
}

TEST(HpglDrawing, ArcsAroundACentre)
{
    PlotRun none;
    // Neither arc draws or moves the pen: the first has no sweep, the second has its centre on the
    // pen and so no radius.
    none.Run("PA100,0;AA0,0,0;AA100,0,90;");
    EXPECT_TRUE(Geometry(none.sink.Lines()).empty());
    EXPECT_EQ(none.Pen(), (POINT{100, 0}));

    PlotRun quarter;
    // The recorded numbers are centre, radius, start angle and sweep in radians: 90 degrees is
    // 1.5708. A line of no length marks each end of the arc.
    quarter.Run("PA100,0;AA0,0,90;");
    EXPECT_EQ(Geometry(quarter.sink.Lines()),
              (Lines{"Line 100 0 100 0", "Arc 0 0 100 0 1.5708", "Line 0 100 0 100"}));
    EXPECT_EQ(quarter.Pen(), (POINT{0, 100}));

    // A zero sweep is not skipped by AR.
    PlotRun zero;
    zero.Run("PA100,0;AR-100,0,0;");
    EXPECT_EQ(zero.Of("Arc"), Lines{"Arc 0 0 100 0 0"});
}

TEST(HpglDrawing, ArcThroughThreePoints)
{
    PlotRun run;
    // The circle through the three points has its centre at 100,0 and radius 100. It starts at the
    // left, at pi, and passes over the top to the right, so the sweep is negative.
    run.Run("PA0,0;AT100,100,200,0;");
    EXPECT_EQ(run.Of("Arc"), Lines{"Arc 100 0 100 3.14159 -3.14159"});
    EXPECT_EQ(run.Pen(), (POINT{200, 0}));

    PlotRun collinear;
    // Points on one straight line have no circle, so two lines through the middle point replace
    // the arc.
    collinear.Run("PA0,0;AT100,0,200,0;");
    EXPECT_EQ(Geometry(collinear.sink.Lines()), (Lines{"Line 0 0 100 0", "Line 100 0 200 0"}));

    PlotRun relative;
    // Both points count from the pen at 1000,1000, not from each other, which puts the centre at
    // 1100,1000.
    relative.Run("PA1000,1000;RT100,100,200,0;");
    EXPECT_EQ(relative.Of("Arc"), Lines{"Arc 1100 1000 100 3.14159 -3.14159"});
}

TEST(HpglDrawing, ArcFallsBackToPolylineWhenRefusedOrClipped)
{
    PlotRun run;
    NoArcSink sink;
    // This reader draws into the local sink, so the result is read from there and not from
    // run.sink.
    run.reader = std::make_unique<myParser>(&sink);
    run.Run("PA0,0;AT100,100,200,0;");
    const Lines polylines = sink.LinesOf("Polyline");
    ASSERT_EQ(polylines.size(), 1u);
    // pen, 45 chords of 4 degrees, end point
    EXPECT_EQ(PointCount(polylines[0]), 47);

    PlotRun clipped;
    // The arc reaches x = 200, past the window edge at 150. The reader then does not offer it as
    // an arc, though this sink would take one, and draws clipped lines.
    clipped.Run("IW0,0,150,150;PA0,0;AT100,100,200,0;");
    EXPECT_TRUE(clipped.Of("Arc").empty());
    EXPECT_FALSE(clipped.Of("Line").empty());
}

TEST(HpglDrawing, Circles)
{
    PlotRun iso;
    // 2000 plotter units for 1000 user units is a factor of 2, so centre 500 becomes 1000 and
    // radius 100 becomes 200.
    iso.Run("IP0,0,2000,2000;SC0,1000,0,1000;PA500,500;CI100;");
    EXPECT_EQ(Geometry(iso.sink.Lines()), Lines{"Circle 1000 1000 200"});
    EXPECT_EQ(iso.Pen(), (POINT{1000, 1000}));

    PlotRun aniso;
    // The factors 2 and 1 turn the circle into an ellipse, which goes out as a polyline: 90 chords
    // of 4 degrees and one point more.
    aniso.Run("IP0,0,2000,1000;SC0,1000,0,1000;PA500,500;CI100;");
    const Lines g = Geometry(aniso.sink.Lines());
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(PointCount(g[0]), 91);

    PlotRun plain;
    // CI without a radius draws nothing.
    plain.Run("PA10,20;CI500;CI;");
    EXPECT_EQ(Geometry(plain.sink.Lines()), Lines{"Circle 10 20 500"});
}

TEST(HpglDrawing, BezierCurves)
{
    PlotRun one;
    one.Run("PA0,0;BZ0,100,100,100,100,0;");
    const Lines g = Geometry(one.sink.Lines());
    ASSERT_EQ(g.size(), 1u);
    // The start point and 47 points for the curve. Each further curve adds 47, as its start is
    // already there.
    EXPECT_EQ(PointCount(g[0]), 48);
    EXPECT_EQ(g[0].substr(0, 16), "Polyline 48 0,0 ");
    EXPECT_NE(g[0].find(" 100,0"), std::string::npos);

    PlotRun five;
    // Ten numbers make one curve of three points and leave two points over. No second polyline
    // comes of them, but the pen ends on the last one.
    five.Run("PA0,0;BZ0,100,100,100,100,0,150,0,160,10;");
    EXPECT_EQ(Geometry(five.sink.Lines()).size(), 1u);
    EXPECT_EQ(five.Pen(), (POINT{160, 10}));

    // Relative control points refer to the start of their own curve.
    PlotRun rel;
    rel.Run("PA0,0;BR0,100,100,100,100,0,0,100,100,100,100,0;");
    const Lines r = Geometry(rel.sink.Lines());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(PointCount(r[0]), 95);
    EXPECT_EQ(rel.Pen(), (POINT{200, 0}));

    // Long curve runs come in batches of at most 99 points, each starting where the last ended.
    PlotRun many;
    many.Run("PA0,0;BZ0,100,100,100,100,0,100,-100,200,-100,200,0,200,100,300,100,300,0;");
    const Lines m = Geometry(many.sink.Lines());
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(PointCount(m[0]), 99);
    // Three curves make 3 * 47 + 1 = 142 points. The first batch holds 99, and its last point is
    // repeated, so 142 - 98 = 44 remain.
    EXPECT_EQ(PointCount(m[1]), 3 * 47 + 1 - 98);

    // In polygon mode the samples become buffer points, and a relative curve still starts at the
    // end of the previous one (not at the last sample taken).
    PlotRun poly;
    poly.Run("PA0,0;PM0;BR0,100,100,100,100,0,0,100,100,100,100,0;PM2;FP;");
    const Lines pg = Geometry(poly.sink.Lines());
    ASSERT_EQ(pg.size(), 1u);
    // The start, 2 x 47 samples, the end point and the closing point.
    EXPECT_EQ(pg[0].substr(0, 11), "Polygon 97 ");
    // The spaces on both sides ask for exactly 200,0 in the middle of the list, since the closing
    // point comes after it.
    EXPECT_NE(pg[0].find(" 200,0 "), std::string::npos) << pg[0];
    // Once the polygon is done the pen is back where it began, not at the end of the last curve.
    EXPECT_EQ(poly.Pen(), (POINT{0, 0}));
}

TEST(HpglDrawing, InputWindowClipsLinesAndPolylines)
{
    PlotRun lines;
    // The first line is cut to x from 0 to 100. The second lies wholly outside and leaves nothing
    // in the recording.
    lines.Run("IW0,0,100,100;PU-50,50;PD150,50;PU200,200;PD300,300;");
    // The clip moves the outside end first, so the clipped segment may come reversed.
    EXPECT_EQ(Geometry(lines.sink.Lines()), Lines{"Line 100 50 0 50"});

    PlotRun inside;
    inside.Run("IW-1000,-1000,1000,1000;PA0,0;BZ0,100,100,100,100,0;");
    EXPECT_EQ(inside.Of("Polyline").size(), 1u);

    PlotRun crossing;
    // This curve rises to y = 75, above the window's 50, so it is cut and arrives as single lines
    // instead of a polyline.
    crossing.Run("IW0,0,100,50;PA0,0;BZ0,100,100,100,100,0;");
    EXPECT_TRUE(crossing.Of("Polyline").empty());
    const Lines pieces = crossing.Of("Line");
    ASSERT_FALSE(pieces.empty());
    for (const std::string& l : pieces) {
        int x1, y1, x2, y2;
        ASSERT_EQ(std::sscanf(l.c_str(), "Line %d %d %d %d", &x1, &y1, &x2, &y2), 4);
        for (int y : {y1, y2})
            EXPECT_TRUE(y >= 0 && y <= 50) << l;
    }
}

TEST(HpglDrawing, TicksAreTheSameWithAndWithoutScaling)
{
    const auto line = [](int x1, int y1, int x2, int y2) {
        return "Line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
               std::to_string(y2);
    };
    // TL gives percentages of the distance from P1 to P2: 2 % and 1 % of 10000 are 200 up or right
    // and 100 down or left. User units play no part, so both plots agree.
    for (const char* plot : {"IP0,0,10000,10000;PA5000,5000;TL2,1;XT;YT;",
                             "IP0,0,10000,10000;SC0,100,0,100;PA50,50;TL2,1;XT;YT;"}) {
        SCOPED_TRACE(plot);
        PlotRun run;
        run.Run(plot);
        EXPECT_EQ(run.Of("Line"), (Lines{line(5000, 4900, 5000, 5200), line(4900, 5000, 5200, 5000)}));
        EXPECT_EQ(run.Pen(), (POINT{5000, 5000}));
    }
}
