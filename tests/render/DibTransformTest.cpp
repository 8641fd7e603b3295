/*
 * Checks the DIB transforms (mirror, flip, free rotation, scaled rotation and exact quarter or
 * half turns) on tiny images whose pixels can be worked out by hand. A test builds a source, runs
 * a transform and compares the result through ScanLine, so coordinates are memory rows rather than
 * screen rows. Bit, Byte and Pixel decode single pixels, and Numbered supplies images whose values
 * reveal which column and row they came from. Null results are the expected answer for refused
 * input.
 */
#include "model/DibTransform.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qx;
using namespace qx::model;

namespace {

// Leftmost pixel sits in the highest bit: x = 9 reads byte 1 shifted right by 6.
int Bit(const PackedDib& dib, int x, int row)
{
    return (dib.ScanLine(row)[x >> 3] >> (7 - (x & 7))) & 1;
}
int Byte(const PackedDib& dib, int x, int row)
{
    return dib.ScanLine(row)[x];
}

// An 8-bit image whose pixel value is 10 * column + row (memory rows).
PackedDib Numbered(int width, int height)
{
    // Values stay distinct only up to 10 rows and must fit a byte; the 8 by 8 image peaks at 77.
    PackedDib dib = PackedDib::Create(width, height, 8);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            dib.ScanLine(r)[x] = static_cast<BYTE>(10 * x + r);
    return dib;
}

} // namespace

TEST(DibTransform, MirrorsOneBitRowsWithCleanPadding)
{
    PackedDib dib = PackedDib::Create(10, 2, 1);
    // Row 0: pixels 0 and 3 set; row 1: pixel 9 set. Junk in the padding bits must not move in.
    dib.ScanLine(0)[0] = 0x90;
    // Pixels 8 and 9 are the top two bits of this byte and stay clear; the six low bits set here
    // are padding.
    dib.ScanLine(0)[1] = 0x3F;
    dib.ScanLine(1)[1] = 0x40;
    const PackedDib m = MirrorDib(dib);
    ASSERT_FALSE(m.isNull());
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(Bit(m, x, 0), Bit(dib, 9 - x, 0)) << x;
        EXPECT_EQ(Bit(m, x, 1), Bit(dib, 9 - x, 1)) << x;
    }
    // Ten pixels use two bits of byte 1, so the mask 0x3F selects just the padding. Byte 2 belongs
    // to the four-byte row alignment and must be zero as well.
    EXPECT_EQ(m.ScanLine(0)[1] & 0x3F, 0);
    EXPECT_EQ(m.ScanLine(1)[1] & 0x3F, 0);
    EXPECT_EQ(m.ScanLine(0)[2], 0);
}

TEST(DibTransform, MirrorsNibblesBytesAndTriplets)
{
    PackedDib four = PackedDib::Create(3, 1, 4);
    // Odd width: pixels 1, 2, 3 occupy three nibbles and the fourth is padding. Reversing whole
    // bytes and swapping nibbles would give 03 21; the right answer is 32 10, with the padding
    // still last.
    four.ScanLine(0)[0] = 0x12;
    four.ScanLine(0)[1] = 0x30;
    const PackedDib m4 = MirrorDib(four);
    EXPECT_EQ(m4.ScanLine(0)[0], 0x32);
    EXPECT_EQ(m4.ScanLine(0)[1], 0x10);

    PackedDib rgb = PackedDib::Create(2, 1, 24);
    const BYTE px[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(rgb.ScanLine(0), px, 6);
    const PackedDib m24 = MirrorDib(rgb);
    // Pixels swap places but the three bytes inside a pixel keep their order.
    const BYTE want[6] = {4, 5, 6, 1, 2, 3};
    EXPECT_EQ(std::memcmp(m24.ScanLine(0), want, 6), 0);
}

TEST(DibTransform, FlipReversesRowsAndKeepsTheTable)
{
    PackedDib dib = Numbered(3, 4);
    dib.SetPaletteEntry(7, 1, 2, 3);
    const PackedDib f = FlipDib(dib);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(Byte(f, 2, r), Byte(dib, 2, 3 - r));
    EXPECT_EQ(f.PaletteEntry(7), dib.PaletteEntry(7));
}

TEST(DibTransform, RotationByZeroCopiesAndByNinetyTakesTheSpecifiedColumns)
{
    const PackedDib dib = Numbered(4, 2);
    const PackedDib same = RotateDib(dib, 0, 4, 2, 4, 2, 0xEE);
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Byte(same, x, r), Byte(dib, x, r));

    const PackedDib turned = RotateDib(dib, 90, 2, 4, 2, 4, 0xEE);
    ASSERT_EQ(turned.Width(), 2);
    ASSERT_EQ(turned.RowCount(), 4);
    // Destination row i samples source column 2.5 - i, giving 2.5, 1.5, 0.5 and -0.5. Column 3 is
    // therefore never read and column 0 is read twice, unlike the exact quarter turn of
    // TurnDibBits.
    const int columns[4] = {2, 1, 0, 0}; // -0.5 truncates to column 0
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(Byte(turned, j, i), 10 * columns[i] + j) << i << "," << j;
    EXPECT_EQ(turned.SizeImage(), 0u);
}

