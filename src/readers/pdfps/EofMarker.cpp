#include "readers/pdfps/EofMarker.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <string_view>

namespace qx::readers {

namespace {

// Writers may follow the marker with line ends, padding or a print job's trailer.
constexpr qint64 kTailBytes = 1024;

} // namespace

bool HasEofMarker(const QString& path, std::span<const std::uint8_t> bytes)
{
    if (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), kTailBytes);
        const std::string_view tail(reinterpret_cast<const char*>(bytes.data() + bytes.size() - n), n);
        return tail.find("%%EOF") != std::string_view::npos;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (!file.seek(std::max<qint64>(size - kTailBytes, 0)))
        return false;
    return file.read(kTailBytes).contains("%%EOF");
}

} // namespace qx::readers
