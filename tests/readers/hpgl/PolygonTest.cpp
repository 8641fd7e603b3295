/*
 * Plays polygon, wedge, rectangle and fill instructions through a PlotRun and compares the text of
 * the calls its sink recorded. PM0 opens the polygon buffer, PM1 separates subpolygons and PM2
 * closes it; FP then fills the buffer and EP outlines it. Geometry narrows the record to drawing
 * calls, while Of picks one kind of call, such as SetFillType. Some tests also look at the
 * reader's own state, since the pen position and flags have to survive a fill.
 */
#include "HpglTestUtil.h"

#include <gtest/gtest.h>

using qx::test::Geometry;
using qx::test::PlotRun;
using qx::test::PointCount;

namespace {
using Lines = std::vector<std::string>;
}

TEST(HpglPolygons, PolygonModeFillsTheClosedBuffer)
{
    PlotRun run;
    // The position at PM0 counts as the first point: 0,0 plus three PD points plus the closing
    // point makes 5. Afterwards the pen is back at 0,0 and up, as it was before PM0.
    run.Run("PA0,0;PM0;PD100,0,100,100,0,100;PM2;FP;");
    EXPECT_EQ(Geometry(run.sink.Lines()), Lines{"Polygon 5 0,0 100,0 100,100 0,100 0,0"});
    EXPECT_EQ(run.Pen(), (POINT{0, 0}));
    EXPECT_FALSE(run.reader->m_bPenDown);

    // The buffer survives the fill: FP again and EP draw it once more.
    PlotRun again;
    again.Run("PA0,0;PM0;PD100,0,100,100,0,100;PM2;FP;FP;EP;");
    EXPECT_EQ(again.Of("Polygon").size(), 2u);
    EXPECT_EQ(again.Of("Polyline"), Lines{"Polyline 5 0,0 100,0 100,100 0,100 0,0"});
}

TEST(HpglPolygons, SubpolygonsBecomeOnePolyPolygon)
{
    PlotRun run;
    // Four runs are entered but three are painted, because the one at 60,60 has only 2 records.
    // The first run has 5 points, as it includes its closing point; the others have their 4
    // recorded points.
    run.Run("PA0,0;PM0;PD100,0,100,100,0,100;PM1;PU20,20;PD40,20,40,40,20,40;PM1;"
            "PU60,60;PD61,61;PM1;PU70,70;PD80,70,80,80,70,80;PM2;FP;");
    const Lines g = Geometry(run.sink.Lines());
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].rfind("PolyPolygon 3 [5 4 4] 0,0 ", 0), 0u) << g[0];

    // Subpolygon numbers without records (PM 1 given twice in a row) leave no gap.
    PlotRun gaps;
    gaps.Run("PA0,0;PM0;PD100,0,100,100,0,100;PM1;PM1;PM1;PU20,20;PD40,20,40,40,20,40;PM2;FP;EP;");
    EXPECT_EQ(gaps.Of("PolyPolygon").size(), 1u);
    EXPECT_EQ(gaps.Of("PolyPolygon")[0].rfind("PolyPolygon 2 [5 4] ", 0), 0u);
    // The second outline begins at 40,20 and not at 20,20, because 20,20 was reached with the pen
    // up.
    EXPECT_EQ(gaps.Of("Polyline"),
              (Lines{"Polyline 5 0,0 100,0 100,100 0,100 0,0", "Polyline 3 40,20 40,40 20,40"}));

    // A first run followed by fewer than 3 records is painted alone.
    PlotRun single;
    single.Run("PA0,0;PM0;PD100,0,100,100;PM1;PU5,5;PD6,6;PM2;FP;");
    EXPECT_EQ(Geometry(single.sink.Lines()), Lines{"Polygon 4 0,0 100,0 100,100 0,0"});
}

TEST(HpglPolygons, CirclesInPolygonModeAreSubpolygons)
{
    PlotRun run;
    run.Run("PA500,500;PM0;CI100;PM2;FP;");
    // Of these 94 records only the circle's 92 are painted. The pen ends at the centre, where it
    // was before CI.
    EXPECT_EQ(run.reader->m_nPolyCount, 1 + 1 + 92);
    EXPECT_EQ(run.Pen(), (POINT{500, 500}));
    // The lone start point is dropped; the circle's run is filled.
    const Lines g = Geometry(run.sink.Lines());
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(PointCount(g[0]), 92);
}

