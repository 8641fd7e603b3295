#include "platform/LargeImage.h"

#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Large pictures in memory of their own are laid out as QImage lays out its own, take drawing and
// give back what was put in them, small and large alike; their memory goes with the last copy.
TEST(LargeImage, PicturesOfAnySizeKeepQImagesLayoutAndTheirPixels)
{
    struct Size {
        int width, height;
        QImage::Format format;
    };
    const Size sizes[] = {
        {37, 11, QImage::Format_RGB32},
        {4099, 1201, QImage::Format_RGB32},
        {4101, 4099, QImage::Format_Indexed8},
        {140001, 1000, QImage::Format_Mono},
        {3001, 2003, QImage::Format_ARGB32_Premultiplied},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << " format " << int(s.format));
        const QImage plain(s.width, s.height, s.format);
        QImage large = qx::NewLargeImage(s.width, s.height, s.format);
        ASSERT_FALSE(large.isNull());
        EXPECT_EQ(large.format(), s.format);
        EXPECT_EQ(large.size(), plain.size());
        EXPECT_EQ(large.bytesPerLine(), plain.bytesPerLine());
        // Every byte of every row belongs to the picture: the last row's last byte included.
        for (int y : {0, s.height / 2, s.height - 1}) {
            std::fill(large.scanLine(y), large.scanLine(y) + large.bytesPerLine(), uchar(y % 251));
            EXPECT_EQ(large.constScanLine(y)[large.bytesPerLine() - 1], uchar(y % 251));
        }
        if (s.format == QImage::Format_RGB32) {
            large.fill(Qt::white);
            {
                QPainter painter(&large);
                painter.fillRect(QRect(s.width - 5, s.height - 3, 5, 3), QColor(10, 20, 30));
            }
            EXPECT_EQ(large.pixel(s.width - 1, s.height - 1), qRgb(10, 20, 30));
            EXPECT_EQ(large.pixel(0, 0), qRgb(255, 255, 255));
            // A copy shares the pixels until written; written, it is a picture of its own.
            QImage copy = large;
            copy.setPixel(0, 0, qRgb(1, 2, 3));
            EXPECT_EQ(large.pixel(0, 0), qRgb(255, 255, 255));
            large = QImage();
            EXPECT_EQ(copy.pixel(s.width - 1, s.height - 1), qRgb(10, 20, 30));
        }
    }
}

// Vectors in large memory keep what is put in them across growth, small and past a huge page
// alike, and large memory starts on a huge page's boundary, where the system can give it one.
TEST(LargeImage, LargeMemoryKeepsVectorsAndStartsOnAHugePage)
{
    for (const std::size_t count : {std::size_t{3}, std::size_t{1} << 20}) {
        SCOPED_TRACE(count);
        std::vector<std::uint32_t, qx::LargeAllocator<std::uint32_t>> values;
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(std::uint32_t(i * 2654435761u));
        for (std::size_t i : {std::size_t{0}, count / 2, count - 1})
            EXPECT_EQ(values[i], std::uint32_t(i * 2654435761u));
    }
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    void* memory = qx::AllocateLarge(3 * kHugePage + 5);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % kHugePage, 0u);
    static_cast<unsigned char*>(memory)[3 * kHugePage + 4] = 7;
    std::free(memory);
}

} // namespace
