/*
 * Builds device-independent bitmaps in memory and checks how their headers are read, how their
 * rows are addressed and how they convert to QImage and back. Patterned supplies blocks with
 * recognisable contents, and Put32 edits header fields in raw bytes that then go through FromBytes
 * or the free header functions. Other tests compare a block with literal sizes and offsets, or
 * with a second block built another way.
 */
#include "platform/PackedDib.h"
#include "platform/PackedDibRows.h"

#include <QImage>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Writes v in little-endian order whatever the host's own order: 40 becomes 28 00 00 00. The
// caller must make sure that four bytes exist from at onwards.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A DIB whose every pixel byte and palette byte differs from its neighbours, so that a row taken
// from the wrong place or a lost byte shows. Padding stays zero except where the depth has none.
qx::PackedDib Patterned(int width, int height, int bits, DWORD clrUsed, bool topDown)
{
    qx::PackedDib dib = qx::PackedDib::Create(width, height, bits, clrUsed);
    if (dib.isNull())
        return dib;
    // The top byte, i % 7, fills the entry's reserved byte, so a round trip that dropped it would
    // show.
    for (int i = 0; i < dib.PaletteEntries(); ++i)
        dib.SetPaletteEntry(i, 0x01000000u * static_cast<DWORD>(i % 7) + 0x00010203u * static_cast<DWORD>(i));
    // Create refuses a negative height, so a top-down block is made by taking the raw bytes out,
    // negating the height at offset 8 and reading the block in again.
    std::vector<std::uint8_t> bytes = dib.Release();
    if (topDown)
        Put32(bytes, 8, static_cast<std::uint32_t>(-height));
    qx::PackedDib out = qx::PackedDib::FromBytes(std::move(bytes));
    const std::size_t usedBits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bits);
    // Below 8 bits this keeps a pixel's index inside the colour table: 4 bits with 5 entries gives
    // values 0 to 4.
    const int limit = bits <= 8 ? std::max(1, std::min(out.PaletteEntries(), 1 << bits)) : 256;
    for (int y = 0; y < out.RowCount(); ++y) {
        BYTE* row = out.ScanLine(y);
        for (std::size_t bit = 0; bit < usedBits; bit += static_cast<std::size_t>(bits)) {
            const unsigned v = static_cast<unsigned>((y * 31 + static_cast<int>(bit / bits) * 7 + 3) % limit);
            if (bits >= 8) {
                // The step of 41 makes the bytes within one pixel differ, so swapped colour
                // channels are noticed.
                for (int k = 0; k < bits / 8; ++k)
                    row[bit / 8 + static_cast<std::size_t>(k)] =
                        static_cast<BYTE>(v + static_cast<unsigned>(k) * 41 + y);
            } else {
                // The leftmost pixel takes the highest bits. At 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0; at 1 bit, pixel 0 is shifted by 7. The OR relies on the row
                // starting out as zeros.
                const int shift = 8 - bits - static_cast<int>(bit % 8);
                row[bit / 8] |= static_cast<BYTE>(v << shift);
            }
        }
    }
    // The horizontal resolution is zero for top-down blocks and set for the others, so the round
    // trip covers both.
    out.SetPelsPerMeter(topDown ? 0 : 11811, 2835);
    return out;
}

struct RoundTripCase {
    int width, height, bits;
    DWORD clrUsed;
    bool topDown;
};

class DibRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The whole block is compared, not just the picture: row order, used-colour count, resolution,
// reserved bytes and padding must all come back. The check of one pixel in between catches a
// conversion that is wrong in both directions and so would cancel out.
TEST_P(DibRoundTrip, DibToQImageToDibIsByteIdentical)
{
    const RoundTripCase c = GetParam();
    const qx::PackedDib dib = Patterned(c.width, c.height, c.bits, c.clrUsed, c.topDown);
    ASSERT_FALSE(dib.isNull());
    const QImage image = dib.ToQImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_FALSE(image.hasAlphaChannel());

    // The image's top-left pixel is the first pixel of the DIB's top row.
    const BYTE* top = dib.ScanLineFromTop(0);
    QRgb expected = 0;
    // For palette depths the first pixel is the index in the top bits of the first byte. Deeper
    // pixels are stored blue, green, red, hence the reversed order for qRgb.
    switch (c.bits) {
    case 1:
        expected = dib.PaletteEntry(top[0] >> 7);
        break;
    case 4:
        expected = dib.PaletteEntry(top[0] >> 4);
        break;
    case 8:
        expected = dib.PaletteEntry(top[0]);
        break;
    default:
        expected = qRgb(top[2], top[1], top[0]);
        break;
    }
    // The palette entry carries a reserved byte where QRgb has its alpha; the OR makes it opaque,
    // as the image must be.
    EXPECT_EQ(image.pixel(0, 0), expected | 0xFF000000u);

    const qx::PackedDib back = qx::PackedDib::FromQImage(image);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.BitCount(), c.bits);
    EXPECT_TRUE(back.bytes() == dib.bytes());
}

// The widths cover rows with and without padding: 37 pixels at 1 bit take 5 bytes padded to 8,
// while 64 pixels fill 8 bytes exactly.
INSTANTIATE_TEST_SUITE_P(
    Depths, DibRoundTrip,
    ::testing::Values(RoundTripCase{37, 5, 1, 0, false}, RoundTripCase{64, 3, 1, 0, true},
                      RoundTripCase{13, 4, 4, 0, false}, RoundTripCase{9, 4, 4, 5, true},
                      RoundTripCase{5, 6, 8, 0, false}, RoundTripCase{7, 2, 8, 3, false},
                      RoundTripCase{11, 3, 24, 0, false}, RoundTripCase{6, 3, 24, 0, true},
                      RoundTripCase{5, 4, 32, 0, false}, RoundTripCase{3, 3, 32, 0, true}));

TEST(PackedDib, ReservedBytesOf32BitPixelsSurviveWhileTheImageStaysOpaque)
{
    // With all reserved bytes zero, taking them for alpha would make the picture fully
    // transparent. With varying ones, a single remembered value could not restore them.
    for (bool uniform : {true, false}) {
        qx::PackedDib dib = qx::PackedDib::Create(4, 3, 32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                BYTE* p = dib.ScanLine(y) + 4 * x;
                p[0] = static_cast<BYTE>(x);
                p[1] = static_cast<BYTE>(y);
                p[2] = 0x80;
                p[3] = uniform ? 0x00 : static_cast<BYTE>(x * 16 + y);
            }
        const QImage image = dib.ToQImage();
        EXPECT_EQ(qAlpha(image.pixel(1, 0)), 255);
        EXPECT_TRUE(qx::PackedDib::FromQImage(image).bytes() == dib.bytes()) << "uniform=" << uniform;
    }
}

TEST(PackedDib, ChangedImageGetsAFreshHeaderNotTheSavedOne)
{
    const qx::PackedDib dib = Patterned(8, 2, 4, 0, false);
    QImage image = dib.ToQImage();
    // Changing one colour means the saved palette no longer describes the image. The result has 8
    // bits because QImage has no 4-bit format to tell the original depth from.
    image.setColor(3, qRgb(1, 2, 3));
    const qx::PackedDib back = qx::PackedDib::FromQImage(image);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.BitCount(), 8);
    EXPECT_EQ(back.PaletteEntry(3), 0x00010203u);

    // Scaling changes the size: the saved header no longer applies.
    const qx::PackedDib scaled = qx::PackedDib::FromQImage(dib.ToQImage().scaled(16, 4));
    EXPECT_EQ(scaled.Width(), 16);
    EXPECT_EQ(scaled.Height(), 4);
}

