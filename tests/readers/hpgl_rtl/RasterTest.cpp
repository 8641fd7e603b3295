// Row decompression, plane merging and the turned DIBs of the raster assembly.
#include "codec/CCITTG4Compressor.h"
#include "model/MemoryBudget.h"
#include "readers/hpgl/rtl/RTLRaster.h"
#include "readers/hpgl/rtl/rtlG4Decoder.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes RowOf(const CRTLRaster& r, unsigned row)
{
    const BYTE* p = r.Row(row);
    return p ? Bytes(p, p + r.Stride()) : Bytes{};
}

int Put(CRTLRaster& r, unsigned row, const Bytes& data, int method, bool seed = true)
{
    return r.PutRow(row, data.data(), static_cast<int>(data.size()), method, 0, 0, seed);
}

// Pixel x of a 1-bit or 8-bit DIB row counted from the top of the picture.
int Pixel(const qx::PackedDib& dib, int x, int y)
{
    const BYTE* row = dib.ScanLineFromTop(y);
    if (dib.BitCount() == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return row[x];
}

} // namespace

TEST(RtlRows, RunLengthAndPackBitsStopAtTheRowEnd)
{
    struct Case {
        const char* name;
        int method;
        Bytes data;
        Bytes row; // the whole 4-byte stride of a 16-pixel 1-bit row
    } cases[] = {
        {"packbits repeat overrunning the row", 2, {0xFD, 0xAA}, {0xAA, 0xAA, 0, 0}},
        {"packbits literal overrunning the row", 2, {0x03, 1, 2, 3, 4}, {1, 2, 0, 0}},
        {"packbits -128 is a no-op", 2, {0x80, 0x00, 0x11}, {0x11, 0, 0, 0}},
        {"run length pairs", 1, {0x00, 0x0F, 0x05, 0xF0}, {0x0F, 0xF0, 0, 0}},
        {"unencoded row longer than the stride", 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        CRTLRaster r(16, 1, 1, 0);
        EXPECT_EQ(Put(r, 0, c.data, c.method), 1) << c.name;
        EXPECT_EQ(RowOf(r, 0), c.row) << c.name;
    }
}

TEST(RtlRows, DeltaRowOffsetExtensionsAddUp)
{
    CRTLRaster r(8 * 300, 2, 1, 0);
    Put(r, 0, Bytes(300, 0x11), 0);
    // One replacement byte after 31 + 255 + 4 unchanged bytes.
    Put(r, 1, {0x1F, 0xFF, 0x04, 0x77}, 3);
    const Bytes row = RowOf(r, 1);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(row[i], i == 290 ? 0x77 : 0x11) << i;
}

TEST(RtlRows, Method10ZeroDeltaRepeatsThePixelAboveAndCountsExtend)
{
    CRTLRaster r(12, 3, 24, 0);
    // Row 0: a literal of one new colour (3-byte form: red 0x12, green 0x34, blue 0x56).
    const std::uint32_t v = (0x12u << 15) | (0x34u << 7) | (0x56u >> 1);
    Put(r, 0, {0x00, BYTE(v >> 16), BYTE(v >> 8), BYTE(v)}, 10);
    EXPECT_EQ(Bytes(r.Row(0), r.Row(0) + 3), (Bytes{0x12, 0x34, 0x56}));
    // Row 1: a new colour with all three deltas 0 is the seed pixel itself.
    Put(r, 1, {0x00, 0x80, 0x00}, 10);
    EXPECT_EQ(Bytes(r.Row(1), r.Row(1) + 3), (Bytes{0x12, 0x34, 0x56}));
    // Row 2: a literal with count field 7 and extension byte 2 writes 10 pixels, every one
    // after the first a new colour (delta form, red +1).
    Bytes lit = {0x07, 0x80, 0x00};
    for (int i = 1; i < 8; ++i)
        lit.insert(lit.end(), {0x84, 0x00});
    lit.push_back(2);
    lit.insert(lit.end(), {0x84, 0x00, 0x84, 0x00});
    Put(r, 2, lit, 10);
    const BYTE* row2 = r.Row(2);
    EXPECT_EQ(row2[0], 0x12);   // first pixel: seed pixel plus zero deltas
    EXPECT_EQ(row2[3 * 9], 1);  // tenth pixel: seed (0) + 1
    EXPECT_EQ(row2[3 * 10], 0); // eleventh pixel untouched
}

TEST(RtlRows, UnknownHeightGrows)
{
    struct Case {
        int method;
        std::vector<unsigned> rows;
        unsigned capacity;
    } cases[] = {{0, {100}, 500}, {2, {100}, 500}, {3, {100}, 500}, {10, {100}, 200}, {10, {100, 200}, 300}};
    for (const Case& c : cases) {
        CRTLRaster r(8, 0, c.method == 10 ? 24 : 1, 0);
        for (unsigned row = 0; row <= c.rows.back(); ++row)
            ASSERT_EQ(Put(r, row, {}, c.method), 1);
        EXPECT_EQ(r.Capacity(), c.capacity) << c.method;
        EXPECT_EQ(r.LastRow(), c.rows.back());
    }
}

TEST(RtlRows, RowsBeyondTheByteLimitEndTheImageCleanly)
{
    const std::size_t saved = CRTLRaster::ByteLimit();
    CRTLRaster::SetByteLimit(4 * 1024);
    {
        // Announced too tall: no rows at all.
        CRTLRaster tall(32, 100000, 1, 0);
        EXPECT_FALSE(tall.HasRows());
        EXPECT_EQ(Put(tall, 0, {1}, 0), 0);
        EXPECT_TRUE(tall.CreateDib(0).isNull());
        // Unknown height: rows up to the limit are kept, the rest dropped.
        CRTLRaster grow(32, 0, 1, 0);
        unsigned stored = 0;
        for (unsigned row = 0; row < 5000; ++row)
            stored += static_cast<unsigned>(Put(grow, row, {0xFF}, 0));
        EXPECT_TRUE(grow.Exhausted());
        EXPECT_EQ(stored, 900u); // 901 rows of 4 bytes fit in 4 KiB, 1301 do not
        const qx::PackedDib dib = grow.CreateDib(0);
        ASSERT_FALSE(dib.isNull());
        EXPECT_EQ(dib.RowCount(), 900);
    }
    CRTLRaster::SetByteLimit(saved);
}

TEST(RtlDib, PlanesMergeIntoPixelIndices)
{
    // Three planes at 4 bits per pixel, 3 pixels: values 5, 2, 7.
    CRTLRaster r4(3, 1, 4, 3);
    const BYTE plane0 = 0xA0, plane1 = 0x60, plane2 = 0xA0; // bits of 101, 010, 111 by pixel
    const Bytes planes = {plane0, plane1, plane2};
    r4.PutRow(0, planes.data(), 3, 0, 0, 0, true);
    const qx::PackedDib d4 = r4.CreateDib(0);
    ASSERT_FALSE(d4.isNull());
    EXPECT_EQ(d4.BitCount(), 4);
    EXPECT_EQ(d4.ScanLineFromTop(0)[0], (5 << 4) | 2);
    EXPECT_EQ(d4.ScanLineFromTop(0)[1], 7 << 4);

    // Eight planes of a 10-pixel row: 8-bit rows of a 12-byte stride.
    CRTLRaster r8(10, 1, 8, 1);
    Bytes eight(16, 0);
    eight[2 * 7] = 0x80;     // plane 7, pixel 0
    eight[2 * 0 + 1] = 0x40; // plane 0, pixel 9
    r8.PutRow(0, eight.data(), 16, 0, 0, 0, true);
    const qx::PackedDib d8 = r8.CreateDib(0);
    ASSERT_FALSE(d8.isNull());
    EXPECT_EQ(d8.Stride(), 12u);
    EXPECT_EQ(Pixel(d8, 0, 0), 128);
    EXPECT_EQ(Pixel(d8, 9, 0), 1);
}

TEST(RtlDib, TurnedImagesMapEveryPixel)
{
    // 1-bit, 10 pixels wide, 2 rows: row 0 has pixels 0 and 8 set, row 1 pixel 9.
    auto make = [] {
        auto r = std::make_unique<CRTLRaster>(10, 2, 1, 0);
        const Bytes row0 = {0x80, 0x80}, row1 = {0x00, 0x40};
        r->PutRow(0, row0.data(), 2, 0, 0, 0, true);
        r->PutRow(1, row1.data(), 2, 0, 0, 0, true);
        return r;
    };
    struct Set {
        int x, y; // source pixel
    };
    const Set set[] = {{0, 0}, {8, 0}, {9, 1}};
    for (int rotation : {0, 90, 180, 270}) {
        auto r = make();
        const qx::PackedDib dib = r->CreateDib(rotation);
        ASSERT_FALSE(dib.isNull());
        const bool turn = rotation == 90 || rotation == 270;
        ASSERT_EQ(dib.Width(), turn ? 2 : 10);
        ASSERT_EQ(dib.RowCount(), turn ? 10 : 2);
        int ink = 0;
        for (int y = 0; y < dib.RowCount(); ++y)
            for (int x = 0; x < dib.Width(); ++x)
                ink += Pixel(dib, x, y);
        EXPECT_EQ(ink, 3) << rotation;
        for (const Set& s : set) {
            // Where source pixel (x, y) of the 10 x 2 image lands, counted from the top left.
            int dx = s.x, dy = s.y;
            switch (rotation) {
            case 90: // counter-clockwise
                dx = s.y;
                dy = 9 - s.x;
                break;
            case 180:
                dx = 9 - s.x;
                dy = 1 - s.y;
                break;
            case 270: // clockwise
                dx = 1 - s.y;
                dy = s.x;
                break;
            default:
                break;
            }
            EXPECT_EQ(Pixel(dib, dx, dy), 1) << rotation << " " << s.x << "," << s.y;
        }
    }
}

TEST(RtlDib, OneBitTurnsByWholeBytesMatchThePixelMapping)
{
    // Sizes on and off whole bytes, blocks of eight rows and bands of rows; the bits after
    // each row's last pixel are set, and must neither show up in the turned image nor leave
    // bits set after its rows' pixels.
    const std::pair<int, int> sizes[] = {{1, 1},  {8, 8},  {10, 2}, {13, 21},
                                         {17, 9}, {64, 3}, {3, 64}, {9, 300}};
    for (const auto& [w, h] : sizes) {
        const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
        auto ink = [](int x, int y) { return (x * 7 + y * 3 + x * y) % 5 < 2; };
        for (int rotation : {90, 180, 270}) {
            CRTLRaster r(w, h, 1, 0);
            for (int y = 0; y < h; ++y) {
                Bytes row(rowBytes, 0);
                for (int x = 0; x < static_cast<int>(8 * rowBytes); ++x)
                    if (x >= w || ink(x, y))
                        row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
                Put(r, static_cast<unsigned>(y), row, 0);
            }
            const qx::PackedDib dib = r.CreateDib(rotation);
            ASSERT_FALSE(dib.isNull());
            const bool turn = rotation != 180;
            const int dw = turn ? h : w, dh = turn ? w : h;
            ASSERT_EQ(dib.Width(), dw);
            ASSERT_EQ(dib.RowCount(), dh);
            for (int j = 0; j < dh; ++j) {
                // Rows counted from the start of the bits, as the turn is defined.
                const BYTE* row = dib.Bits() + static_cast<std::size_t>(j) * dib.Stride();
                for (int l = 0; l < static_cast<int>(8 * dib.Stride()); ++l) {
                    int expected = 0;
                    if (l < dw) {
                        if (rotation == 90)
                            expected = ink(j, l);
                        else if (rotation == 270)
                            expected = ink(w - 1 - j, h - 1 - l);
                        else
                            expected = ink(w - 1 - l, j);
                    }
                    ASSERT_EQ((row[l >> 3] >> (7 - (l & 7))) & 1, expected)
                        << w << "x" << h << " turned " << rotation << " row " << j << " pixel " << l;
                }
            }
        }
    }
}

TEST(RtlDib, TwentyFourBitRowsBecomeBlueFirst)
{
    for (int rotation : {0, 90}) {
        CRTLRaster r(1, 1, 24, 0);
        const Bytes px = {10, 20, 30};
        r.PutRow(0, px.data(), 3, 0, 0, 0, true);
        const qx::PackedDib dib = r.CreateDib(rotation);
        ASSERT_FALSE(dib.isNull());
        EXPECT_EQ(Bytes(dib.Bits(), dib.Bits() + 3), (Bytes{30, 20, 10})) << rotation;
    }
}

TEST(RtlDib, TurnsMatchTheSamePictureTurnedByQt)
{
    // 8- and 24-bit pictures with a different colour at every pixel, small and larger than the
    // tiles the turn works in; a DIB turn of 90 is a quarter turn counter-clockwise on the page,
    // 270 clockwise.
    struct Case {
        int rotation;
        qreal qtAngle; // clockwise on the page
    } cases[] = {{90, -90}, {180, 180}, {270, 90}};
    for (const QSize size : {QSize(7, 5), QSize(70, 131)}) {
        const int w = size.width(), h = size.height();
        QImage picture(w, h, QImage::Format_RGB888); // red, green, blue, as raster rows hold them
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.setPixel(x, y, qRgb(x, y, (x * 3 + y * 5) & 0xFF));
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        for (const Case& c : cases) {
            CRTLRaster r8(w, h, 8, 0), r24(w, h, 24, 0);
            for (int y = 0; y < h; ++y) {
                r8.PutRow(static_cast<unsigned>(y), grey.constScanLine(y), w, 0, 0, 0, true);
                r24.PutRow(static_cast<unsigned>(y), picture.constScanLine(y), 3 * w, 0, 0, 0, true);
            }
            const qx::PackedDib d8 = r8.CreateDib(c.rotation), d24 = r24.CreateDib(c.rotation);
            const QImage turned = picture.transformed(QTransform().rotate(c.qtAngle));
            const QImage turnedGrey = grey.transformed(QTransform().rotate(c.qtAngle));
            for (const qx::PackedDib* dib : {&d8, &d24}) {
                ASSERT_EQ(dib->Width(), turned.width()) << c.rotation;
                ASSERT_EQ(dib->RowCount(), turned.height()) << c.rotation;
            }
            for (int y = 0; y < turned.height(); ++y)
                for (int x = 0; x < turned.width(); ++x) {
                    ASSERT_EQ(Pixel(d8, x, y), turnedGrey.constScanLine(y)[x])
                        << w << "x" << h << " turned " << c.rotation << " at " << x << "," << y;
                    const BYTE* p = d24.ScanLineFromTop(y) + 3 * x; // blue, green, red
                    ASSERT_EQ(qRgb(p[2], p[1], p[0]), turned.pixel(x, y) | 0xFF000000u)
                        << w << "x" << h << " turned " << c.rotation << " at " << x << "," << y;
                }
        }
    }
}

TEST(RtlGroupFour, DeliversAtMostTheImageHeight)
{
    // Five coded rows of 12 pixels into a raster three rows high.
    const Bytes rows = {0xF0, 0x00, 0x0F, 0x00, 0xFF, 0xF0, 0x00, 0x00, 0xA0, 0x50};
    const std::vector<BYTE> code = qx::g4::EncodeG4(rows.data(), 2, 12, 5);
    ASSERT_FALSE(code.empty());
    CRTLRaster r(12, 3, 1, 0);
    rtlG4Decoder decoder(code, 12, 3, r);
    decoder.Decode(12, 5, 0, 1);
    EXPECT_EQ(decoder.RowsStored(), 3);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(Bytes(r.Row(i), r.Row(i) + 2), Bytes(rows.begin() + 2 * i, rows.begin() + 2 * i + 2)) << i;
}

TEST(RtlRows, RowsCostTheDataCarriedNotTheDeclaredSize)
{
    // 160,000,000 pixels a row (20 MB), or 10,000 pixels of 24 bits (30 KB) a row for a declared
    // million rows: what the budget holds follows the rows sent, a few at a time.
    struct Case {
        const char* name;
        int width, height, bpp;
        unsigned rowsSent;
        std::int64_t mostHeld; // bytes
    };
    const Case cases[] = {
        {"one row of a very wide raster", 160000000, 0, 1, 1, 2 * 20000000LL + 64},
        {"three rows of a very wide raster", 160000000, 0, 1, 3, 5 * 20000000LL + 64},
        {"a few rows of a million declared", 10000, 1000000, 24, 10, 5LL << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qx::model::CMemoryBudget budget;
        CRTLRaster r(c.width, c.height, c.bpp, 0, nullptr, &budget);
        ASSERT_TRUE(r.HasRows());
        for (unsigned row = 0; row < c.rowsSent; ++row)
            ASSERT_EQ(Put(r, row, {0xFF}, 0), 1);
        EXPECT_LE(budget.GetUsed(), c.mostHeld);
        EXPECT_EQ(RowOf(r, 0).at(0), 0xFF);
    }
    // Rows declared but never sent come out as the fill, in every turn.
    for (int rotation : {0, 90}) {
        CRTLRaster r(10000, 1000, 24, 0);
        ASSERT_EQ(Put(r, 0, {0, 0, 0}, 0), 1);
        const qx::PackedDib dib = r.CreateDib(rotation);
        ASSERT_FALSE(dib.isNull());
        ASSERT_EQ(dib.RowCount(), rotation ? 10000 : 1000);
        // The first pixel sent is black; the last declared row's last pixel is white.
        const BYTE* first = dib.ScanLineFromTop(rotation ? 9999 : 0);
        EXPECT_EQ(first[0], 0) << rotation;
        const BYTE* last = dib.ScanLineFromTop(rotation ? 9999 : 999);
        EXPECT_EQ(last[rotation ? 2999 : 29999], 255) << rotation;
    }
}
