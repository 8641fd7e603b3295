// Picture helpers and a settings guard shared by the renderer tests.
#pragma once

#include <QImage>
#include <QRect>

namespace qx::test {

inline QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

inline QRgb Pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

// Pixels in the rectangle that are not white.
inline int InkCount(const QImage& image, const QRect& area)
{
    int n = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Pixel(image, x, y) != 0xFFFFFFu;
    return n;
}

inline int InkCount(const QImage& image)
{
    return InkCount(image, image.rect());
}

} // namespace qx::test
