/*
 * Judges two pictures in two ways. CompareImages measures channel differences pixel by pixel, and
 * ImagesMatch turns its counts into a test result with a message. EdgesWithinOnePixel works on its
 * own: it wants exact colours but accepts them one pixel away, then limits how much of the drawing
 * may differ.
 */
#include "support/ImageCompare.h"

#include <algorithm>
#include <cstdlib>

namespace qx::test {

ImageDiff CompareImages(const QImage& actual, const QImage& expected, int channelTolerance)
{
    ImageDiff diff;
    // The counts stay 0 on this path, so a caller must look at sameSize before trusting them, as
    // ImagesMatch does.
    if (actual.size() != expected.size())
        return diff;
    diff.sameSize = true;
    // Both pictures need one 32-bit layout before their scan lines can be read as QRgb.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // A pixel counts once, by its worst channel. 0xFF102030 against 0xFF102838 differs by
            // 8 in green and in blue: worst is 8, which passes a tolerance of 8 and adds one pixel
            // at 7.
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((ra[x] >> shift) & 0xFF) -
                                                 static_cast<int>((rb[x] >> shift) & 0xFF)));
            diff.maxChannelDiff = std::max(diff.maxChannelDiff, worst);
            if (worst > channelTolerance)
                ++diff.differingPixels;
        }
    }
    return diff;
}

::testing::AssertionResult ImagesMatch(const QImage& actual, const QImage& expected, int channelTolerance,
                                       qint64 allowedPixels)
{
    const ImageDiff d = CompareImages(actual, expected, channelTolerance);
    if (!d.sameSize)
        return ::testing::AssertionFailure() << "sizes differ: " << actual.width() << "x" << actual.height()
                                             << " against " << expected.width() << "x" << expected.height();
    if (d.differingPixels > allowedPixels)
        return ::testing::AssertionFailure()
               << d.differingPixels << " pixels differ by more than " << channelTolerance
               << " (largest difference " << d.maxChannelDiff << ", " << allowedPixels << " allowed)";
    return ::testing::AssertionSuccess();
}

namespace {

// Looks for the exact colour in the 3 x 3 block around x,y, the pixel itself included, cut off at
// the picture's borders.
bool NearbyHas(const QImage& image, int x, int y, QRgb colour)
{
    for (int j = std::max(0, y - 1); j <= std::min(image.height() - 1, y + 1); ++j)
        for (int i = std::max(0, x - 1); i <= std::min(image.width() - 1, x + 1); ++i)
            if (image.pixel(i, j) == colour)
                return true;
    return false;
}

} // namespace

::testing::AssertionResult EdgesWithinOnePixel(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    // RGB32 leaves alpha out of this comparison.
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    // The top left pixel of the expected picture is taken as the background, so it must not be
    // drawn on.
    const QRgb paper = b.pixel(0, 0);
    qint64 differing = 0, inked = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            // Ink in either picture counts, so a shape that is missing from one still enlarges the
            // total. With 90 inked pixels, 30 differing ones pass and 31 fail.
            inked += pa != paper || pb != paper;
            if (pa == pb)
                continue;
            ++differing;
            // An edge one pixel further out or in: the colour is one pixel away in the other one.
            if (!NearbyHas(b, x, y, pa) && !NearbyHas(a, x, y, pb))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " differs beyond an edge";
        }
    }
    // Edges are a small part of what is drawn; more than that is a different drawing.
    if (differing * 3 > inked)
        return ::testing::AssertionFailure() << differing << " of " << inked << " drawn pixels differ";
    return ::testing::AssertionSuccess() << differing << " edge pixels differ";
}

} // namespace qx::test