TEST(HpglPolygons, WhiteShadingIsPaintedOnlyWhenOpaque)
{
    const char* fill = "PA0,0;PM0;PD10,0,10,10;PM2;FT10,0;FP;";
    PlotRun transparent;
    transparent.Run(fill);
    EXPECT_TRUE(transparent.Of("Polygon").empty());

    PlotRun opaque;
    // Zero percent shading is painted as solid white. The sink is switched to fill type 1 and
    // white (16777215), and after the polygon the pen colour 255 and fill type 10 must be put
    // back, or later drawing would come out white.
    opaque.Run((std::string("SP2;TR0;") + fill).c_str());
    const Lines all = opaque.Calls();
    const auto at = std::find(all.begin(), all.end(), "SetFillType 10 0 0");
    ASSERT_NE(at, all.end());
    EXPECT_EQ(Lines(at + 1, all.end()),
              (Lines{"SetFillType 1 0 0", "SetPenColor 16777215", "Polygon 4 0,0 10,0 10,10 0,0",
                     "SetPenColor 255", "SetFillType 10 0 0"}));

    // A white pen under transparency paints nothing.
    PlotRun white;
    white.Run("SP0;PA0,0;PM0;PD10,0,10,10;PM2;FP;");
    EXPECT_TRUE(white.Of("Polygon").empty());
}

TEST(HpglPolygons, Wedges)
{
    PlotRun pie;
    pie.Run("PA0,0;WG100,0,90;");
    const Lines g = Geometry(pie.sink.Lines());
    ASSERT_EQ(g.size(), 1u);
    // A wedge fill starts at the centre and then goes to the arc. The full 360 degree EW below
    // starts on the arc at 100,0 instead, without the centre.
    EXPECT_EQ(g[0].rfind("Polygon 26 0,0 100,0 ", 0), 0u) << g[0];

    PlotRun ring;
    ring.Run("PA0,0;EW100,0,360;");
    const Lines r = Geometry(ring.sink.Lines());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].rfind("Polyline 92 100,0 ", 0), 0u) << r[0];

    PlotRun chord;
    // The chord angle is limited: 90 degrees in steps of 0.0000001 would take 900 million chords,
    // yet only 3604 points come out. The second wedge sweeps backwards in two chords of 45
    // degrees.
    chord.Run("PA0,0;EW100,0,90,0.0000001;WG100,0,-90,45;");
    const Lines c = Geometry(chord.sink.Lines());
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(PointCount(c[0]), 3600 + 4);
    EXPECT_EQ(PointCount(c[1]), 2 + 1 + 2 + 1);
}

TEST(HpglPolygons, Rectangles)
{
    PlotRun run;
    // EA and RA take an absolute corner, ER and RR one relative to the pen at 10,10, so ER5,5 ends
    // at 15,15 and RR-5,-5 at 5,5 without the corners being sorted. After MC1,165 the last two
    // fills paint nothing, hence four results from six rectangles.
    run.Run("PA10,10;EA20,30;ER5,5;RA40,40;RR-5,-5;MC1,165;RA50,50;RR1,1;");
    EXPECT_EQ(Geometry(run.sink.Lines()),
              (Lines{"Rectangle 10 10 20 30", "Rectangle 10 10 15 15", "FilledRectangle 10 10 40 40",
                     "FilledRectangle 10 10 5 5"}));
    EXPECT_EQ(run.Pen(), (POINT{10, 10}));

    PlotRun emptied;
    // EA inside polygon mode empties the buffer, so the FP that follows has nothing to fill.
    emptied.Run("PA0,0;PM0;PD10,0,10,10;EA5,5;FP;");
    EXPECT_TRUE(emptied.Of("Polygon").empty());
}