TEST(DibTransform, FortyFiveDegreesFillsTheCorners)
{
    PackedDib dib = PackedDib::Create(20, 20, 8);
    for (int r = 0; r < 20; ++r)
        std::memset(dib.ScanLine(r), 7, 20);
    // 20 times the square root of 2 is about 28.3. The corners of this box fall outside the turned
    // square, so they must show the fill; 7 differs from both fills, which keeps the two cases
    // apart.
    const int side = 28; // bounding box of the turned square
    for (BYTE fill : {BYTE{0}, BYTE{255}}) {
        const PackedDib turned = RotateDib(dib, 45, side, side, side, side, fill);
        EXPECT_EQ(Byte(turned, 0, 0), fill);
        EXPECT_EQ(Byte(turned, side - 1, 0), fill);
        EXPECT_EQ(Byte(turned, 0, side - 1), fill);
        EXPECT_EQ(Byte(turned, side - 1, side - 1), fill);
        EXPECT_EQ(Byte(turned, side / 2, side / 2), 7);
    }
    // One bit: a non-zero fill sets the corner pixels.
    PackedDib mono = PackedDib::Create(20, 20, 1);
    const PackedDib turnedMono = RotateDib(mono, 45, side, side, side, side, 255);
    EXPECT_EQ(Bit(turnedMono, 0, 0), 1);
    EXPECT_EQ(Bit(turnedMono, side / 2, side / 2), 0);
}

TEST(DibTransform, BitfieldsRotateIntoPlainRgbWithZeroFourthFillByte)
{
    PackedDib plain = PackedDib::Create(4, 4, 32);
    // Layout is 40 header bytes, 12 mask bytes, then 64 pixel bytes from offset 52, hence 12 more
    // than the plain image.
    std::vector<std::uint8_t> bytes(plain.size() + 12);
    std::memcpy(bytes.data(), plain.data(), 40);
    bytes[16] = 3; // BI_BITFIELDS, masks follow the header
    const std::uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
    std::memcpy(bytes.data() + 40, masks, 12);
    std::memset(bytes.data() + 52, 0x44, 64);
    const PackedDib fields = PackedDib::FromBytes(std::move(bytes));
    ASSERT_FALSE(fields.isNull());
    const PackedDib turned = RotateDib(fields, 45, 6, 6, 6, 6, 9);
    ASSERT_FALSE(turned.isNull());
    EXPECT_EQ(turned.Compression(), BI_RGB);
    const BYTE* corner = turned.ScanLine(0);
    EXPECT_EQ(corner[0], 9);
    EXPECT_EQ(corner[2], 9);
    // The fill value 9 goes into the three colour bytes only; the fourth stays zero.
    EXPECT_EQ(corner[3], 0);
    EXPECT_EQ(turned.ScanLine(3)[3 * 4], 0x44);
}

TEST(DibTransform, ScaledRotationMatchesItsSizeAndSamplesNearest)
{
    const PackedDib dib = Numbered(8, 8);
    const PackedDib half = RotateScaleDib(dib, 0, 4, 4, 8, 8, 0.5, 0.5, 0);
    ASSERT_EQ(half.Width(), 4);
    EXPECT_EQ(Byte(half, 0, 0), Byte(dib, 0, 0));
    // Cell centres: 3.5 + (j - 1.5) / 0.5 gives columns 0, 2, 4, 6.
    EXPECT_EQ(Byte(half, 1, 1), Byte(dib, 2, 2));
    // Column 3 maps to 3.5 + 1.5 / 0.5 = 6.5, which truncates to 6; rows work the same way, so the
    // value is 66.
    EXPECT_EQ(Byte(half, 3, 3), Byte(dib, 6, 6));
}

