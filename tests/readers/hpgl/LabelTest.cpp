// Labels through the reader: text groups, line breaks, terminators, label state commands, the
// stick-font strokes with their pen, clip and merge control, symbol marks and user characters.
#include "HpglTestUtil.h"

#include "support/DisplayListDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using qx::test::Geometry;
using qx::test::PlotRun;

namespace {

using Lines = std::vector<std::string>;

constexpr char kEtx = '\x03';

QByteArray Plot(const std::string& s)
{
    return QByteArray(s.data(), static_cast<int>(s.size()));
}

// The calls from the first BeginText on, without progress reports.
Lines FromText(const PlotRun& run)
{
    Lines calls = run.Calls();
    const auto it = std::find_if(calls.begin(), calls.end(),
                                 [](const std::string& l) { return l.rfind("BeginText ", 0) == 0; });
    return Lines(it, calls.end());
}

} // namespace

TEST(HpglLabels, LabelIsOneTextGroupDrawnWithTheTextPen)
{
    PlotRun run;
    run.Run(Plot(std::string("LBHELLO") + kEtx));
    const Lines calls = FromText(run);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "BeginText \"HELLO\" 5 0 0 0 0 120 7");
    // Stroke width of weight 1 at 60 x 120: trunc(0.11 * 90 * 1.13); the width last sent comes back.
    EXPECT_EQ(calls[1], "SetPenWidth 11");
    EXPECT_EQ(calls[calls.size() - 2], "SetPenWidth 0");
    EXPECT_EQ(calls.back(), "EndText");
    // H E L L O: one polyline per connected stroke run, never one record per stroke.
    const Lines strokes = Geometry(calls);
    EXPECT_FALSE(strokes.empty());
    for (const std::string& l : strokes)
        EXPECT_EQ(l.rfind("Polyline ", 0), 0u) << l;
    // 40 + 40 + 36 + 36 + 40 font units at 2 * 60 / 50 each.
    EXPECT_EQ(run.Pen(), (POINT{460, 0}));

    // A dashed line type gives way to solid strokes and comes back after the text.
    PlotRun dashed;
    dashed.Run(Plot(std::string("LT2;PA100,200;LBI") + kEtx));
    EXPECT_EQ(FromText(dashed),
              (Lines{"BeginText \"I\" 1 100 200 0 0 120 7", "SetLineType 9 0", "SetPenWidth 11",
                     "Polyline 2 100,200 100,320", "SetLineType 2 0", "SetPenWidth 0", "EndText"}));
}

TEST(HpglLabels, LineBreaksSplitTheLabelIntoTextGroups)
{
    // Line advance at height 120: 120 / 0.67 * 1.33 = 238.2.
    PlotRun crlf;
    crlf.Run(Plot(std::string("PA100,1000;LBA\r\nB") + kEtx));
    EXPECT_EQ(crlf.Of("BeginText"),
              (Lines{"BeginText \"A\" 1 100 1000 0 0 120 7", "BeginText \"\" 0 100 1000 0 0 120 7",
                     "BeginText \"B\" 1 100 761 0 0 120 7"}));
    EXPECT_EQ(crlf.Of("EndText").size(), 3u);
    // Behind the B: 38 font units at 2.4.
    EXPECT_EQ(crlf.Pen(), (POINT{191, 761}));

    // A line feed alone starts the next line below the end of the text just drawn.
    PlotRun lf;
    lf.Run(Plot(std::string("LBA\nB") + kEtx));
    EXPECT_EQ(lf.Of("BeginText"),
              (Lines{"BeginText \"A\" 1 0 0 0 0 120 7", "BeginText \"B\" 1 105 -238 0 0 120 7"}));

    // Transparent data hands CR and LF to the font: one group, no line break.
    PlotRun td;
    td.Run(Plot(std::string("TD1;LBA\r\nB") + kEtx));
    EXPECT_EQ(td.Of("BeginText"), (Lines{"BeginText \"A\\x0d\\x0aB\" 4 0 0 0 0 120 7"}));
}

