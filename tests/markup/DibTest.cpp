/*
 * Draws into CDib sections and compares the packed DIBs and images that come out with sizes and
 * pixels worked out by hand. Most tests fill rectangles through the section's own device context,
 * pack the result and look at single bytes; the metafile test sends a recorded picture through a
 * section onto a white image. Packed rows run bottom-up, so ScanLine(0) is the lowest row. A
 * device context opened on a QImage is closed before that image's pixels are read.
 */
#include "markup/Dib.h"

#include "platform/MetafileRecorder.h"

#include <QImage>
#include <gtest/gtest.h>

using qx::markup::CDib;

// A row is rounded up to a multiple of 4 bytes, and the packed size is 40 header bytes, 4 per
// colour and stride times height. For 10 x 1 at 4 bits, 40 bits are 5 bytes, rounded to 8, which
// gives 40 + 64 + 8 = 112.
TEST(Dib, SectionLayoutAndPackedSize)
{
    struct Case {
        int width, height, bits;
        int stride;
        std::size_t packedSize;
        DWORD colours;
    };
    const Case cases[] = {
        {48, 48, 24, 144, 40 + 144 * 48, 0},
        {10, 10, 1, 4, 40 + 2 * 4 + 4 * 10, 2},
        {10, 1, 4, 8, 40 + 16 * 4 + 8, 16},
        {3, 2, 8, 4, 40 + 256 * 4 + 4 * 2, 256},
    };
    for (const Case& c : cases) {
        CDib dib(c.width, c.height, c.bits);
        ASSERT_TRUE(dib.GetDC()) << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(dib.GetStride(), c.stride);
        const qx::PackedDib packed = dib.CopyToPackedDib();
        ASSERT_TRUE(packed);
        EXPECT_EQ(packed.size(), c.packedSize);
        // In a DIB header a positive height means that the bottom row comes first.
        EXPECT_EQ(packed.Height(), c.height) << "bottom-up";
        EXPECT_EQ(packed.BitCount(), c.bits);
        EXPECT_EQ(packed.ClrUsed(), c.colours);
        // Zero is allowed here for uncompressed DIBs, so readers have to work the size out from
        // stride and height.
        EXPECT_EQ(packed.SizeImage(), 0u);
        EXPECT_EQ(packed.XPelsPerMeter(), 2953);
        EXPECT_EQ(packed.YPelsPerMeter(), 2953);
    }
    EXPECT_EQ(CDib(48, 48, 24).CopyToPackedDib().size(), 6952u);
    // A zero or negative side and a depth other than 1, 4, 8 or 24 give an object without a
    // context; packing it yields an empty DIB.
    for (const auto& bad :
         {std::array{0, 5, 24}, std::array{5, -1, 24}, std::array{5, 5, 16}, std::array{5, 5, 32}}) {
        CDib dib(bad[0], bad[1], bad[2]);
        EXPECT_EQ(dib.GetDC(), nullptr);
        EXPECT_FALSE(dib.CopyToPackedDib());
    }
}

