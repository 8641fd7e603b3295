// Comparing rendered pictures with a tolerance: antialiasing and rounding may move a channel by a
// few steps, a wrong drawing moves many pixels a long way.
#pragma once

#include <QImage>
#include <gtest/gtest.h>

namespace qx::test {

struct ImageDiff {
    bool sameSize = false;
    int maxChannelDiff = 0;     // largest difference of one channel (alpha, red, green, blue)
    qint64 differingPixels = 0; // pixels with a channel that differs by more than the tolerance
};

// Compares the pictures as straight ARGB colours, whatever their formats.
ImageDiff CompareImages(const QImage& actual, const QImage& expected, int channelTolerance = 0);

// For EXPECT_TRUE / ASSERT_TRUE: at most allowedPixels pixels beyond channelTolerance.
::testing::AssertionResult ImagesMatch(const QImage& actual, const QImage& expected, int channelTolerance = 0,
                                       qint64 allowedPixels = 0);

// For EXPECT_TRUE: the pictures differ only at edges, by at most one pixel: every pixel that
// differs finds its colour one pixel away in the other picture (or the other's colour one pixel
// away in its own), and fewer than a third of the drawn pixels differ. Two rasterisers of the same
// outline pass; a shape that moved or a wide stroke that vanished does not.
::testing::AssertionResult EdgesWithinOnePixel(const QImage& actual, const QImage& expected);

} // namespace qx::test
