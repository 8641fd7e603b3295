// Comparing rendered pictures with a tolerance: antialiasing and rounding may move a channel by a
// few steps, a wrong drawing moves many pixels a long way.
#pragma once

#include <QImage>
#include <gtest/gtest.h>

namespace qx::test {

struct ImageDiff {
    bool sameSize = false;
    int maxChannelDiff = 0;       // largest difference of one channel (alpha, red, green, blue)
    qint64 differingPixels = 0;   // pixels with a channel that differs by more than the tolerance
};

// Compares the pictures as straight ARGB colours, whatever their formats.
ImageDiff CompareImages(const QImage& actual, const QImage& expected, int channelTolerance = 0);

// For EXPECT_TRUE / ASSERT_TRUE: at most allowedPixels pixels beyond channelTolerance.
::testing::AssertionResult ImagesMatch(const QImage& actual, const QImage& expected, int channelTolerance = 0,
                                       qint64 allowedPixels = 0);

} // namespace qx::test