TEST(PackedDib, ForeignImagesConvertToTheNearestDepth)
{
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(10, 20, 30, 40));
    argb.setPixel(1, 0, qRgba(50, 60, 70, 255));
    const qx::PackedDib a = qx::PackedDib::FromQImage(argb);
    ASSERT_EQ(a.BitCount(), 32);
    const BYTE* p = a.ScanLine(0);
    // Alpha goes into the fourth byte, after blue, green and red.
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{30, 20, 10, 40, 70, 60, 50, 255}));

    QImage rgb(3, 2, QImage::Format_RGB888);
    rgb.fill(qRgb(200, 100, 50));
    rgb.setPixel(2, 0, qRgb(1, 2, 3));
    const qx::PackedDib b = qx::PackedDib::FromQImage(rgb);
    ASSERT_EQ(b.BitCount(), 24);
    // Three pixels take 9 bytes, padded to a multiple of four. Rows run bottom-up, so of the two
    // rows, ScanLine(1) is the top one and holds the changed pixel last.
    EXPECT_EQ(b.Stride(), 12u);
    const BYTE* top = b.ScanLine(1);
    EXPECT_EQ(std::vector<int>(top, top + 9), (std::vector<int>{50, 100, 200, 50, 100, 200, 3, 2, 1}));

    QImage grey(2, 1, QImage::Format_Grayscale8);
    grey.setPixel(0, 0, qRgb(7, 7, 7));
    const qx::PackedDib g = qx::PackedDib::FromQImage(grey);
    ASSERT_EQ(g.BitCount(), 8);
    // The table is a grey ramp, entry 200 being C8C8C8, so the pixel byte can stay the grey value
    // itself.
    EXPECT_EQ(g.PaletteEntries(), 256);
    EXPECT_EQ(g.PaletteEntry(200), 0x00C8C8C8u);
    EXPECT_EQ(g.ScanLine(0)[0], 7);

    // This format keeps the leftmost pixel in the lowest bit and a DIB keeps it in the highest, so
    // the bits must be reversed: 0x01 becomes 0x80.
    QImage lsb(9, 1, QImage::Format_MonoLSB);
    lsb.fill(0);
    lsb.setPixel(0, 0, 1);
    const qx::PackedDib m = qx::PackedDib::FromQImage(lsb);
    ASSERT_EQ(m.BitCount(), 1);
    EXPECT_EQ(m.ScanLine(0)[0], 0x80);
    EXPECT_EQ(m.ClrUsed(), 0u);
}

TEST(PackedDib, PaletteSizeAndBitsFollowTheHeader)
{
    struct Case {
        int bits;
        DWORD clrUsed;
        DWORD compression;
        DWORD paletteBytes;
        std::size_t bitsOffset;
        std::uint32_t headerSize = 40;
    };
    // The pixel offset is the header size plus masks plus table. Three colours at 8 bits give 40 +
    // 12 = 52; bit fields after a 40-byte header add three 4-byte masks, also 52. For 0x10002 the
    // low 16 bits are 2, giving 8 bytes of table.
    const Case cases[] = {
        {1, 0, BI_RGB, 8, 48},
        {4, 0, BI_RGB, 64, 104},
        {8, 0, BI_RGB, 1024, 1064},
        {8, 3, BI_RGB, 12, 52},
        {24, 0, BI_RGB, 0, 40},
        {24, 2, BI_RGB, 8, 48},
        {32, 0, BI_BITFIELDS, 0, 52},
        {16, 0, BI_BITFIELDS, 0, 52},
        {32, 0, BI_RGB, 0, 40},
        // The used-colour count is taken as 16 bits.
        {8, 0x10002, BI_RGB, 8, 48},
        // Longer headers hold the masks themselves.
        {32, 0, BI_BITFIELDS, 0, 108, 108},
        {8, 0, BI_RGB, 1024, 1148, 124},
    };
    for (const Case& c : cases) {
        // The buffer only has to reach past the largest offset in the table, 1148. Only the header
        // fields set here matter to the two functions' expected results.
        std::vector<std::uint8_t> h(2048, 0);
        Put32(h, 0, c.headerSize);
        h[14] = static_cast<std::uint8_t>(c.bits);
        Put32(h, 16, c.compression);
        Put32(h, 32, c.clrUsed);
        EXPECT_EQ(qx::GetDibPaletteSize(h.data()), c.paletteBytes) << c.bits << "/" << c.clrUsed;
        EXPECT_EQ(static_cast<std::size_t>(GetDibBits(h.data()) - h.data()), c.bitsOffset) << c.bits;
    }
}