TEST(HpglPolygons, FillTypesAndRule)
{
    PlotRun run;
    run.Run("FT3,100,45;FT10,30;FT11,2,1;FT21,5;FT2;FT;FP1;FP1;FP;");
    EXPECT_EQ(run.Of("SetFillType"),
              (Lines{"SetFillType 3 100 45", "SetFillType 10 30 0", "SetFillType 11 2 1",
                     "SetFillType 21 5 0", "SetFillType 2 0 0", "SetFillType 1 0 0"}));
    // The second FP1 sends no call because the rule has not changed; a plain FP returns to 0.
    EXPECT_EQ(run.Of("SetFillMode"), (Lines{"SetFillMode 1", "SetFillMode 0"}));

    PlotRun scaled;
    // 100 user units span 1000 plotter units, a factor of 10, so the spacing 5 becomes 50 and the
    // anchor 10,10 becomes 100,100.
    scaled.Run("IP0,0,1000,1000;SC0,100,0,100;FT3,5,0;AC10,10;AC;");
    EXPECT_EQ(scaled.Of("SetFillType"), Lines{"SetFillType 3 50 0"});
    EXPECT_EQ(scaled.Of("SetAnchorCorner"), (Lines{"SetAnchorCorner 100 100", "SetAnchorCorner 0 0"}));
}

TEST(HpglPolygons, RasterFillPattern)
{
    PlotRun run;
    // The sixteen values after the size form two rows of 8 pixels. Each row arrives as one pattern
    // byte and a filler byte ff: 55ff, then aaff. RF2, RF and RF3,0,4 define nothing.
    run.Run("RF1,8,2,1,0,1,0,1,0,1,0,0,1,0,1,0,1,0,1;RF2;RF;RF3,0,4;");
    EXPECT_EQ(run.Of("DefineFillPattern"), Lines{"DefineFillPattern 1 8 2 4 55ffaaff"});

    // A size from a damaged file costs nothing and defines nothing.
    for (const char* damaged : {"RF1,32767,32767,1,1,1", "RF1,30000,7000,1,0;PA0,0;"}) {
        // The first size asks for over a billion pixels and the second for 210 million, while only
        // a few values follow.
        PlotRun cut;
        cut.Run(damaged);
        EXPECT_TRUE(cut.Of("DefineFillPattern").empty());
    }
}

TEST(HpglPolygons, OutlineTakesPenDownRuns)
{
    PlotRun run;
    run.Run("PA0,0;PM0;PD100,0,100,100;PU50,50;PD60,60;PM2;EP;");
    // The second pen-down run holds the single point 60,60, which makes no line.
    EXPECT_EQ(run.Of("Polyline"), Lines{"Polyline 3 0,0 100,0 100,100"});
}

TEST(HpglPolygons, FillsCrossingTheWindowAreClippedPieceByPiece)
{
    PlotRun run;
    run.Run("IW0,0,100,100;PA-50,-50;PM0;PD150,-50,150,150,-50,150;PM2;FP;");
    const Lines g = Geometry(run.sink.Lines());
    ASSERT_EQ(g.size(), 1u);
    // The square reaches past the window on all sides, so what is left is the window itself. The
    // corners are looked up one by one because their order is not part of the rule.
    EXPECT_EQ(g[0].rfind("Polygon 4 ", 0), 0u) << g[0];
    for (const char* corner : {"0,0", "100,0", "100,100", "0,100"})
        EXPECT_NE(g[0].find(corner), std::string::npos) << g[0];

    // A frame with a hole, cut by the window: the outer piece and the hole arrive separately.
    PlotRun holed;
    holed.Run("IW0,0,200,200;PA-10,-10;PM0;PD300,-10,300,300,-10,300;PM1;"
              "PU50,50;PD150,50,150,150,50,150,50,50;PM2;FP;");
    const Lines h = Geometry(holed.sink.Lines());
    EXPECT_EQ(h.size(), 2u);
    for (const std::string& l : h)
        EXPECT_EQ(l.rfind("Polygon ", 0), 0u) << l;

    PlotRun outside;
    outside.Run("IW0,0,100,100;PA500,500;PM0;PD600,500,600,600;PM1;PU700,700;"
                "PD800,700,800,800,700,800;PM2;FP;");
    EXPECT_TRUE(Geometry(outside.sink.Lines()).empty());
}

TEST(HpglPolygons, TransparencyMode)
{
    PlotRun run;
    run.Run("SP0;TR0;");
    EXPECT_FALSE(run.reader->m_bWhitePen);
    // The reader keeps its state between calls to Run: SP0 from the first plot is still in force,
    // so TR alone makes the pen count as white again.
    run.Run("TR;");
    EXPECT_TRUE(run.reader->m_bWhitePen);
    run.Run("TR5;");
    EXPECT_TRUE(run.reader->m_bTransparency);
}
