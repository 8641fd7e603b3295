// Downloaded bitmap fonts: which font a download lands in, which one prints, where a glyph lands.
#include "RtlTestUtil.h"

#include <gtest/gtest.h>

using qx::test::Bytes;
using qx::test::Esc;
using qx::test::RtlRun;

namespace {

// A character descriptor (first block) for a glyph of width x height dots, all ink.
QByteArray Glyph(int width, int height, int left = 0, int top = 0)
{
    QByteArray b = Bytes({4, 0, 14, 1, 0, 0, (left >> 8) & 0xFF, left & 0xFF, (top >> 8) & 0xFF, top & 0xFF,
                          width >> 8, width & 0xFF, height >> 8, height & 0xFF, 0, 0});
    b += QByteArray(((width + 7) / 8) * height, '\xff');
    return b;
}

QByteArray Download(const QByteArray& block)
{
    return Esc("~(s") + QByteArray::number(block.size()) + "W" + block;
}

QByteArray Header(int id)
{
    return Esc("~*c") + QByteArray::number(id) + Esc("D~)s4W") + QByteArray(4, '\0');
}

} // namespace

TEST(RtlSoftFont, DownloadGoesToTheFontIdPrintingUsesTheSelectedFont)
{
    RtlRun run;
    QByteArray p = Esc("IN;~%1A") + Header(7) + Esc("~*c65E") + Download(Glyph(8, 2));
    p += Header(5);                                          // 5 becomes current
    p += Esc("~(7X") + Esc("~*c5D") + Download(Glyph(4, 4)); // into 5 while 7 is selected
    p += "AA";                                               // printed in 7, same position
    p += Esc("~(5X") + "A" + Esc("~*rB");
    run.Run(p);
    const auto bitmaps = run.Of("Bitmap");
    ASSERT_EQ(bitmaps.size(), 3u);
    EXPECT_NE(bitmaps[0].find(" 8x2x1 "), std::string::npos) << bitmaps[0];
    EXPECT_EQ(bitmaps[0], bitmaps[1]);
    EXPECT_NE(bitmaps[2].find(" 4x4x1 "), std::string::npos) << bitmaps[2];
}

TEST(RtlSoftFont, ContinuationBlocksAppendWithoutTheirHeader)
{
    RtlRun run;
    QByteArray first = Glyph(8, 4);
    first.chop(2); // the last two rows come in a continuation
    const QByteArray more = Bytes({4, 1, 0xFF, 0xFF});
    run.Run(Esc("~%0A") + Header(1) + Esc("~*c66E") + Download(first) + Download(more) + Esc("~*c67E") +
            Download(more) + Esc("~*rB"));
    const SoftFont& font = *run.State().fonts.at(0);
    EXPECT_EQ(font.BlockLength(66), static_cast<std::size_t>(first.size() + more.size() - 2));
    EXPECT_FALSE(font.HasGlyph(67)); // a continuation without a first block is discarded
}

TEST(RtlSoftFont, GlyphsWhollyOutsideTheInputWindowAreDropped)
{
    struct Case {
        const char* pen;
        bool emitted;
    } cases[] = {
        {"PU0,100;", false},   // 8 dots wide ending left of x = 2000
        {"PU1980,100;", true}, // overlapping the window's left edge: emitted whole
    };
    for (const Case& c : cases) {
        RtlRun run;
        run.Run("IN;IW2000,0,6000,6000;" + QByteArray(c.pen) + Esc("~%1A") + Header(3) + Esc("~*c65E") +
                Download(Glyph(8, 8, 0, 8)) + Esc("~&p1XA~*rB"));
        EXPECT_EQ(run.Of("Bitmap").size(), c.emitted ? 1u : 0u) << c.pen;
    }
}

TEST(RtlSoftFont, ShortOrStrayBlocksAreHarmless)
{
    RtlRun run;
    // A descriptor cut short, a download for a font never defined, a code out of range.
    run.Run(Esc("~%0A") + Header(2) + Esc("~*c65E") + Download(Bytes({4, 0, 14})) + Esc("~*c9D~*c66E") +
            Download(Glyph(8, 1)) + Esc("~*c2D~*c300E") + Download(Glyph(8, 1)) + "AB" + Esc("~*rB"));
    EXPECT_TRUE(run.Of("Bitmap").empty());
    ASSERT_EQ(run.State().fonts.size(), 1u);
    EXPECT_TRUE(run.State().fonts[0]->HasGlyph(65));
    EXPECT_EQ(run.State().fonts[0]->GlyphWidth(65), 0);

    // A descriptor claiming 60000 rows with two present draws the two.
    RtlRun tall;
    QByteArray claim = Glyph(8, 2);
    claim[12] = static_cast<char>(60000 >> 8);
    claim[13] = static_cast<char>(60000 & 0xFF);
    tall.Run(Esc("~%0A") + Header(2) + Esc("~*c67E") + Download(claim) + "C" + Esc("~*rB"));
    const auto bitmaps = tall.Of("Bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_NE(bitmaps[0].find(" 8x2x1 "), std::string::npos) << bitmaps[0];
}
