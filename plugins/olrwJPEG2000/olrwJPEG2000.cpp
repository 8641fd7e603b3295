// The JPEG 2000 image plug-in: reads JP2 files and bare codestreams into packed DIBs for the
// program's JPEG 2000 reader, and writes the raster writer's page as a codestream.
#include "Jpeg2000Codec.h"

#include "platform/PluginInterface.h"
#include "readers/raster/CalsReader.h"

#include <QFile>
#include <QString>

#include <atomic>

#define QX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using qx::jpeg2000::DecodeJpeg2000;
using qx::jpeg2000::DetectJpeg2000;
using qx::jpeg2000::Jpeg2000Failure;
using qx::jpeg2000::Jpeg2000Kind;

// The rate the host's setting starts with.
std::atomic<std::int32_t> g_rate{20};
// The samples a picture may declare; 0: no limit.
std::atomic<std::int64_t> g_workLimit{0};

QString FromWide(const char16_t* path)
{
    return path ? QString::fromUtf16(path) : QString();
}

} // namespace

QX_EXPORT std::int32_t olCanReadFileW(const char16_t* path)
{
    QFile file(FromWide(path));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray start = file.read(12);
    return DetectJpeg2000({reinterpret_cast<const std::uint8_t*>(start.constData()),
                           std::size_t(start.size())}) != Jpeg2000Kind::None
               ? 1
               : 0;
}

QX_EXPORT std::int32_t olReadImageW(const char16_t* path, qx::PackedDib* dib, std::int32_t* xDpi,
                                    std::int32_t* yDpi)
{
    if (!dib)
        return E_POINTER;
    QFile file(FromWide(path));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return E_FAIL;
    // Mapped, not read: the codestream of a large scan needs no copy of its own.
    const uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return E_FAIL;
    const std::span<const std::uint8_t> bytes(mapped, static_cast<std::size_t>(file.size()));
    const std::int64_t work = g_workLimit.load();
    qx::jpeg2000::Jpeg2000Image decoded = DecodeJpeg2000(bytes, qx::readers::kCalsMaxPageBytes,
                                                         work > 0 ? static_cast<std::uint64_t>(work) : 0);
    const std::int32_t result = decoded.failure == Jpeg2000Failure::Truncated   ? qx::plugins::kImageTruncated
                                : decoded.failure == Jpeg2000Failure::OverBound ? qx::plugins::kImageOverBound
                                : decoded.failure == Jpeg2000Failure::OverWork  ? qx::plugins::kImageOverWork
                                : decoded.failure == Jpeg2000Failure::None      ? S_OK
                                                                                : E_FAIL;
    if (decoded.dib.isNull())
        return result;
    std::int32_t x = 0, y = 0;
    if (qx::jpeg2000::ReadJp2Resolution(bytes, x, y)) {
        if (xDpi)
            *xDpi = x;
        if (yDpi)
            *yDpi = y;
    }
    *dib = std::move(decoded.dib);
    return result;
}

QX_EXPORT std::int32_t olSetImageWorkLimit(std::int64_t samples)
{
    g_workLimit = samples > 0 ? samples : 0;
    return S_OK;
}

QX_EXPORT std::int32_t olSetCompressionRate(std::int32_t rate)
{
    g_rate = rate;
    return S_OK;
}

QX_EXPORT std::int32_t olWriteImage(const char16_t* path, const qx::PackedDib* image, std::int32_t,
                                    std::int32_t)
{
    // A bare codestream has no field for the resolution; the picture's pixels are all it keeps.
    if (!image || image->isNull())
        return E_INVALIDARG;
    const QByteArray name = QFile::encodeName(FromWide(path));
    if (name.isEmpty())
        return E_INVALIDARG;
    return qx::jpeg2000::EncodeJpeg2000(name.constData(), *image, g_rate.load()) ? S_OK : E_FAIL;
}
