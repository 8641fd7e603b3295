/*
 * Runs short HPGL plots and checks how the reader turns their coordinates into plotter units:
 * scaling by SC, the points P1 and P2, the input window, frame advances, rotation and the range
 * limit. Each PlotRun pairs a reader with a sink that records calls as text lines. A test feeds it
 * a plot, then looks at the pen position, at the reader's own fields, or at the recorded lines
 * that begin with a given word.
 */
#include "HpglTestUtil.h"

#include <gtest/gtest.h>

using qx::test::PlotRun;

// With P1 and P2 set, a user value maps to P1 + (value - min) * (P2 - P1) / (max - min). For
// IP1000,1000,2000,3000 and SC0,10,0,10 the point 5,5 gives x = 1000 + 5 * 100 = 1500 and y = 1000
// + 5 * 200 = 2000. Point-factor scaling multiplies the distance from the base point instead: (110
// - 100) * 2 = 20 and (110 - 100) * 3 = 30.
TEST(HpglCoordinates, ScalingMapsUserUnitsToPlotterUnits)
{
    struct Case {
        const char* plot;
        POINT pen;
    };
    const Case cases[] = {
        {"IP0,0,10000,10000;SC0,100,0,100;PA50,50;", {5000, 5000}},
        // IP without numbers does not fix P1/P2, so SC moves P2 to (100, 100).
        {"IP;SC0,100,0,100;PA50,50;", {50, 50}},
        {"SC0,1000,0,500;PA1000,500;", {1000, 500}},
        {"IP1000,1000,2000,3000;SC0,10,0,10;PA5,5;", {1500, 2000}},
        // Point-factor scaling, also with a zero factor.
        {"SC100,2,100,3,2;PA110,110;", {20, 30}},
        {"SC0,0,0,0,2;PA5,5;", {0, 0}},
        // A zero range leaves scaling off.
        {"SC0,0,0,100;PA50,50;", {50, 50}},
        // SC without numbers returns to plotter units.
        {"IP0,0,10000,10000;SC0,100,0,100;PA50,50;SC;PR10,10;", {5010, 5010}},
        // Unknown scaling type: nothing changes.
        {"SC0,100,0,100,7;PA50,50;", {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(c.plot);
        EXPECT_EQ(run.Pen(), c.pen);
    }
}

TEST(HpglCoordinates, SecondScaleStartsFromPlotterUnits)
{
    PlotRun run;
    // The first scale puts the pen at 5000 plotter units. A pen remembered as user value 50 would
    // jump to 500 under the second scale, where one unit is 10.
    run.Run("IP0,0,10000,10000;SC0,100,0,100;PA50,50;SC0,1000,0,1000;PD;");
    EXPECT_EQ(run.Pen(), (POINT{5000, 5000}));
    EXPECT_EQ(run.Of("Line"), std::vector<std::string>{"Line 5000 5000 5000 5000"});
}

TEST(HpglCoordinates, PlotSizeSetsP1P2AndOrientation)
{
    PlotRun run;
    run.Run("PS20000,30000;");
    HPGLRead& r = *run.reader;
    // The second number of PS goes to x and the first to y. Here x is the longer side, so the plot
    // is not portrait.
    EXPECT_EQ(r.m_dP2x, 30000);
    EXPECT_EQ(r.m_dP2y, 20000);
    EXPECT_FALSE(r.m_bPortrait);
    EXPECT_TRUE(r.m_bPlotSizeGiven);

    PlotRun fixed;
    // P2 set by IP is kept when PS follows, but the orientation is still taken from PS.
    fixed.Run("IP0,0,500,500;PS30000,20000;");
    EXPECT_EQ(fixed.reader->m_dP2x, 500);
    EXPECT_TRUE(fixed.reader->m_bPortrait);
}

TEST(HpglCoordinates, InputRelativeMovesP1AndP2)
{
    PlotRun run;
    // The numbers are percentages of the plot size: 50 % of 30000 by 20000 puts P1 at 15000,10000.
    // P2 moves by the same amount, so the distance between the two points stays.
    run.Run("PS20000,30000;IR50,50;");
    EXPECT_EQ(run.reader->m_dP1x, 15000);
    EXPECT_EQ(run.reader->m_dP1y, 10000);
    EXPECT_EQ(run.reader->m_dP2x, 45000);
    EXPECT_EQ(run.reader->m_dP2y, 30000);
    PlotRun four;
    four.Run("PS20000,30000;IR50,50,60,60;");
    EXPECT_EQ(four.reader->m_dP1x, 0);
}

TEST(HpglCoordinates, InputWindowIsNormalisedAndCanBeDisabled)
{
    PlotRun a, b;
    a.Run("IW0,0,5000,5000;");
    b.Run("IW5000,5000,0,0;");
    for (PlotRun* r : {&a, &b}) {
        EXPECT_TRUE(r->reader->m_bWindowActive);
        EXPECT_EQ(r->reader->m_nWinX1, 0);
        EXPECT_EQ(r->reader->m_nWinY1, 0);
        EXPECT_EQ(r->reader->m_nWinX2, 5000);
        EXPECT_EQ(r->reader->m_nWinY2, 5000);
    }
    PlotRun off;
    // Has to come before Run, since IW is handled while the plot is being read.
    off.reader->SetHonourInputWindow(false);
    off.Run("IW0,0,5000,5000;");
    EXPECT_FALSE(off.reader->m_bWindowActive);
    PlotRun cleared;
    cleared.Run("IW0,0,5000,5000;IW;");
    EXPECT_FALSE(cleared.reader->m_bWindowActive);
}

TEST(HpglCoordinates, FrameAdvanceShiftsLaterYUntilThePage)
{
    PlotRun run;
    // The first advance lowers y by 1000. After PG the line is drawn unshifted, yet the next
    // FR1000 gives -2000, because the advance made before the page still counts in the sum.
    run.Run("PU0,0;FR1000;PD10,10;PG;PU0,0;PD10,10;FR1000;PU0,0;PD10,10;");
    EXPECT_EQ(run.Of("Line"),
              (std::vector<std::string>{"Line 0 -1000 10 -990", "Line 0 0 10 10", "Line 0 -2000 10 -1990"}));
    // FR itself starts no page; the one recorded comes from PG.
    EXPECT_EQ(run.Of("NewPage").size(), 1u);
}

TEST(HpglCoordinates, PageAdvancesLiftThePen)
{
    for (const char* plot : {"PD;PG;", "PD;NR;", "PD;AF;", "PD;\f"}) {
        SCOPED_TRACE(plot);
        PlotRun run;
        run.Run(plot);
        EXPECT_EQ(run.Of("NewPage").size(), 1u);
        EXPECT_FALSE(run.reader->m_bPenDown);
    }
}

TEST(HpglCoordinates, BeginPlotReadsKindsAndResetsUserLineTypes)
{
    PlotRun run;
    run.Run("BP5,1;");
    EXPECT_FALSE(run.reader->m_bAutoRotate);
    EXPECT_EQ(run.Of("DefineUserLineType"), std::vector<std::string>{"DefineUserLineType -1 0"});

    PlotRun named;
    // The quoted name holds a comma and digits of its own. The line expected below shows that
    // reading goes on properly with PA after it.
    named.Run("BP1,\"DRAWING 5,1\",5,1;PA0,0;PD10,0;");
    EXPECT_TRUE(named.reader->m_bAutoRotate);
    EXPECT_EQ(named.Of("DefineUserLineType").size(), 1u);
    EXPECT_EQ(named.Of("Line"), std::vector<std::string>{"Line 0 0 10 0"});
}

TEST(HpglCoordinates, RotationIsStoredNotApplied)
{
    PlotRun run;
    run.Run("RO90;PA0,0;PD100,0;");
    EXPECT_EQ(run.reader->m_nRotation, 90);
    EXPECT_EQ(run.Of("Line"), std::vector<std::string>{"Line 0 0 100 0"});
}

TEST(HpglCoordinates, HugeCoordinatesStayInRange)
{
    PlotRun run;
    // Scaling with factor 1 leaves the numbers as they are, so the limit shows by itself:
    // 2000000000 would fit an int but is held at 1073741824, which is 2 to the power 30, and
    // likewise below zero.
    run.Run("SC0,1,0,1,2;IP0,0,1,1;PA0,0;PD2000000000,-2000000000;");
    ASSERT_EQ(run.Of("Line").size(), 1u);
    EXPECT_EQ(run.Of("Line")[0], "Line 0 0 1073741824 -1073741824");
}