// A pixel of any depth as a number: the bit, the nibble, the byte or the bytes of the pixel.
static int Pixel(const PackedDib& dib, int x, int row)
{
    const BYTE* r = dib.ScanLine(row);
    switch (dib.BitCount()) {
    case 1:
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? r[x >> 1] & 0x0F : r[x >> 1] >> 4;
    case 8:
        return r[x];
    default:
        // Steps three bytes per pixel, so this branch suits 24-bit rows only. The first byte is
        // the lowest, matching the memcpy from a little-endian int in the turn test.
        return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
    }
}

TEST(DibTransform, QuarterAndHalfTurnsMovePixelsExactlyAtEverySize)
{
    for (const int bpp : {1, 4, 8, 24}) {
        // Widths 7 and 10 leave partly used bytes at low depths, and 1 by 1 is the smallest image.
        for (const auto [w, h] : {std::pair{6, 4}, std::pair{7, 5}, std::pair{10, 3}, std::pair{1, 1}}) {
            PackedDib dib = PackedDib::Create(w, h, bpp);
            const int values = bpp == 24 ? 1 << 24 : 1 << bpp;
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; ++x) {
                    const int v = (x * 37 + r * 11 + 5) % values;
                    BYTE* row = dib.ScanLine(r);
                    // The OR merges neighbouring pixels into one byte, which relies on Create
                    // returning zeroed bits.
                    if (bpp == 1)
                        row[x >> 3] |= static_cast<BYTE>(v << (7 - (x & 7)));
                    else if (bpp == 4)
                        row[x >> 1] |= static_cast<BYTE>((x & 1) ? v : v << 4);
                    else if (bpp == 8)
                        row[x] = static_cast<BYTE>(v);
                    else
                        std::memcpy(row + 3 * x, &v, 3);
                }
            const PackedDib quarter = TurnDibBits(dib.data(), dib.Bits(), dib.ImageSize(), 1);
            const PackedDib half = TurnDibBits(dib.data(), dib.Bits(), dib.ImageSize(), 2);
            ASSERT_FALSE(quarter.isNull());
            ASSERT_FALSE(half.isNull());
            ASSERT_EQ(quarter.Width(), h);
            ASSERT_EQ(quarter.RowCount(), w);
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; ++x) {
                    EXPECT_EQ(Pixel(half, w - 1 - x, h - 1 - r), Pixel(dib, x, r)) << bpp << " " << w;
                    // A quarter turn sends column x to row w - 1 - x and row r to column r. With w
                    // = 6, source pixel (0, 0) lands in column 0 of row 5.
                    EXPECT_EQ(Pixel(quarter, r, w - 1 - x), Pixel(dib, x, r)) << bpp << " " << w;
                }
        }
    }
    const PackedDib dib = Numbered(3, 2);
    // A turn count of 3 is refused, and so is a bit buffer one byte shorter than the image needs.
    EXPECT_TRUE(TurnDibBits(dib.data(), dib.Bits(), dib.ImageSize(), 3).isNull());
    EXPECT_TRUE(TurnDibBits(dib.data(), dib.Bits(), dib.ImageSize() - 1, 2).isNull());
}

TEST(DibTransform, CompressedAndTopDownInputsGiveNull)
{
    PackedDib plain = Numbered(4, 4);
    // Working on a copy leaves plain usable for the last check.
    std::vector<std::uint8_t> bytes(plain.bytes());
    bytes[16] = 1; // BI_RLE8
    const PackedDib rle = PackedDib::FromBytes(std::move(bytes));
    // FromBytes accepts the compressed header, so the nulls below come from the transforms
    // themselves.
    ASSERT_FALSE(rle.isNull());
    EXPECT_TRUE(MirrorDib(rle).isNull());
    EXPECT_TRUE(FlipDib(rle).isNull());
    EXPECT_TRUE(RotateDib(rle, 30, 4, 4, 4, 4, 0).isNull());
    EXPECT_TRUE(RotateScaleDib(rle, 30, 2, 2, 4, 4, 0.5, 0.5, 0).isNull());
    EXPECT_TRUE(MirrorDib(PackedDib()).isNull());
    EXPECT_TRUE(RotateDibBits(plain.data(), nullptr, 0, 0, 4, 4, 4, 4, 0).isNull());
}
