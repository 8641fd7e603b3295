// Grey scaling and dithering of images for monochrome raster output.
#include "model/Dither.h"
#include "model/GreyScale.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qx::model;
using qx::PackedDib;

namespace {

// A 24-bit image whose pixel (x, y from the top) is colour(x, y) as 0xRRGGBB.
PackedDib Rgb24(int width, int height, const std::function<int(int, int)>& colour)
{
    PackedDib dib = PackedDib::Create(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib.ScanLineFromTop(y);
        for (int x = 0; x < width; ++x) {
            const int c = colour(x, y);
            row[3 * x] = static_cast<BYTE>(c);
            row[3 * x + 1] = static_cast<BYTE>(c >> 8);
            row[3 * x + 2] = static_cast<BYTE>(c >> 16);
        }
    }
    return dib;
}

int Bit(const PackedDib& dib, int x, int y)
{
    return (dib.ScanLineFromTop(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

TEST(GreyScale, PrimaryColoursAndWhite)
{
    const int colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
    const BYTE expected[] = {76, 149, 29, 255, 0};
    const PackedDib src = Rgb24(5, 1, [&](int x, int) { return colours[x]; });
    const PackedDib grey = ScalePackedDibToGray(src, 1.0, 1.0);
    ASSERT_FALSE(grey.isNull());
    EXPECT_EQ(grey.BitCount(), 8);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(grey.ScanLineFromTop(0)[x], expected[x]) << x;
}

TEST(GreyScale, ScalingSamplesTheNearestSourcePixel)
{
    // Each source pixel's grey tells its column and row.
    const PackedDib src = Rgb24(10, 10, [](int x, int y) { return (x * 20) | ((y * 20) << 8); });
    struct Case {
        double factor;
        int size;
        int step;
    };
    for (const Case c : {Case{0.5, 5, 2}, Case{0.25, 3, 4}, Case{2.0, 20, 0}}) {
        const PackedDib grey = ScalePackedDibToGray(src, c.factor, c.factor);
        ASSERT_FALSE(grey.isNull()) << c.factor;
        EXPECT_EQ(grey.Width(), c.size) << c.factor;
        EXPECT_EQ(grey.RowCount(), c.size) << c.factor;
        for (int i = 0; i < c.size; ++i)
            for (int j = 0; j < c.size; ++j) {
                const int sx = static_cast<int>(j / c.factor), sy = static_cast<int>(i / c.factor);
                EXPECT_EQ(grey.ScanLineFromTop(i)[j], GreyOf(0, sy * 20, sx * 20))
                    << c.factor << " at " << j << "," << i;
            }
    }
    // The result carries a grey ramp, no image size and no resolution.
    const PackedDib grey = ScalePackedDibToGray(src, 0.5, 0.5);
    EXPECT_EQ(grey.PaletteEntries(), 256);
    EXPECT_EQ(grey.PaletteEntry(128) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(grey.SizeImage(), 0u);
    EXPECT_EQ(grey.XPelsPerMeter(), 0);
}

TEST(GreyScale, RefusesWhatItCannotScale)
{
    EXPECT_TRUE(ScalePackedDibToGray(PackedDib(), 1, 1).isNull());
    EXPECT_TRUE(ScalePackedDibToGray(PackedDib::Create(4, 4, 8), 1, 1).isNull());
    const PackedDib src = Rgb24(4, 4, [](int, int) { return 0; });
    EXPECT_TRUE(ScalePackedDibToGray(src, 0, 1).isNull());
    EXPECT_TRUE(ScalePackedDibToGray(src, 1, -2).isNull());
}

TEST(GreyScale, GrayRampSteps)
{
    BYTE table[16 * 4];
    std::fill(std::begin(table), std::end(table), 0xEE);
    FillGrayRamp(table, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(table[4 * i], 16 * i);
        EXPECT_EQ(table[4 * i + 2], 16 * i);
        EXPECT_EQ(table[4 * i + 3], 0xEE); // reserved bytes untouched
    }
}

TEST(Dither, UniformGreyAlternatesAndOddRowsRunRightToLeft)
{
    // Mid grey from the left: 128 is not above 128, so black; the carried 64 makes the next
    // pixel white, and so on.
    const PackedDib grey = DitherDib(Rgb24(8, 1, [](int, int) { return 0x808080; }), 1);
    ASSERT_FALSE(grey.isNull());
    EXPECT_EQ(grey.ScanLineFromTop(0)[0], 0x55);
    // Under an exactly white row (no error passed down) the second row is scanned from the
    // right: its rightmost pixel comes first, gets no carry and is black.
    const PackedDib two = DitherDib(Rgb24(8, 2, [](int, int y) { return y == 0 ? 0xFFFFFF : 0x808080; }), 1);
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(two.ScanLineFromTop(0)[0], 0xFF);
    EXPECT_EQ(two.ScanLineFromTop(1)[0], 0xAA);
}

TEST(Dither, WhiteSetsAndBlackClearsEveryPixel)
{
    for (int colour : {0xFFFFFF, 0x000000}) {
        const PackedDib out = DitherDib(Rgb24(13, 5, [&](int, int) { return colour; }), 1);
        ASSERT_FALSE(out.isNull());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                EXPECT_EQ(Bit(out, x, y), colour ? 1 : 0);
    }
}

TEST(Dither, ResultHeaderAndPalette)
{
    const PackedDib src = Rgb24(3, 2, [](int, int) { return 0xFFFFFF; });
    struct Case {
        int depth;
        int entry;
        DWORD colour;
    };
    for (const Case c : {Case{1, 1, 0xFFFFFF}, Case{4, 8, 0xC0C0C0}, Case{4, 3, 0x808000},
                         Case{8, 40, 0x484848}, Case{8, 255, 0xFFFFFF}, Case{8, 1, 0x002800}}) {
        const PackedDib out = DitherDib(src, c.depth);
        ASSERT_FALSE(out.isNull()) << c.depth;
        EXPECT_EQ(out.BitCount(), c.depth);
        EXPECT_EQ(out.ClrUsed(), 1u << c.depth);
        EXPECT_EQ(out.XPelsPerMeter(), 2953);
        EXPECT_EQ(out.SizeImage(), out.Stride() * 2);
        EXPECT_EQ(out.PaletteEntry(c.entry) & 0xFFFFFF, c.colour) << c.depth << " " << c.entry;
    }
    // A 4-bit row of three white pixels: both halves of byte 0 and the high half of byte 1.
    const PackedDib four = DitherDib(src, 4);
    EXPECT_EQ(four.ScanLineFromTop(0)[0], 0xFF);
    EXPECT_EQ(four.ScanLineFromTop(0)[1], 0xF0);
}

TEST(Dither, NearestPaletteColour)
{
    const DitherPalette vga = BuildDitherPalette(4);
    EXPECT_EQ(FindNearestPaletteColor(vga, 200, 200, 200), 8);
    EXPECT_EQ(FindNearestPaletteColor(vga, 255, 255, 255), 15);
    EXPECT_EQ(FindNearestPaletteColor(vga, 0, 0, 0), 0);
    // A full channel counts a difference above 50 as 50 more: light grey (192, 192, 192) is
    // nearer by plain distance, white wins.
    EXPECT_EQ(FindNearestPaletteColor(vga, 255, 200, 200), 15);
    EXPECT_EQ(FindNearestPaletteColor(vga, 254, 200, 200), 8);
    // The inverse map answers for a level triple what the search answers for its colour.
    const DitherPalette p8 = BuildDitherPalette(8);
    for (int r : {0, 5, 15})
        for (int g : {0, 9, 15})
            for (int b : {3, 15})
                EXPECT_EQ(p8.inverse[(r << 8) | (b << 4) | g],
                          FindNearestPaletteColor(p8, kDitherLevels[r], kDitherLevels[g], kDitherLevels[b]));
}

TEST(Dither, ColourImageKeepsItsMeanColour)
{
    // Error diffusion keeps the average: a flat orange dithered to 4 and 8 bits averages back
    // to about orange.
    const int w = 64, h = 64;
    const PackedDib src = Rgb24(w, h, [](int, int) { return 0xE08040; });
    for (int depth : {4, 8}) {
        const PackedDib out = DitherDib(src, depth);
        ASSERT_FALSE(out.isNull());
        long long r = 0, g = 0, b = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const BYTE* row = out.ScanLineFromTop(y);
                const int index = depth == 8 ? row[x] : (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4);
                const DWORD q = out.PaletteEntry(index);
                r += (q >> 16) & 0xFF;
                g += (q >> 8) & 0xFF;
                b += q & 0xFF;
            }
        EXPECT_NEAR(r / (w * h), 0xE0, 12) << depth;
        EXPECT_NEAR(g / (w * h), 0x80, 12) << depth;
        EXPECT_NEAR(b / (w * h), 0x40, 12) << depth;
    }
}

TEST(Dither, SourceDepthsAndRefusals)
{
    // A grey 8-bit image from the scaler dithers like its 24-bit original.
    const PackedDib src = Rgb24(16, 4, [](int x, int) { return x < 8 ? 0xFFFFFF : 0; });
    const PackedDib fromGrey = DitherDib(ScalePackedDibToGray(src, 1, 1), 1);
    const PackedDib direct = DitherDib(src, 1);
    ASSERT_FALSE(fromGrey.isNull());
    EXPECT_EQ(fromGrey.bytes(), direct.bytes());
    // A 1-bit source is black and white whatever its colour table says.
    PackedDib mono = PackedDib::Create(8, 1, 1);
    mono.ScanLineFromTop(0)[0] = 0xF0;
    EXPECT_EQ(DitherDib(mono, 1).ScanLineFromTop(0)[0], 0xF0);
    // Rows handed apart from the header must cover the image.
    EXPECT_TRUE(DitherDib(mono, 1, mono.Bits(), 3).isNull());
    EXPECT_EQ(DitherDib(mono, 1, mono.Bits(), 4).ScanLineFromTop(0)[0], 0xF0);

    // 16-bit pixels: 5-5-5 unless BI_BITFIELDS masks give 5-6-5, where the top bit is red.
    std::vector<BYTE> block(40 + 12 + 4, 0);
    const BYTE header[] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 16, 0, 3, 0, 0, 0};
    std::copy(std::begin(header), std::end(header), block.begin());
    const BYTE masks[] = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    std::copy(std::begin(masks), std::end(masks), block.begin() + 40);
    block[52] = 0x00;
    block[53] = 0x80; // the first pixel: half red in 5-6-5, black in 5-5-5
    const PackedDib rgb565 = PackedDib::FromBytes(block);
    ASSERT_FALSE(rgb565.isNull());
    EXPECT_EQ(DitherDib(rgb565, 4).ScanLineFromTop(0)[0] >> 4, 1); // (128, 0, 0)
    block[16] = 0; // BI_RGB: the masks are now pixels of a taller block, so rebuild the rows
    std::vector<BYTE> plain(block.begin(), block.begin() + 40);
    plain.insert(plain.end(), {0x00, 0x80, 0x00, 0x00});
    const PackedDib rgb555 = PackedDib::FromBytes(plain);
    ASSERT_FALSE(rgb555.isNull());
    EXPECT_EQ(DitherDib(rgb555, 4).ScanLineFromTop(0)[0] >> 4, 0);

    EXPECT_TRUE(DitherDib(src, 2).isNull());
    EXPECT_TRUE(DitherDib(src, 24).isNull());
    EXPECT_TRUE(DitherDib(PackedDib(), 1).isNull());
}

} // namespace