TEST(Dib, ColourTables)
{
    // One pixel is enough, as the table depends on the depth alone.
    const CDib four(1, 1, 4), eight(1, 1, 8), one(1, 1, 1);
    EXPECT_EQ(one.GetPalette(), QVector<QRgb>({qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    ASSERT_EQ(four.GetPalette().size(), 16);
    EXPECT_EQ(four.GetPalette()[3], qRgb(128, 128, 0));
    EXPECT_EQ(four.GetPalette()[7], qRgb(192, 192, 192));
    EXPECT_EQ(four.GetPalette()[11], qRgb(255, 255, 0));
    ASSERT_EQ(eight.GetPalette().size(), 256);
    // The picks sit at the edges of the table's ranges. Entries 32 and 62 fit a grey ramp of 8 *
    // (i - 31), giving 8 and 248; entry 63 would reach 256 and is plain white.
    const std::pair<int, QRgb> entries[] = {
        {0, qRgb(0, 0, 0)},         {31, qRgb(0, 255, 255)},   {32, qRgb(8, 8, 8)},
        {62, qRgb(248, 248, 248)},  {63, qRgb(255, 255, 255)}, {200, qRgb(220, 0, 110)},
        {255, qRgb(255, 255, 255)},
    };
    for (const auto& [i, rgb] : entries)
        EXPECT_EQ(eight.GetPalette()[i], rgb) << i;
    // The table travels in the packed DIB as blue, green, red, 0.
    EXPECT_EQ(eight.CopyToPackedDib().PaletteEntry(200), 0x00DC006Eu);
}

TEST(Dib, DrawnPixelsCopyOutBottomUp)
{
    CDib colour(3, 2, 24);
    colour.GetDC()->FillRect(RECT{0, 0, 3, 2}, qx::DcBrush::Solid(RGB(255, 255, 255)));
    // Right and bottom are exclusive, so this is the single pixel (0, 0). It must follow the white
    // fill, which would otherwise cover it.
    colour.GetDC()->FillRect(RECT{0, 0, 1, 1}, qx::DcBrush::Solid(RGB(10, 20, 30)));
    const qx::PackedDib packed = colour.CopyToPackedDib();
    // The top-left pixel is the first of the last stored row, blue first.
    const BYTE* top = packed.ScanLine(1);
    EXPECT_EQ(top[0], 30);
    EXPECT_EQ(top[1], 20);
    EXPECT_EQ(top[2], 10);
    EXPECT_EQ(packed.ScanLine(0)[0], 255);

    CDib mono(10, 2, 1);
    // Nine pixels of the lower row. With the leftmost pixel in the highest bit they fill one byte,
    // 0xFF, and the top bit of the next, 0x80. The upper row is never drawn and stays black.
    mono.GetDC()->FillRect(RECT{0, 1, 9, 2}, qx::DcBrush::Solid(RGB(250, 250, 250)));
    const qx::PackedDib bits = mono.CopyToPackedDib();
    EXPECT_EQ(bits.ScanLine(0)[0], 0xFF) << "bottom row: near-white pixels take the white entry";
    EXPECT_EQ(bits.ScanLine(0)[1], 0x80);
    EXPECT_EQ(bits.ScanLine(1)[0], 0x00);

    CDib sixteen(2, 1, 4);
    sixteen.GetDC()->FillRect(RECT{1, 0, 2, 1}, qx::DcBrush::Solid(RGB(0, 0, 255)));
    // Two pixels share a byte, the left one in the high half. The left is undrawn, 0, and the
    // right is blue, entry 12, hence 0x0C.
    EXPECT_EQ(sixteen.CopyToPackedDib().ScanLine(0)[0], 0x0C);
}

TEST(Dib, CopiesBetweenContexts)
{
    QImage outside(20, 20, QImage::Format_RGB32);
    outside.fill(qRgb(0, 200, 0));
    CDib dib(20, 20, 24);
    {
        qx::CDeviceContext outsideDc(outside);
        dib.GetDC()->FillRect(RECT{0, 0, 20, 20}, qx::DcBrush::Solid(RGB(255, 255, 255)));
        // The rectangle applies to both sides, so pixels keep their coordinates. (10, 10) lies
        // just outside it and stays white.
        dib.CopyFromDC(outsideDc, RECT{5, 5, 10, 10});
        EXPECT_EQ(dib.GetImage().pixel(5, 5), qRgb(0, 200, 0));
        EXPECT_EQ(dib.GetImage().pixel(10, 10), qRgb(255, 255, 255));
        dib.GetDC()->FillRect(RECT{0, 0, 4, 4}, qx::DcBrush::Solid(RGB(9, 9, 9)));
        dib.CopyToDC(outsideDc, RECT{0, 0, 2, 2});
    }
    EXPECT_EQ(outside.pixel(1, 1), qRgb(9, 9, 9));
    // (3, 3) was painted in the section but lies outside the 2 x 2 rectangle copied back, so the
    // green remains.
    EXPECT_EQ(outside.pixel(3, 3), qRgb(0, 200, 0));
}

TEST(Dib, StretchesPackedDibsAndPacksBitmaps)
{
    CDib source(2, 2, 24);
    // Red above blue, so a picture stretched upside down would be caught. Enlarged five times, red
    // takes rows 0 to 4 and blue 5 to 9; rows 1 and 8 keep clear of the seam.
    source.GetDC()->FillRect(RECT{0, 0, 2, 1}, qx::DcBrush::Solid(RGB(255, 0, 0)));
    source.GetDC()->FillRect(RECT{0, 1, 2, 2}, qx::DcBrush::Solid(RGB(0, 0, 255)));
    const qx::PackedDib dib = source.CopyToPackedDib();
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        qx::CDeviceContext dc(target);
        EXPECT_GT(CDib::DrawPackedDib(dc, dib, RECT{0, 0, 10, 10}), 0);
    }
    EXPECT_EQ(target.pixel(5, 1), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(5, 8), qRgb(0, 0, 255));

    EXPECT_FALSE(CDib::PackedDibFromBitmap(QImage()));
    QImage mono(9, 3, QImage::Format_Mono);
    mono.fill(1);
    const qx::PackedDib packedMono = CDib::PackedDibFromBitmap(mono);
    EXPECT_EQ(packedMono.BitCount(), 1);
    EXPECT_EQ(packedMono.Stride(), 4u);
    EXPECT_EQ(CDib::PackedDibFromBitmap(QImage(3, 3, QImage::Format_RGB888)).BitCount(), 24);
}

// Angles are in tenths of a degree, and width and height are replaced in place. At 450 a 100 x 100
// square needs 200 * 0.707 = 141, within 2 of the 140 listed. At 2700, 101 x 51 is halved to 50
// and 25, then doubled and swapped to 50 x 100.
TEST(Dib, RotatedExtent)
{
    struct Case {
        int angle, width, height, outWidth, outHeight;
    };
    const Case cases[] = {
        {0, 100, 50, 100, 50},     {900, 100, 50, 50, 100},
        {1800, 100, 50, 100, 50},  {2700, 101, 51, 50, 100}, // halving is integer
        {450, 100, 100, 140, 140},
    };
    for (const Case& c : cases) {
        int w = c.width, h = c.height;
        CDib::GetRotatedExtent(c.angle, w, h);
        EXPECT_NEAR(w, c.outWidth, 2) << c.angle;
        EXPECT_NEAR(h, c.outHeight, 2) << c.angle;
    }
}

namespace {

// A 100 x 50 picture whose left half is a red square; the rest is left undrawn.
std::vector<std::uint8_t> HalfRedMetafile()
{
    // The frame is in hundredths of a millimetre: 26.45 mm at 1000 pixels per 264 mm is about 100
    // pixels, and 13.22 mm about 50.
    qx::EmfRecorder emf(RECT{0, 0, 2645, 1322}, SIZE{1000, 1000}, SIZE{264, 264}, u"test\0\0");
    const auto pen = emf.CreatePen(0, 1, RGB(255, 0, 0));
    const auto brush = emf.CreateSolidBrush(RGB(255, 0, 0));
    emf.SelectObject(pen);
    emf.SelectObject(brush);
    emf.Rectangle(0, 0, 50, 50);
    return emf.Finish();
}

// Counts exact red only, so blended edge pixels are left out. The box grows from a null rectangle,
// which it remains if no red is found.
int CountRed(const QImage& image, QRect* box)
{
    int n = 0;
    QRect b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 0)) {
                ++n;
                b |= QRect(x, y, 1, 1);
            }
    *box = b;
    return n;
}

} // namespace

