#include "support/ImageCompare.h"

#include <algorithm>
#include <cstdlib>

namespace qx::test {

ImageDiff CompareImages(const QImage& actual, const QImage& expected, int channelTolerance)
{
    ImageDiff diff;
    if (actual.size() != expected.size())
        return diff;
    diff.sameSize = true;
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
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
        return ::testing::AssertionFailure() << d.differingPixels << " pixels differ by more than "
                                             << channelTolerance << " (largest difference " << d.maxChannelDiff
                                             << ", " << allowedPixels << " allowed)";
    return ::testing::AssertionSuccess();
}

} // namespace qx::test
