/*
 * Checks the commands that set how lines look: line type, merge control, pen width, user line
 * types and line attributes. Each plot runs through a fresh reader, so it starts from the
 * defaults, and the calls that reach the sink are compared along with the state the reader keeps.
 * Mostly the full list of calls of one kind is compared, so a repeated or needless call fails just
 * like a missing one.
 */
#include "HpglTestUtil.h"

#include <gtest/gtest.h>

using qx::test::PlotRun;

namespace {

using Lines = std::vector<std::string>;

} // namespace

TEST(HpglLineTypes, TypesAndPatternLengths)
{
    struct Case {
        const char* plot;
        Lines sent;
        int type;
    };
    // Pattern lengths are per cent of the P1-P2 diagonal, cut to whole units: 4 % of 14142 is 565
    // and 8 % is 1131. With a third parameter of 1 they are millimetres: 4 * 40 = 160. LT12 is
    // ignored and type 9, the default, stays; LT99 brings back the type that LT replaced.
    // Repeating LT2,4 sends nothing new.
    const Case cases[] = {
        {"LT2,4;", {"SetLineType 2 565"}, 2},
        {"LT2,4,1;", {"SetLineType 2 160"}, 2},
        {"LT-3;", {"SetLineType 3 0"}, 3},
        {"LT12;", {}, 9},
        {"LT4;LT;LT99;", {"SetLineType 4 0", "SetLineType 9 0", "SetLineType 4 0"}, 4},
        {"LT99;", {}, 9},
        {"LT2,4;LT2,8;", {"SetLineType 2 565", "SetLineType 2 1131"}, 2},
        {"LT2,4;LT2,4;LT2;", {"SetLineType 2 565", "SetLineType 2 0"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(c.plot);
        EXPECT_EQ(run.Of("SetLineType"), c.sent);
        EXPECT_EQ(run.reader->m_nLineType, c.type);
    }
}

TEST(HpglLineTypes, MergeControl)
{
    struct Case {
        const char* plot;
        const char* rop;
    };
    // MC1 without an operation sends the same 9 as MC1,160, and MC without parameters falls back
    // to the 13 of MC0.
    const Case cases[] = {{"MC1;", "SetRop2 9"},      {"MC1,90;", "SetRop2 7"},  {"MC0;", "SetRop2 13"},
                          {"MC1,252;", "SetRop2 13"}, {"MC1,160;", "SetRop2 9"}, {"MC;", "SetRop2 13"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(c.plot);
        EXPECT_EQ(run.Of("SetRop2"), Lines{c.rop});
    }
    // Operation 170 suppresses drawing but not movement: the tick stands at x = 100, where the
    // undrawn PD left the pen.
    PlotRun suppressed;
    suppressed.Run("MC1,170;PA0,0;PD100,0;CI50;XT;PM0;PD10,0,10,10;PM2;FP;");
    // Ticks and circles are not suppressed; pen-down lines and fills are.
    EXPECT_EQ(suppressed.Of("Line"), Lines{"Line 100 -50 100 50"});
    EXPECT_EQ(suppressed.Of("Circle").size(), 1u);
    EXPECT_TRUE(suppressed.Of("Polygon").empty());
}

TEST(HpglLineTypes, PenWidths)
{
    // Without a pen number PW sets all pens. The width is in millimetres at 40 plotter units each:
    // 0.35 * 40 = 14.
    PlotRun mm;
    mm.Run("WU0;PW0.35;");
    for (const auto& pen : mm.reader->m_pens)
        ASSERT_DOUBLE_EQ(pen.width, 0.35 * 40);
    EXPECT_EQ(mm.Of("SetPenWidth"), Lines{"SetPenWidth 14"});

    // Only pen 3 changes, to 0.5 * 40 = 20. It is not the current pen, so no width is sent.
    PlotRun one;
    one.Run("PW0.5,3;");
    EXPECT_DOUBLE_EQ(one.reader->m_pens[3].width, 20);
    EXPECT_DOUBLE_EQ(one.reader->m_pens[2].width, 0);
    EXPECT_TRUE(one.Of("SetPenWidth").empty());

    PlotRun relative;
    // Per cent of the initial P1-P2 diagonal (14142 plotter units).
    relative.Run("WU1;PW0.1;");
    EXPECT_NEAR(relative.reader->m_pens[0].width, 14.1421356, 1e-6);
    EXPECT_EQ(relative.Of("SetPenWidth"), Lines{"SetPenWidth 14"});

    // A pen number of 0.5 selects no pen: pen 0 keeps its width and nothing is sent.
    PlotRun fraction;
    fraction.Run("PW0.35,0.5;");
    EXPECT_DOUBLE_EQ(fraction.reader->m_pens[0].width, 0);
    EXPECT_TRUE(fraction.Of("SetPenWidth").empty());

    // WU without parameters clears the widths already set as well as the unit.
    PlotRun cleared;
    cleared.Run("WU1;PW1;WU;");
    EXPECT_DOUBLE_EQ(cleared.reader->m_pens[7].width, 0);
    EXPECT_EQ(cleared.reader->m_nWidthUnit, 0);
}

// Of the 25 gaps given, 19 are passed on. UL without parameters is sent as type -1 with no gaps,
// and a negative type is stored under its positive number. Only the start of the two definitions
// is compared, so the gap values themselves are not checked.
TEST(HpglLineTypes, UserLineTypesKeepNineteenGaps)
{
    PlotRun run;
    std::string plot = "UL2";
    for (int i = 1; i <= 25; ++i)
        plot += "," + std::to_string(i);
    run.Run((plot + ";UL;UL-3,50,50;").c_str());
    const Lines sent = run.Of("DefineUserLineType");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].rfind("DefineUserLineType 2 19 ", 0), 0u) << sent[0];
    EXPECT_EQ(sent[1], "DefineUserLineType -1 0");
    EXPECT_EQ(sent[2].rfind("DefineUserLineType 3 2", 0), 0u) << sent[2];
}

TEST(HpglLineTypes, LineAttributes)
{
    struct Case {
        const char* plot;
        const char* sent;
    };
    // Parameters come in pairs of kind and value: LA1,2,2,3 sets the first attribute to 2 and the
    // second to 3. The third is cut to a whole number, 5.5 to 5, and the unknown kind 7 is passed
    // over. Each LA sends all three, with 1 1 5 as the defaults.
    const Case cases[] = {{"LA;", "SetLineAttributes 1 1 5"},
                          {"LA1,2,2,3;", "SetLineAttributes 2 3 5"},
                          {"LA3,5.5;", "SetLineAttributes 1 1 5"},
                          {"LA3,9,7,7;", "SetLineAttributes 1 1 9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(c.plot);
        EXPECT_EQ(run.Of("SetLineAttributes"), Lines{c.sent});
    }
}
