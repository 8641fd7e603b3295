// Helpers of the raster-kit reader tests: files made by the test or by ImageMagick, and what
// ImageMagick's own decoding shows when laid on white.
#pragma once

#include "platform/PackedDib.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace qx::test {

inline std::span<const std::uint8_t> Bytes(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

inline bool HaveConvert()
{
    return !QStandardPaths::findExecutable("convert").isEmpty();
}

// Runs ImageMagick's convert; false when it is missing or fails.
inline bool Convert(const QStringList& args)
{
    return HaveConvert() && QProcess::execute("convert", args) == 0;
}

// ImageMagick's reading of `source` (a path, with a frame suffix when wanted) laid on white, as
// an opaque picture turned as the file's orientation says; null when it cannot read it.
inline QImage MagickOnWhite(const QString& source, int width, int height)
{
    QProcess p;
    p.start("convert", {source, "-auto-orient", "-background", "white", "-alpha", "remove", "-alpha", "off",
                        "-depth", "8", "rgb:-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QByteArray rgb = p.readAllStandardOutput();
    if (rgb.size() != qsizetype(width) * height * 3)
        return {};
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto* s =
                reinterpret_cast<const std::uint8_t*>(rgb.constData()) + (qsizetype(y) * width + x) * 3;
            img.setPixel(x, y, qRgb(s[0], s[1], s[2]));
        }
    return img;
}

// The DIB as an opaque picture.
inline QImage Opaque(const qx::PackedDib& dib)
{
    return dib.ToQImage().convertToFormat(QImage::Format_RGB32);
}

// A picture with runs and detail in `colours` colours.
inline QImage Pattern(int w, int h, int colours)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = ((x / 3) + (y % 4) * 5 + ((x * y) % 7 == 0 ? 2 : 0)) % colours;
            img.setPixel(x, y, qRgb((c * 67) & 0xFF, (c * 29 + 40) & 0xFF, (c * 113) & 0xFF));
        }
    return img;
}

} // namespace qx::test
