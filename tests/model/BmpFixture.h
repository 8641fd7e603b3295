// Builds BMP files in memory for the tests of the model and of the BMP reader.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <vector>

namespace qx::test {

struct BmpLayout {
    int width = 4;
    int height = 2; // stored as given: negative for top-down rows
    int bitCount = 24;
    std::uint32_t compression = 0;
    int xPelsPerMeter = 0;
    int yPelsPerMeter = 0;
    int headerSize = 40;
    std::vector<std::uint32_t> palette; // 0x00RRGGBB entries
    std::vector<std::uint32_t> masks;   // BI_BITFIELDS masks: after a 40-byte header, else inside
    QByteArray pixels;                  // exactly as stored in the file
    int gapAfterTable = 0;              // bytes between the colour table and the pixels
    std::int64_t fileSizeField = -1;    // -1: the real size
};

inline void Put16(QByteArray& b, int at, std::uint16_t v)
{
    qToLittleEndian(v, b.data() + at);
}
inline void Put32(QByteArray& b, int at, std::uint32_t v)
{
    qToLittleEndian(v, b.data() + at);
}

inline QByteArray MakeBmp(const BmpLayout& s)
{
    const bool masksAfter = s.compression == 3 && s.headerSize == 40;
    const int tableAt = 14 + s.headerSize + (masksAfter ? 12 : 0);
    const int bitsAt = tableAt + 4 * static_cast<int>(s.palette.size()) + s.gapAfterTable;
    QByteArray b(bitsAt, '\0');
    b.append(s.pixels);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2,
          s.fileSizeField < 0 ? static_cast<std::uint32_t>(b.size())
                              : static_cast<std::uint32_t>(s.fileSizeField));
    Put32(b, 10, static_cast<std::uint32_t>(bitsAt));
    Put32(b, 14, static_cast<std::uint32_t>(s.headerSize));
    Put32(b, 18, static_cast<std::uint32_t>(s.width));
    Put32(b, 22, static_cast<std::uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<std::uint16_t>(s.bitCount));
    Put32(b, 30, s.compression);
    Put32(b, 34, static_cast<std::uint32_t>(s.pixels.size()));
    Put32(b, 38, static_cast<std::uint32_t>(s.xPelsPerMeter));
    Put32(b, 42, static_cast<std::uint32_t>(s.yPelsPerMeter));
    Put32(b, 46, static_cast<std::uint32_t>(s.palette.size()));
    for (std::size_t i = 0; i < s.masks.size() && i < 4; ++i)
        Put32(b, 54 + 4 * static_cast<int>(i), s.masks[i]);
    for (std::size_t i = 0; i < s.palette.size(); ++i)
        Put32(b, tableAt + 4 * static_cast<int>(i), s.palette[i]);
    return b;
}

// Rows of a 24-bit picture, padded to four bytes, in the order given.
inline QByteArray Rows24(int width, const std::vector<std::vector<std::uint32_t>>& rows)
{
    QByteArray out;
    for (const auto& row : rows) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = row[static_cast<std::size_t>(x)];
            out.append(static_cast<char>(c & 0xFF));
            out.append(static_cast<char>((c >> 8) & 0xFF));
            out.append(static_cast<char>((c >> 16) & 0xFF));
        }
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

} // namespace qx::test