TEST(Dib, RotatedMetafileLeavesTheKeyColourOut)
{
    const std::vector<std::uint8_t> emf = HalfRedMetafile();
    CDib section(100, 50, 24);
    struct Case {
        // In whole degrees, unlike the tenths GetRotatedExtent takes.
        int angle;
        int boxHeight;
        QRect red; // where the red square lands
    };
    // The rectangle (50, 75)-(150, 125) turned by 90 degrees is the box (75, 50)-(125, 150).
    const Case cases[] = {
        {0, 50, QRect(50, 75, 50, 50)},
        {90, 100, QRect(75, 50, 50, 50)},
    };
    for (const Case& c : cases) {
        QImage target(200, 200, QImage::Format_RGB32);
        target.fill(Qt::white);
        {
            qx::CDeviceContext dc(target);
            // The result is the height of the turned box, so a quarter turn of 100 x 50 gives 100;
            // 0 means that nothing was drawn.
            EXPECT_EQ(section.DrawRotatedMetafile(dc, emf, c.angle, RECT{50, 75, 150, 125}), c.boxHeight);
        }
        QRect box;
        const int red = CountRed(target, &box);
        // The square covers 50 * 50 = 2500 pixels; the margin allows for a row or column gained or
        // lost at the edges.
        EXPECT_NEAR(red, 2500, 200) << c.angle;
        EXPECT_LE(std::abs(box.left() - c.red.left()), 2) << c.angle;
        EXPECT_LE(std::abs(box.top() - c.red.top()), 2) << c.angle;
        EXPECT_LE(std::abs(box.right() - c.red.right()), 2) << c.angle;
        EXPECT_LE(std::abs(box.bottom() - c.red.bottom()), 2) << c.angle;
        // Nothing else of the target changed: the key colour was left out.
        int other = 0;
        // The undrawn right half would show up here if its key colour were copied along.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                other += target.pixel(x, y) != qRgb(255, 0, 0) && target.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(other, 0) << c.angle;
    }
    // Too small a section or the wrong depth draws nothing.
    CDib small(10, 10, 24), mono(100, 50, 1);
    QImage target(20, 20, QImage::Format_RGB32);
    qx::CDeviceContext dc(target);
    EXPECT_EQ(small.DrawRotatedMetafile(dc, emf, 0, RECT{0, 0, 100, 50}), 0);
    EXPECT_EQ(mono.DrawRotatedMetafile(dc, emf, 0, RECT{0, 0, 100, 50}), 0);
}