TEST(PackedDib, BlocksThatDoNotHoldWhatTheHeaderSaysAreRefused)
{
    // The good block has rows of 10 bytes padded to 12, so 40 + 1024 + 48 = 1112 bytes. A height
    // of 5 would need 12 bytes more, and the lowest 32-bit height has no positive counterpart.
    const qx::PackedDib good = Patterned(10, 4, 8, 0, false);
    const std::vector<std::uint8_t> base = good.bytes();
    ASSERT_FALSE(qx::PackedDib::FromBytes(base).isNull());

    struct Case {
        const char* what;
        std::size_t keep;   // bytes kept (0: all)
        std::size_t offset; // field changed (0: none)
        std::uint32_t value;
    };
    const Case cases[] = {
        {"pixel rows one byte short", base.size() - 1, 0, 0},
        {"header only", 40, 0, 0},
        {"shorter than a header", 39, 0, 0},
        {"header size beyond the block", 0, 0, 0x10000},
        {"header size below 40", 0, 0, 12},
        {"zero width", 0, 4, 0},
        {"negative width", 0, 4, 0xFFFFFFFFu},
        {"zero height", 0, 8, 0},
        {"lowest height", 0, 8, 0x80000000u},
        {"height beyond the rows", 0, 8, 5},
        {"width beyond the rows", 0, 4, 0x7FFFFFFF},
        {"unknown depth", 0, 14, 7},
        {"colour table beyond the block", 0, 32, 0xFFFF},
        {"colour count above 16 bits", 0, 32, 0x10000},
        {"unknown compression", 0, 16, 4},
        {"RLE4 on 8 bits", 0, 16, BI_RLE4},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = base;
        if (c.keep)
            b.resize(c.keep);
        // The depth field is two bytes wide; a four-byte write would spill into the compression
        // field at offset 16.
        if (c.offset == 14) {
            b[14] = 7;
            // Offset 0 is also the header-size field, so a non-zero value there still means a
            // change. Cases that only shorten the block have both at zero.
            b[15] = 0;
        } else if (c.offset || c.value) {
            Put32(b, c.offset, c.value);
        }
        EXPECT_TRUE(qx::PackedDib::FromBytes(std::move(b)).isNull()) << c.what;
    }
    EXPECT_TRUE(qx::PackedDib::FromBytes(nullptr, 100).isNull());

    // Trailing bytes after the rows are allowed and kept.
    std::vector<std::uint8_t> longer = base;
    longer.resize(base.size() + 7, 0xEE);
    EXPECT_EQ(qx::PackedDib::FromBytes(longer).size(), base.size() + 7);
}

TEST(PackedDib, RunLengthDibsKeepTheirBytesButHaveNoRows)
{
    qx::PackedDib plain = qx::PackedDib::Create(16, 4, 8);
    // Keeps the 40-byte header and the 1024-byte table and drops the plain rows. The run-length
    // data that follows is sized by the field at offset 20, since it cannot be worked out from
    // width and height.
    std::vector<std::uint8_t> b(plain.bytes().begin(), plain.bytes().begin() + 1064);
    Put32(b, 16, BI_RLE8);
    Put32(b, 20, 4);
    b.insert(b.end(), {0, 1, 0, 1});
    qx::PackedDib rle = qx::PackedDib::FromBytes(b);
    ASSERT_FALSE(rle.isNull());
    EXPECT_EQ(rle.ImageSize(), 4u);
    EXPECT_EQ(rle.ScanLine(0), nullptr);
    EXPECT_TRUE(rle.ToQImage().isNull());

    Put32(b, 20, 5); // claims a byte more than there is
    EXPECT_TRUE(qx::PackedDib::FromBytes(b).isNull());
}

