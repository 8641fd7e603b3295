/*
 * Checks the helpers that draw packed DIBs onto a device context and those that convert between
 * QImage and PackedDib. Small pictures with known colours go through a helper, and the tests then
 * compare single pixels, depths or the amount of ink. Drawing tests keep the context in an inner
 * block, so it is destroyed before the picture is read.
 */
#include "RenderTestSupport.h"
#include "platform/DeviceContext.h"
#include "util/DrawHelpers.h"

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::util;
using qx::test::InkCount;
using qx::test::Pixel;
using qx::test::WhiteImage;

namespace {
// 4 x 1, 8 bits: entries 0 red, 1 green, 2 blue, 3 black; pixels 0 1 2 3.
PackedDib FourColours()
{
    PackedDib dib = PackedDib::Create(4, 1, 8, 4);
    dib.SetPaletteEntry(0, 255, 0, 0);
    dib.SetPaletteEntry(1, 0, 255, 0);
    dib.SetPaletteEntry(2, 0, 0, 255);
    dib.SetPaletteEntry(3, 0, 0, 0);
    for (int x = 0; x < 4; ++x)
        dib.ScanLine(0)[x] = static_cast<BYTE>(x);
    return dib;
}
} // namespace

TEST(DrawHelpers, TransparentEntryLeavesTheTargetAndDeepDibsAreNotDrawn)
{
    const PackedDib dib = FourColours();
    // Stretching 4 x 1 to 8 x 2 gives each source pixel a 2 x 2 block, so x = 0, 2, 4 and 7 sample
    // entries 0, 1, 2 and 3.
    QImage image = WhiteImage(8, 2);
    {
        CDeviceContext dc(image);
        // Index 6 masked to the 4-entry table is entry 2.
        EXPECT_EQ(DrawDibTransparent(dc, dib, 0, 0, 8, 2, 0, 0, 4, 1, 6), S_OK);
        EXPECT_EQ(DrawDibTransparent(dc, PackedDib(), 0, 0, 8, 2, 0, 0, 4, 1, 0), E_FAIL);
    }
    EXPECT_EQ(Pixel(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 2, 1), 0x00FF00u);
    EXPECT_EQ(Pixel(image, 4, 0), 0xFFFFFFu); // entry 2 is transparent
    EXPECT_EQ(Pixel(image, 7, 1), 0u);

    // At 24 bits the call reports S_OK yet leaves no ink, so success alone does not show that
    // anything was drawn.
    PackedDib deep = PackedDib::Create(2, 2, 24);
    QImage untouched = WhiteImage(4, 4);
    {
        CDeviceContext dc(untouched);
        EXPECT_EQ(DrawDibTransparent(dc, deep, 0, 0, 4, 4, 0, 0, 2, 2, 0), S_OK);
        EXPECT_EQ(IsHighColorDC(dc), TRUE);
    }
    EXPECT_EQ(InkCount(untouched), 0);
}

TEST(DrawHelpers, BitmapToDibRoundsTheDepthAndKeepsThePixels)
{
    QImage picture(5, 3, QImage::Format_RGB16);
    // Black and white survive both the 16-bit and the 1-bit form unchanged, so the round trips
    // below can be compared exactly.
    picture.fill(Qt::white);
    picture.setPixel(1, 2, qRgb(0, 0, 0));
    const PackedDib deep = BitmapToDib(picture, nullptr, BI_RGB, 0);
    ASSERT_FALSE(deep.isNull());
    EXPECT_EQ(deep.BitCount(), 24);
    EXPECT_EQ(DibToBitmap(deep, nullptr).pixel(1, 2) & 0xFFFFFFu, 0u);

    const PackedDib mono = BitmapToDib(picture, nullptr, BI_RGB, 1);
    ASSERT_FALSE(mono.isNull());
    EXPECT_EQ(mono.BitCount(), 1);
    const QImage back = DibToBitmap(mono, nullptr);
    EXPECT_EQ(back.pixel(1, 2) & 0xFFFFFFu, 0u);
    EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);

    EXPECT_EQ(BitmapToDib(picture, nullptr, BI_RGB, 3).BitCount(), 4);
    EXPECT_TRUE(BitmapToDib(picture, nullptr, BI_RLE8, 8).isNull());
    EXPECT_TRUE(BitmapToDib(QImage(), nullptr, BI_RGB, 0).isNull());
}

TEST(DrawHelpers, AlphaBlendMixesWithTheTarget)
{
    PackedDib black = PackedDib::Create(2, 2, 24);
    QImage image = WhiteImage(4, 4);
    {
        CDeviceContext dc(image);
        EXPECT_EQ(AlphaBlendDib(dc, black, 0, 0, 4, 4, 0, 0, 2, 2, 128), S_OK);
    }
    // Half of white over black is about 255 * 127 / 255 = 127; the range leaves room for rounding.
    const int v = qRed(image.pixel(2, 2));
    EXPECT_GE(v, 125);
    EXPECT_LE(v, 128);
}
