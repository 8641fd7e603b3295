// The marker scan and the Exif block over any bytes: the scan ends, reads nothing outside the
// segments it copied, and leaves the record's texts terminated. Inputs that do not start with a
// JPEG marker are wrapped into a start of image and an APP1 Exif segment, so that the directory
// walk is reached at once.
#include "readers/raster/ExifReader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        const QByteArray payload = QByteArray("Exif\0\0", 6) + bytes.left(65000);
        const int length = static_cast<int>(payload.size()) + 2;
        bytes = QByteArray("\xFF\xD8\xFF\xE1", 4);
        bytes.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
        bytes += payload;
    }
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    qx::readers::EXIFRECORD record{};
    qx::readers::CExifReader reader(&record);
    reader.ReadExifInfo(device);
    if (!std::memchr(record.cameraMake, 0, sizeof record.cameraMake) ||
        !std::memchr(record.comment, 0, sizeof record.comment) ||
        !std::memchr(record.makerNote, 0, sizeof record.makerNote))
        __builtin_trap();
    return 0;
}
