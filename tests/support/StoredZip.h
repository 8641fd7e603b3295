// A ZIP archive written in the test: stored (uncompressed) entries, in the order given.
#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

#include <zlib.h>

namespace qx::test {

// Builds the archive in one pass over the entries with two buffers. The output takes each local
// header, name and data, while the matching directory records gather in a second buffer that is
// appended after the last entry and followed by the end record. Numbers are written low byte first
// whatever the machine's byte order, so 0x04034b50 comes out as 50 4b 03 04.
inline QByteArray StoredZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    const auto u16 = [](QByteArray& out, quint32 v) {
        out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    };
    const auto u32 = [&](QByteArray& out, quint32 v) {
        u16(out, v & 0xFFFF);
        u16(out, v >> 16);
    };
    QByteArray zip, central;
    for (const auto& [name, data] : entries) {
        const quint32 crc = static_cast<quint32>(
            ::crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
        // Taken before the local header is appended, because the directory record has to point at
        // that header's first byte.
        const quint32 offset = static_cast<quint32>(zip.size());
        u32(zip, 0x04034b50);
        u16(zip, 20);
        u16(zip, 0);
        u16(zip, 0);
        u16(zip, 0);
        u16(zip, 0);
        u32(zip, crc);
        // Compressed and uncompressed size, equal because the entry is stored as it is.
        u32(zip, data.size());
        u32(zip, data.size());
        u16(zip, name.size());
        u16(zip, 0);
        zip += name + data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, crc);
        u32(central, data.size());
        u32(central, data.size());
        u16(central, name.size());
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central += name;
    }
    // Read before the directory is appended, since the end record needs the place where it starts.
    const quint32 start = static_cast<quint32>(zip.size());
    zip += central;
    u32(zip, 0x06054b50);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, entries.size());
    u16(zip, entries.size());
    u32(zip, central.size());
    u32(zip, start);
    u16(zip, 0);
    return zip;
}

} // namespace qx::test
