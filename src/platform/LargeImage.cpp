#include "platform/LargeImage.h"

#include <cstdlib>
#include <limits>

#include <sys/mman.h>

namespace qx {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this the few pages saved are not worth memory of its own.
constexpr std::size_t kLargePicture = std::size_t{16} << 20;

void FreePixels(void* pixels)
{
    std::free(pixels);
}

} // namespace

QImage NewLargeImage(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0 || depth <= 0)
        return QImage(width, height, format);
    // Rows padded to 32 bits, as QImage pads its own.
    const auto bytesPerLine = (static_cast<unsigned long long>(width) * unsigned(depth) + 31) / 32 * 4;
    const auto bytes = bytesPerLine * static_cast<unsigned long long>(height);
    if (bytes < kLargePicture || bytesPerLine > unsigned(std::numeric_limits<int>::max()) ||
        bytes > std::numeric_limits<std::size_t>::max() - kHugePage)
        return QImage(width, height, format);
    const std::size_t size = (std::size_t(bytes) + kHugePage - 1) / kHugePage * kHugePage;
    void* pixels = std::aligned_alloc(kHugePage, size);
    if (!pixels)
        return {};
    // Only advice: where the system keeps huge pages for itself, the pixels are ordinary memory.
    madvise(pixels, size, MADV_HUGEPAGE);
    QImage image(static_cast<uchar*>(pixels), width, height, qsizetype(bytesPerLine), format, FreePixels,
                 pixels);
    if (image.isNull())
        std::free(pixels);
    return image;
}

} // namespace qx