TEST(HpglLabels, TerminatorAndLabelLength)
{
    struct Case {
        std::string plot;
        std::string text; // the first text group
        POINT pen;
    };
    const Case cases[] = {
        // A printed terminator is part of the text: A B C # = 44 + 38 + 36 + 40 font units.
        {"DT#,0;LBABC#", "ABC#", {379, 0}},
        {"DT#;LBAB#", "AB", {196, 0}},
        {"DT#,1;LBAB#", "AB", {196, 0}},
        // DT; restores ETX and keeps the printed flag.
        {std::string("DT#,0;DT;LBA") + kEtx, "A\x03", {105, 0}},
        // Without a terminator the label runs to the end of the file.
        {"LBAB", "AB", {196, 0}},
        // Only the first 256 bytes are kept; the plot goes on behind the terminator.
        {std::string("LB") + std::string(300, 'I') + kEtx + "PA10,10;", std::string(256, 'I'), {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot.substr(0, 20));
        PlotRun run;
        run.Run(Plot(c.plot));
        const Lines texts = run.Of("BeginText");
        ASSERT_FALSE(texts.empty());
        const std::string head =
            "BeginText " + qx::test::QuoteText(c.text) + " " + std::to_string(c.text.size()) + " ";
        EXPECT_EQ(texts[0].rfind(head, 0), 0u) << texts[0];
        EXPECT_EQ(run.Pen(), c.pen);
    }
    PlotRun restored;
    restored.Run("DT#,0;DT;");
    EXPECT_EQ(restored.reader->m_cTerminator, 3);
    EXPECT_TRUE(restored.reader->m_bTerminatorPrinted);
}

TEST(HpglLabels, LabelOriginGivesTheAnchorAndPlacesTheText)
{
    struct Case {
        const char* origin;
        int anchor;
    };
    const Case cases[] = {
        {"", 7},      {"LO;", 7},  {"LO1;", 7},  {"LO3;", 1},      {"LO5;", 5},    {"LO9;", 3},
        {"LO15;", 5}, {"LO0;", 7}, {"LO20;", 7}, {"LO5;LO10;", 5}, {"LO5;LO;", 7}, {"LO7;IN;", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        PlotRun run;
        run.Run(Plot(std::string(c.origin) + "LBI" + kEtx));
        const Lines texts = run.Of("BeginText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "BeginText \"I\" 1 0 0 0 0 120 " + std::to_string(c.anchor));
    }

    // Centred: the 12 units of "I" (28.8) and the cell height are halved around the pen; the text
    // record stays at the pen.
    PlotRun centre;
    centre.Run(Plot(std::string("LO5;LBI") + kEtx));
    EXPECT_EQ(Geometry(centre.sink.Lines()), Lines{"Polyline 2 -14,-60 -14,60"});
    EXPECT_EQ(centre.Pen(), (POINT{14, -60}));
}

TEST(HpglLabels, CharacterSizeCommands)
{
    struct Case {
        const char* plot;
        double width, height;
    };
    const Case cases[] = {
        {"SI;", 200, 400},
        {"SI0.2;", 80, 120},
        {"SI0.2,0.3;", 80, 120},
        {"IP0,0,10000,10000;SR2,3;", 200, 300},
        {"SR;", 75, 150},
        {"SR1;", 100, 120},
        {"IP0,0,2000,1000;SC0,100,0,100;SI;", 10, 40},
        // 12 points of body: capitals 0.7 of it, the width of a 12-point, 10-pitch cell.
        {"SD4,12;SS;", 67.7333, 118.5333},
        // A selected font with a height keeps its size against SI without numbers.
        {"SD4,12;SS;SI;", 67.7333, 118.5333},
        {"SI0.2,0.3;IN;", 60, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(c.plot);
        EXPECT_NEAR(run.reader->m_dCharWidth, c.width, 1e-3);
        EXPECT_NEAR(run.reader->m_dCharHeight, c.height, 1e-3);
    }
}

TEST(HpglLabels, DirectionCommands)
{
    struct Case {
        const char* plot;
        double angle;
    };
    const Case cases[] = {
        {"DI0,1;", M_PI / 2}, {"DI0,0;", 0},     {"DI;", 0},
        {"DI1,1;", M_PI / 4}, {"DI0,1;DI1;", 0}, {"IP0,0,10000,5000;DR1,1;", std::atan2(5000, 10000)},
        {"DR;", 0},           {"DI0,1;IN;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(c.plot);
        EXPECT_NEAR(std::atan2(run.reader->m_dLabelDirY, run.reader->m_dLabelDirX), c.angle, 1e-9);
    }

    // Upward labels: the "I" lies along -x from the pen and the pen moves up.
    PlotRun up;
    up.Run(Plot(std::string("DI0,1;LBI") + kEtx));
    EXPECT_EQ(up.Of("BeginText"), Lines{"BeginText \"I\" 1 0 0 1.5708 0 120 7"});
    EXPECT_EQ(Geometry(up.sink.Lines()), Lines{"Polyline 2 0,0 -120,0"});
    EXPECT_EQ(up.Pen(), (POINT{0, 28}));
}

TEST(HpglLabels, CarriagePositionAndSpacing)
{
    struct Case {
        const char* plot;
        POINT pen;
    };
    const Case cases[] = {
        // Proportional cell 2w = 120 along the direction.
        {"CP2,0;", {240, 0}},
        {"PA100,100;CP;", {100, -138}},
        {"PA100,100;CP;CP;", {100, -376}},
        {"PA100,100;CP3,0;CP;", {100, -138}},
        {"ES1;CP1,0;", {240, 0}},
        {"ES1,1;CP0,1;", {0, 476}},
        {"DI0,1;CP1,0;", {0, 120}},
        // Path down: one character steps 1.33 h down; a line steps 2 w left.
        {"DV1;CP1,0;", {0, -159}},
        {"DV1;CP0,1;", {-120, 0}},
        // Fixed spacing: cells of w / 0.67.
        {"SD2,0;CP1,0;", {89, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(c.plot);
        EXPECT_EQ(run.Pen(), c.pen);
    }
    // The loader's fixed-space default holds until a font is selected.
    for (const auto& [plot, x] :
         {std::pair{"CP1,0;", 89}, std::pair{"SS;CP1,0;", 120}, std::pair{"SA;CP1,0;", 120}}) {
        SCOPED_TRACE(plot);
        PlotRun run;
        run.reader->SetFixedSpaceDefault(true);
        run.Run(plot);
        EXPECT_EQ(run.Pen(), (POINT{x, 0}));
    }

    PlotRun slant;
    slant.Run("SL0.5;");
    EXPECT_EQ(slant.reader->m_dSlant, 0.5);
    slant.Run("SL;");
    EXPECT_EQ(slant.reader->m_dSlant, 0);
}

TEST(HpglLabels, FontDefinitionsAndCharacterSets)
{
    struct Case {
        const char* plot;
        int current, alternate;
    };
    const Case cases[] = {
        {"CS5;", 5, 0},         {"DF;CS5;CS7;", 5, 0}, {"AD2,1,1,14;", 0, 0}, {"AD1,33;", 0, 33},
        {"AD1,33;SA;", 33, 33}, {"SD1,33;", 33, 0},    {"CS5;SS;", 21, 0},    {"SD1,14;CS5;", 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(c.plot);
        EXPECT_EQ(run.reader->m_nCharSet, c.current);
        EXPECT_EQ(run.reader->m_nAltCharSet, c.alternate);
    }

    // Kinds outside 1 to 7 take no value; a missing stroke weight is 0.
    PlotRun sd;
    sd.Run("SD9,2,0,3,10,4,14,6;");
    EXPECT_EQ(sd.reader->m_stdFont.spacing, 0);
    EXPECT_EQ(sd.reader->m_stdFont.pitch, 10);
    EXPECT_EQ(sd.reader->m_stdFont.height, 14);
    EXPECT_EQ(sd.reader->m_stdFont.weight, 0);
    EXPECT_FALSE(sd.reader->m_bFontSelected);
}

TEST(HpglLabels, CharacterSetsMapTheLabelBytes)
{
    const auto geometry = [](const std::string& plot) {
        PlotRun run;
        run.Run(Plot(plot + kEtx));
        return std::make_pair(Geometry(run.sink.Lines()), run.Pen());
    };
    // Set 33 draws its braces and tilde as the glyphs 204, 206, 207 and 222.
    EXPECT_EQ(geometry("CS33;LB{|}~"), geometry("LB\xCC\xCE\xCF\xDE"));
    EXPECT_NE(geometry("LB{|}~"), geometry("LB\xCC\xCE\xCF\xDE"));

    // Shift out, byte, shift in: one glyph of the alternate set; the standard set follows.
    PlotRun shifted;
    shifted.Run(Plot(std::string("AD1,33;LB\x0E{\x0F") + kEtx));
    EXPECT_EQ(Geometry(shifted.sink.Lines()), geometry("LB\xCC").first);
    EXPECT_EQ(shifted.reader->m_nCharSet, 21);

    // It counts as one character cell in fixed spacing: two cells of 60 / 0.67 for two glyphs.
    PlotRun fixed;
    fixed.Run(Plot(std::string("SD2,0;AD1,33;LB\x0E{\x0F"
                               "A") +
                   kEtx));
    EXPECT_EQ(fixed.Pen(), (POINT{179, 0}));
}

TEST(HpglLabels, MergeControlAndWindowApplyToGlyphStrokes)
{
    PlotRun merged;
    merged.Run(Plot(std::string("MC1,170;LBHELLO") + kEtx + "UC99,4,0;"));
    EXPECT_TRUE(Geometry(merged.sink.Lines()).empty());
    EXPECT_EQ(merged.Of("BeginText").size(), 1u);

    // The clip moves the outside end first.
    PlotRun clipped;
    clipped.Run(Plot(std::string("IW0,0,1000,30;LBI") + kEtx));
    EXPECT_EQ(Geometry(clipped.sink.Lines()), Lines{"Line 0 30 0 0"});
}

TEST(HpglLabels, StrokeWidthFollowsTheFontAndThePlotterSize)
{
    struct Case {
        const char* plot;
        Lines widths;
    };
    const Case cases[] = {
        {"", {"SetPenWidth 11", "SetPenWidth 0"}},
        // Weight 9999 keeps the pen's own width.
        {"SD6,9999;", {"SetPenWidth 0"}},
        // trunc(0.11 * min(400, 300) * 1.13^3)
        {"SI0.5,1;SD6,3;", {"SetPenWidth 47", "SetPenWidth 0"}},
        // The size in user units is the same text on the plotter: the width must not change.
        {"IP0,0,10000,10000;SC0,100,0,100;", {"SetPenWidth 11", "SetPenWidth 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        PlotRun run;
        run.Run(Plot(std::string(c.plot) + "LBI" + kEtx));
        EXPECT_EQ(run.Of("SetPenWidth"), c.widths);
    }
}

TEST(HpglLabels, SymbolModeMarksThePlottedPoints)
{
    // Each mark is the glyph with its origin half a character left of and below the point.
    PlotRun label;
    label.Run(Plot(std::string("PA70,40;LB*") + kEtx + "PA170,40;LB*" + kEtx));
    PlotRun marks;
    marks.Run("SM*;PA100,100,200,100;");
    EXPECT_EQ(Geometry(marks.sink.Lines()), Geometry(label.sink.Lines()));
    EXPECT_EQ(marks.Pen(), (POINT{200, 100}));
    EXPECT_TRUE(marks.Of("BeginText").empty());

    PlotRun off;
    off.Run("SM*;SM;PA100,100;");
    EXPECT_TRUE(Geometry(off.sink.Lines()).empty());
    EXPECT_EQ(off.reader->m_cSymbolMode, 0);

    // Marks inside an encoded polyline leave its run whole.
    PlotRun pe;
    pe.Run("SM*;PE" + qx::test::PeNumber(100) + qx::test::PeNumber(0) + qx::test::PeNumber(100) +
           qx::test::PeNumber(0) + ";");
    const Lines g = Geometry(pe.sink.Lines());
    EXPECT_EQ(std::count(g.begin(), g.end(), "Polyline 3 0,0 100,0 200,0"), 1) << qx::test::JoinLines(g);
    EXPECT_EQ(pe.Pen(), (POINT{200, 0}));
}

TEST(HpglLabels, UserDefinedCharacterDrawsOnItsGrid)
{
    PlotRun run;
    run.Run("PA0,0;UC99,4,0,0,8,-99,0,-8;");
    // Across: 4 * 60 / 4; up: 8 * 2/3 * 120 / 4.
    EXPECT_EQ(Geometry(run.sink.Lines()), (Lines{"Line 0 0 60 0", "Line 60 0 60 160"}));
    EXPECT_EQ(run.Pen(), (POINT{90, 0}));
    const Lines widths = run.Of("SetPenWidth");
    ASSERT_GE(widths.size(), 2u);
    EXPECT_EQ(widths[widths.size() - 2], "SetPenWidth 11");
    EXPECT_EQ(widths.back(), "SetPenWidth 0");

    // Neither turned by the label direction nor slanted; a missing dy ends the character.
    PlotRun turned;
    turned.Run("DI0,1;SL1;UC99,4,0,4;");
    EXPECT_EQ(Geometry(turned.sink.Lines()), Lines{"Line 0 0 60 0"});
    EXPECT_EQ(turned.Pen(), (POINT{90, 0}));
}
