/*
 * Holds the image comparison helpers to hand-made pictures with known pixel differences.
 */
#include "support/ImageCompare.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageCompare, CountsPixelsBeyondTheToleranceWhateverTheFormats)
{
    QImage a(4, 3, QImage::Format_RGB32);
    a.fill(qRgb(100, 100, 100));
    QImage b = a.convertToFormat(QImage::Format_BGR888);
    EXPECT_TRUE(qx::test::ImagesMatch(a, b));

    // The first pixel is off by 3, within the tolerance; the second is off by 60 in blue. Only the
    // second counts, so allowing one differing pixel makes the pair match.
    b.setPixel(0, 0, qRgb(103, 100, 100));
    b.setPixel(1, 0, qRgb(100, 100, 160));
    const qx::test::ImageDiff d = qx::test::CompareImages(a, b, 3);
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.maxChannelDiff, 60);
    EXPECT_EQ(d.differingPixels, 1);
    EXPECT_FALSE(qx::test::ImagesMatch(a, b, 3));
    EXPECT_TRUE(qx::test::ImagesMatch(a, b, 3, 1));
    EXPECT_TRUE(qx::test::ImagesMatch(a, b, 60));

    // Equal colours are not enough: a differing alpha or size fails too.
    QImage transparent(4, 3, QImage::Format_ARGB32);
    transparent.fill(qRgba(100, 100, 100, 0));
    EXPECT_FALSE(qx::test::ImagesMatch(transparent, a));
    EXPECT_FALSE(qx::test::ImagesMatch(a, QImage(4, 4, QImage::Format_RGB32)));
}

} // namespace
