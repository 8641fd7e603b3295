// The escape interpreter inside a plot file: mode switches, parameter groups, raster transfer and
// placement, palettes and the hand-over of merge values to the loader front.
#include "RtlTestUtil.h"

#include "codec/CCITTG4Compressor.h"

#include <gtest/gtest.h>

using qx::test::Bytes;
using qx::test::Esc;
using qx::test::RtlRun;

namespace {

// A 16-pixel, three-row raster of unencoded rows at 300 dpi, entered with the cursor at the pen.
QByteArray SmallRaster()
{
    QByteArray p = Esc("~%1A~*t300R~*r16S~*r1A");
    for (int row = 0; row < 3; ++row)
        p += Esc("~*b2W") + Bytes({0xAA, 0x55});
    return p + Esc("~*rB");
}

constexpr int kSrcCopy = 0xCC0020;

} // namespace

TEST(RtlInterpreter, RasterLandsAtThePenWithPlotterUnitsPerDot)
{
    RtlRun run;
    run.Run("IN;PU1016,2032;" + SmallRaster() + "PA0,0;PD100,0;");
    // Portrait, RO 0: the raster is turned a quarter, rows running along x (3 rows = 10 units),
    // the 16 dots of a row upwards (16 * 1016 / 300 = 54 units).
    const auto bitmaps = run.Of("Bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0], "Bitmap 1016 2032 1026 2086 3x16x1 " + std::to_string(kSrcCopy) + " 1");
    EXPECT_EQ(run.Of("Line"), std::vector<std::string>{"Line 0 0 100 0"});
}

TEST(RtlInterpreter, RasterOffSkipsTheDataAndLaterHpglParses)
{
    RtlRun run(false);
    // Method 5 blocks too must be passed over whole.
    const QByteArray adaptive =
        Esc("~*b5M~*b9W") + Bytes({0x00, 0x00, 0x02, 0x50, 0x44, 0x04, 0x00, 0x03, 0x50});
    run.Run("IN;" + SmallRaster() + Esc("~%1A~*r16S~*r1A") + adaptive + Esc("~*rB") + "PA0,0;PD100,0;");
    EXPECT_TRUE(run.Of("Bitmap").empty());
    EXPECT_EQ(run.Of("Line"), std::vector<std::string>{"Line 0 0 100 0"});
}

TEST(RtlInterpreter, ModeSwitchesLeaveOrStay)
{
    struct Case {
        const char* sequence;
        bool leaves;
    } cases[] = {
        {"~%-12345X", true}, {"~%12345X", true}, {"~%0B", true},  {"~%1B", true},  {"~*rB", true},
        {"~%B", true},       {"~%10B", false},   {"~*rC", false}, {"~%0A", false}, {"~E", false},
    };
    for (const Case& c : cases) {
        RtlRun run;
        run.Run(Esc("IN;~%1A") + Esc(c.sequence) + "PA0,0;PD100,0;");
        EXPECT_EQ(run.Of("Line").size(), c.leaves ? 1u : 0u) << c.sequence;
    }
}

TEST(RtlInterpreter, ParameterGroupsGoOnAfterDigits)
{
    RtlRun run;
    // Method 2 and the transfer in one group: 960 pixels are 120 bytes, 60 runs of two.
    QByteArray row;
    for (int i = 0; i < 60; ++i)
        row += Bytes({0xFF, i});
    run.Run(Esc("~%1A~*r960S~*r1T~*r1A~*b2m120W") + row + Esc("~*rB"));
    EXPECT_EQ(run.reader->m_nCompressionMethod, 2);
    ASSERT_EQ(run.sink.Bitmaps().size(), 1u);

    // 0.5 reads as 0 then 5; X and Y of the cursor group end it at once.
    RtlRun widths;
    widths.Run(Esc("~%1A~*c0.5X~*p7x9Y3X~*rB"));
    EXPECT_EQ(widths.State().destWidth, 5);
    EXPECT_EQ(widths.State().sourceWidth, 2); // 5 decipoints at 300 dpi
}

TEST(RtlInterpreter, CursorAndResolution)
{
    struct Case {
        const char* plot;
        int x, y;
    } cases[] = {
        // Landscape (PS length below width): X and Y move as written.
        {"PS1000,2000;~%0A~*p300X~*t600R~*rB", 600, 0},
        {"PS1000,2000;~%0A~*p100X~*t600R~*rB", 199, 0},
        {"PS1000,2000;~%0A~*p100x+5x-2Y~*rB", 105, -2},
        // Portrait at RO 0: the raster is turned, X runs down and Y across.
        {"~%0A~*p30x40Y~*rB", 40, -30},
    };
    for (const Case& c : cases) {
        RtlRun run;
        run.Run(Esc(c.plot));
        EXPECT_EQ(run.reader->m_nCursorX, c.x) << c.plot;
        EXPECT_EQ(run.reader->m_nCursorY, c.y) << c.plot;
    }
}

TEST(RtlInterpreter, PaletteStackHoldsSixtyFourEntries)
{
    RtlRun run;
    QByteArray p = Esc("~%0A~*r-4U");
    for (int i = 0; i < 65; ++i)
        p += Esc("~*p0P");
    run.Run(p + Esc("~*rB"));
    EXPECT_EQ(run.State().paletteStack.size(), 64u);

    RtlRun empty;
    empty.Run(Esc("~%0A~*r-3U~*p1P~*rB"));
    EXPECT_EQ(empty.State().bitsPerIndex, 3);
    EXPECT_TRUE(empty.State().paletteStack.empty());

    RtlRun popped;
    popped.Run(Esc("~%0A~*r-4U~*p0P~*r-3U~*p1P~*rB"));
    EXPECT_EQ(popped.State().bitsPerIndex, 4);
    EXPECT_EQ(popped.State().palette[1].red, 0); // the 16-entry palette's black
}

TEST(RtlInterpreter, MergeValuePassesToTheLoaderFrontUnchanged)
{
    RtlRun run;
    run.Run("IN;TR0;MC1,226;PU0,0;" + SmallRaster());
    // The interpreter hands on the HP value and its own transparency; the loader front alone
    // makes 226 a transparent copy.
    ASSERT_EQ(run.reader->rops, std::vector<int>{226});
    EXPECT_EQ(run.reader->transparents, std::vector<int>{0});
    const auto bitmaps = run.Of("Bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_TRUE(bitmaps[0].ends_with(" " + std::to_string(kSrcCopy) + " 1")) << bitmaps[0];
    // 226 on a 1-bit raster inverts its palette.
    EXPECT_EQ(run.sink.Bitmaps()[0].PaletteEntry(0), 0u);
    // Leaving hands the raster's merge value back to HPGL as a pen mix.
    EXPECT_EQ(run.reader->m_nMergeControl, 226);
}

TEST(RtlInterpreter, KnownHeightEndsTheImageAndMovesTheCursorDown)
{
    RtlRun run;
    // RO 180: not turned; two images of 4 rows each, the second right below the first.
    QByteArray p = Esc("RO180;~%0A~*t300R~*r16S~*r4T~*r1A");
    for (int i = 0; i < 8; ++i)
        p += Esc("~*b2W") + Bytes({0xFF, 0xFF});
    run.Run(p + Esc("~*rB"));
    const auto bitmaps = run.Of("Bitmap");
    ASSERT_EQ(bitmaps.size(), 2u);
    EXPECT_EQ(run.reader->m_nCursorY, 8);
    EXPECT_NE(bitmaps[0], bitmaps[1]);
}

TEST(RtlInterpreter, WidthFromThePlotSize)
{
    RtlRun run;
    // A V transfer without a source width: PS width 24384 plotter units at 300 dpi.
    run.Run(Esc("PS30000,24384;~%0A~*r1A~*b1V") + Bytes({0xFF}) + Esc("~*b1W") + Bytes({0xFF}) + Esc("~*rB"));
    EXPECT_EQ(run.State().sourceWidth, 7200);
}

TEST(RtlInterpreter, GroupFourBlockFillsTheImage)
{
    // A 24 x 3 picture: a diagonal of set bytes.
    const std::vector<BYTE> rows = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    const std::vector<BYTE> code = qx::g4::EncodeG4(rows.data(), 3, 24, 3);
    ASSERT_FALSE(code.empty());
    const QByteArray data = QByteArray(4, '\0') + QByteArray(reinterpret_cast<const char*>(code.data()),
                                                             static_cast<int>(code.size()));
    const QByteArray block = Esc("~*b8M~*b") + QByteArray::number(data.size()) + "W" + data;

    RtlRun known;
    // Landscape and RO 0: the image is turned half round, so row 0 is the picture's bottom.
    known.Run(Esc("PS1000,2000;~%0A~*r24S~*r3T~*r1A") + block + "PA0,0;PD100,0;");
    ASSERT_EQ(known.sink.Bitmaps().size(), 1u);
    const qx::PackedDib& dib = known.sink.Bitmaps()[0];
    ASSERT_EQ(dib.Width(), 24);
    ASSERT_EQ(dib.RowCount(), 3);
    EXPECT_EQ(dib.ScanLine(0)[2], 0xFF); // top source row, mirrored
    EXPECT_EQ(dib.ScanLine(2)[0], 0xFF);
    // The image ended by itself; the rest of the section still reads.
    EXPECT_EQ(known.Of("Line").size(), 0u);

    RtlRun unknown;
    unknown.Run(Esc("PS1000,2000;~%0A~*r24S~*r1A") + block + Esc("~*rB"));
    EXPECT_TRUE(unknown.sink.Bitmaps().empty());
}

TEST(RtlInterpreter, AdaptiveBlockRowsAndConfiguredColour)
{
    RtlRun run;
    // Eight-bit indexed by pixel through a configure-image-data block, then one adaptive block:
    // a row of 4 bytes, two blank rows, one repeat of the seed.
    const QByteArray cid = Esc("~*v6W") + Bytes({0, 1, 8, 8, 8, 8});
    const QByteArray adaptive = Bytes({0x00, 0x00, 0x04, 1, 2, 3, 4, 0x04, 0x00, 0x02, 0x05, 0x00, 0x01});
    run.Run(Esc("PS1000,2000;~%0A") + cid + Esc("~*r4S~*r1A~*b5M~*b") + QByteArray::number(adaptive.size()) +
            "W" + adaptive + Esc("~*rB"));
    ASSERT_EQ(run.sink.Bitmaps().size(), 1u);
    const qx::PackedDib& dib = run.sink.Bitmaps()[0];
    EXPECT_EQ(dib.BitCount(), 8);
    EXPECT_EQ(dib.RowCount(), 4);
    // Default colour palette: index 1 red.
    EXPECT_EQ(dib.PaletteEntry(1), 0x00FF0000u);
}
