#include "util/ColorHelpers.h"
#include "util/Scramble.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qx::util;

namespace {

// A packed DIB header followed by the given table (blue, green, red, reserved per entry).
std::vector<BYTE> DibHeader(int bitCount, DWORD clrUsed, const std::vector<BYTE>& table = {},
                            DWORD compression = 0)
{
    std::vector<BYTE> b(40, 0);
    auto put32 = [&b](std::size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 2);
    put32(8, 2);
    b[12] = 1;
    b[14] = static_cast<BYTE>(bitCount);
    put32(16, compression);
    put32(32, clrUsed);
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

} // namespace

TEST(ColorHelpers, PaletteOfA24BitDibIsAColourCube)
{
    const auto palette = CreateDibPalette(DibHeader(24, 0));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->palVersion, 0x300);
    ASSERT_EQ(palette->palPalEntry.size(), 256u);
    EXPECT_EQ(palette->palPalEntry[0], (PaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(palette->palPalEntry[7], (PaletteEntry{224, 0, 0, 0}));
    EXPECT_EQ(palette->palPalEntry[8], (PaletteEntry{0, 32, 0, 0}));
    EXPECT_EQ(palette->palPalEntry[64], (PaletteEntry{0, 0, 64, 0}));
    EXPECT_EQ(palette->palPalEntry[255], (PaletteEntry{224, 224, 192, 0}));
}

TEST(ColorHelpers, PaletteOfAColourTable)
{
    // Two entries stored blue, green, red: (r=3, g=2, b=1) and (r=30, g=20, b=10).
    const std::vector<BYTE> table = {1, 2, 3, 99, 10, 20, 30, 99};
    auto palette = CreateDibPalette(DibHeader(1, 0, table));
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->palPalEntry.size(), 2u);
    EXPECT_EQ(palette->palPalEntry[0], (PaletteEntry{3, 2, 1, 0}));
    EXPECT_EQ(palette->palPalEntry[1], (PaletteEntry{30, 20, 10, 0}));

    // biClrUsed wins over the depth; an 8-bit DIB with one used colour has a one-entry palette.
    palette = CreateDibPalette(DibHeader(8, 1, {5, 6, 7, 0}));
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->palPalEntry.size(), 1u);
    EXPECT_EQ(palette->palPalEntry[0], (PaletteEntry{7, 6, 5, 0}));

    // Behind the BI_BITFIELDS masks of a 16-bit DIB with a table.
    std::vector<BYTE> masked(12, 0xFF);
    masked.insert(masked.end(), {9, 8, 7, 0});
    palette = CreateDibPalette(DibHeader(16, 1, masked, 3));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->palPalEntry[0], (PaletteEntry{7, 8, 9, 0}));
}

TEST(ColorHelpers, NoPaletteForOtherOrDamagedDibs)
{
    EXPECT_FALSE(CreateDibPalette(DibHeader(16, 0)));
    EXPECT_FALSE(CreateDibPalette(DibHeader(32, 0)));
    EXPECT_FALSE(CreateDibPalette(std::span<const BYTE>()));
    // A table that runs past the block, and a biClrUsed far beyond it.
    EXPECT_FALSE(CreateDibPalette(DibHeader(8, 0, std::vector<BYTE>(100))));
    EXPECT_FALSE(CreateDibPalette(DibHeader(24, 0xFFFF)));
    // A header size larger than the block.
    std::vector<BYTE> bad = DibHeader(1, 0, std::vector<BYTE>(8));
    bad[0] = 200;
    EXPECT_FALSE(CreateDibPalette(bad));
}

TEST(ColorHelpers, PaletteOfAPackedDib)
{
    qx::PackedDib dib = qx::PackedDib::Create(4, 4, 4);
    ASSERT_TRUE(dib);
    dib.SetPaletteEntry(15, 10, 20, 30);
    const auto palette = CreateDibPalette(dib);
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->palPalEntry.size(), 16u);
    EXPECT_EQ(palette->palPalEntry[15], (PaletteEntry{10, 20, 30, 0}));
}

TEST(ColorHelpers, AdjustColorToBackgroundThreshold)
{
    struct Case {
        COLORREF background, color, expected;
    };
    const Case cases[] = {
        {RGB(0, 0, 0), RGB(10, 10, 10), RGB(10, 10, 10)},   // sum 30: kept
        {RGB(0, 0, 0), RGB(10, 10, 9), RGB(255, 255, 255)}, // sum 29: the complement
        {RGB(255, 255, 255), RGB(250, 250, 250), RGB(0, 0, 0)},
        {RGB(100, 150, 200), RGB(110, 140, 205), RGB(155, 105, 55)},  // 10 + 10 + 5 = 25
        {RGB(100, 150, 200), RGB(110, 140, 210), RGB(110, 140, 210)}, // 10 + 10 + 10 = 30
        {RGB(255, 255, 255) | 0xFF000000u, RGB(255, 255, 255),
         RGB(0, 0, 0)}, // top byte of the complement is 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustColorToBackground(c.background, c.color), c.expected) << std::hex << c.color;
}

TEST(Scramble, EachRoutineIsItsOwnInverse)
{
    std::u16string wide = u"Secret\u00e9";
    const std::u16string original = wide;
    XorScrambleW(wide, 0x1234, wide.size());
    EXPECT_NE(wide, original);
    EXPECT_EQ(wide[0], static_cast<char16_t>(u'S' ^ 0x1234));
    XorScrambleW(wide, 0x1234, wide.size());
    EXPECT_EQ(wide, original);

    std::string narrow = "pass";
    XorScrambleBytes(narrow, 0x155, narrow.size());
    EXPECT_EQ(static_cast<BYTE>(narrow[0]), static_cast<BYTE>('p' ^ 0x55)); // the mask's low byte
    XorScrambleBytes(narrow, 0x55, narrow.size());
    EXPECT_EQ(narrow, "pass");

    std::u16string fixed = u"\u0141a";
    EXPECT_EQ(XorScrambleWFixed(fixed, 0, 1), 1u);
    EXPECT_EQ(fixed[0], static_cast<char16_t>(0x0141 ^ kScrambleByteMask)); // high byte unchanged
    EXPECT_EQ(fixed[1], u'a');                                              // beyond count
    // A count beyond the buffer stops at its end.
    XorScrambleWFixed(fixed, 0, 100);
    EXPECT_EQ(fixed[0], u'\u0141');
}
