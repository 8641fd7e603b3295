#include "platform/LargeImage.h"

#include <algorithm>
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

void* AllocateLarge(std::size_t bytes)
{
    if (bytes < kHugePage)
        return std::malloc(std::max<std::size_t>(bytes, 1));
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePage)
        return nullptr;
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, size);
    // Only advice: where the system keeps huge pages for itself, the memory is ordinary memory.
    if (memory)
        madvise(memory, size, MADV_HUGEPAGE);
    return memory;
}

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
    void* pixels = AllocateLarge(std::size_t(bytes));
    if (!pixels)
        return {};
    QImage image(static_cast<uchar*>(pixels), width, height, qsizetype(bytesPerLine), format, FreePixels,
                 pixels);
    if (image.isNull())
        std::free(pixels);
    return image;
}

} // namespace qx