TEST(PackedDib, CreateChecksItsArgumentsAndLaysOutTheBlock)
{
    const qx::PackedDib dib = qx::PackedDib::Create(33, 2, 1);
    ASSERT_FALSE(dib.isNull());
    // 33 pixels at 1 bit need 5 bytes, padded to 8. The block is then a 40-byte header, two 4-byte
    // colours and two rows, 64 bytes in all.
    EXPECT_EQ(dib.Stride(), 8u);
    EXPECT_EQ(dib.size(), 40u + 8 + 16);
    EXPECT_EQ(dib.HeaderSize(), 40u);
    EXPECT_EQ(dib.Planes(), 1);
    EXPECT_EQ(dib.SizeImage(), 16u);
    EXPECT_EQ(dib.ScanLine(2), nullptr);
    EXPECT_EQ(dib.ScanLine(-1), nullptr);

    EXPECT_TRUE(qx::PackedDib::Create(0, 1, 8).isNull());
    EXPECT_TRUE(qx::PackedDib::Create(1, -1, 8).isNull());
    EXPECT_TRUE(qx::PackedDib::Create(1, 1, 2).isNull());
    EXPECT_TRUE(qx::PackedDib::Create(1, 1, 8, 0x10000).isNull());
    EXPECT_TRUE(qx::PackedDib::Create(INT_MAX, INT_MAX, 32).isNull());
}

// A DIB made from its rows is byte for byte the DIB Create makes with the same rows written into
// it: header, colour table, bottom-up order and zero padding; what Create refuses it refuses.
TEST(PackedDib, MadeFromItsRowsIsTheDibCreateMakesWithThoseRows)
{
    struct Case {
        int width, height, bits;
        DWORD clrUsed;
    };
    for (const Case c : {Case{7, 5, 24, 0}, Case{33, 3, 1, 0}, Case{5, 4, 8, 16}, Case{1, 1, 32, 0}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bits);
        // Writes only the bytes the pixels reach, 5 of the 8 in a row of 33 one-bit pixels, so the
        // padding compared below is whatever the two makers left there. The + 1 keeps the very
        // first byte from being zero.
        const auto fill = [&c](int y, BYTE* row) {
            const int bytes = (c.width * c.bits + 7) / 8;
            for (int i = 0; i < bytes; ++i)
                row[i] = BYTE(31 * y + i + 1);
        };
        qx::PackedDib expected = qx::PackedDib::Create(c.width, c.height, c.bits, c.clrUsed);
        ASSERT_FALSE(expected.isNull());
        // Rows are numbered from the top here, so equal blocks show that CreateDibFromRows passes
        // its callback the same numbering.
        for (int y = 0; y < c.height; ++y)
            fill(y, expected.ScanLineFromTop(y));
        const qx::PackedDib made = qx::CreateDibFromRows(c.width, c.height, c.bits, c.clrUsed, fill);
        ASSERT_FALSE(made.isNull());
        EXPECT_EQ(made.bytes(), expected.bytes());
    }
    // The callback writes nothing; these calls are about the arguments alone, including sizes
    // whose product overflows.
    const auto none = [](int, BYTE*) {};
    EXPECT_TRUE(qx::CreateDibFromRows(0, 1, 8, 0, none).isNull());
    EXPECT_TRUE(qx::CreateDibFromRows(1, 1, 2, 0, none).isNull());
    EXPECT_TRUE(qx::CreateDibFromRows(1, 1, 8, 0x10000, none).isNull());
    EXPECT_TRUE(qx::CreateDibFromRows(INT_MAX, INT_MAX, 32, 0, none).isNull());
}

TEST(PackedDib, MovingHandsTheBlockOver)
{
    qx::PackedDib a = qx::PackedDib::Create(4, 4, 24);
    // The address is taken before the move, so finding it in b proves that the block changed hands
    // without a copy. The emptied a must still answer queries, while Clone has to give a block at
    // another address and Release leaves its source null.
    const BYTE* block = a.data();
    qx::PackedDib b = std::move(a);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(a.Bits(), nullptr);
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b.Width(), 4);
    qx::PackedDib c = b.Clone();
    EXPECT_NE(c.data(), b.data());
    EXPECT_TRUE(c.bytes() == b.bytes());
    const std::vector<std::uint8_t> raw = c.Release();
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(raw.size(), b.size());
}

} // namespace
