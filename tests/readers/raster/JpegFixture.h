// Hand-made JPEG pieces: marker segments, Exif blocks with their TIFF directories, and a file
// around them. Only the structure the marker scan reads is made; the files do not decode.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace qx::test {

// A marker segment: FF, the code, the big-endian length (payload + 2), the payload.
inline QByteArray Segment(int marker, const QByteArray& payload)
{
    const int length = static_cast<int>(payload.size()) + 2;
    QByteArray s;
    s.append('\xFF').append(static_cast<char>(marker));
    s.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
    return s + payload;
}

// Start of image, the segments, a start of scan and an end of image.
inline QByteArray JpegOf(const QByteArray& segments)
{
    return QByteArray("\xFF\xD8", 2) + segments + Segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6)) +
           QByteArray("\x12\x34\xFF\xD9", 4);
}

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t format;
    std::uint32_t count;
    QByteArray value; // in the block's byte order
};

// The TIFF data of an Exif block: header, directories appended one after another, each with
// its long values right behind it.
class TiffBlock {
public:
    explicit TiffBlock(bool bigEndian, std::uint32_t firstOffset = 8) : m_big(bigEndian)
    {
        m_data = QByteArray(bigEndian ? "MM" : "II") + U16(42) + U32(firstOffset);
    }

    QByteArray U16(std::uint32_t v) const
    {
        QByteArray b(2, '\0');
        b[m_big ? 0 : 1] = static_cast<char>(v >> 8);
        b[m_big ? 1 : 0] = static_cast<char>(v);
        return b;
    }
    QByteArray U32(std::uint32_t v) const
    {
        return m_big ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16);
    }

    TiffEntry Short(std::uint16_t tag, std::uint32_t v) const { return {tag, 3, 1, U16(v)}; }
    TiffEntry Long(std::uint16_t tag, std::uint32_t v) const { return {tag, 4, 1, U32(v)}; }
    TiffEntry Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) const
    {
        return {tag, 5, 1, U32(num) + U32(den)};
    }
    TiffEntry SRational(std::uint16_t tag, std::int32_t num, std::int32_t den) const
    {
        return {tag, 10, 1, U32(static_cast<std::uint32_t>(num)) + U32(static_cast<std::uint32_t>(den))};
    }
    TiffEntry Ascii(std::uint16_t tag, const QByteArray& text) const
    {
        return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + '\0'};
    }
    TiffEntry Undefined(std::uint16_t tag, const QByteArray& bytes) const
    {
        return {tag, 7, static_cast<std::uint32_t>(bytes.size()), bytes};
    }

    // Appends a directory linking to `next` (a 32-bit link); answers its offset.
    std::uint32_t Add(const std::vector<TiffEntry>& entries, std::uint32_t next = 0)
    {
        const auto at = static_cast<std::uint32_t>(m_data.size());
        const auto dataAt = at + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
        QByteArray dir = U16(static_cast<std::uint32_t>(entries.size()));
        QByteArray values;
        for (const TiffEntry& e : entries) {
            dir += U16(e.tag) + U16(e.format) + U32(e.count);
            if (e.value.size() > 4) {
                dir += U32(dataAt + static_cast<std::uint32_t>(values.size()));
                values += e.value;
            } else {
                dir += e.value + QByteArray(4 - e.value.size(), '\0');
            }
        }
        m_data += dir + U32(next) + values;
        return at;
    }
    // Overwrites the 4-byte value field of entry `index` of the directory at `dir`.
    void SetValue(std::uint32_t dir, int index, std::uint32_t v)
    {
        m_data.replace(dir + 2 + 12 * index + 8, 4, U32(v));
    }
    // Overwrites the link behind the last entry of the directory at `dir`.
    void SetNext(std::uint32_t dir, int entries, std::uint32_t v)
    {
        m_data.replace(dir + 2 + 12 * entries, 4, U32(v));
    }

    const QByteArray& Data() const { return m_data; }
    // The APP1 segment that carries it.
    QByteArray Segment() const { return qx::test::Segment(0xE1, QByteArray("Exif\0\0", 6) + m_data); }

private:
    bool m_big;
    QByteArray m_data;
};

} // namespace qx::test
