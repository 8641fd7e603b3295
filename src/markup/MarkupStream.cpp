/*
 * Turns numbers, times and text fields into little-endian bytes and back. On the writing side each
 * value ends up in Reserve, which makes room at the cursor and moves it on. The reading side
 * checks the remaining length before it touches the data; a failure sticks, so a caller may read a
 * run of values and test Failed once at the end. Fixed fields keep their full stored size whatever
 * the text length, so the next value stays in place.
 */
#include "markup/MarkupStream.h"

#include "markup/MarkupTypes.h"
#include "platform/ByteReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qx::markup {

BYTE* CMarkupWriter::Reserve(std::size_t size)
{
    // Only the part past the end is added, so writing after a Seek back overwrites bytes in place.
    // With 12 bytes in the buffer and the cursor at 10, a 4-byte write grows it to 14 and replaces
    // the last two. The returned pointer holds only until the next growth, which may move the
    // buffer.
    if (m_pos + size > m_buffer.size())
        m_buffer.resize(m_pos + size);
    BYTE* p = m_buffer.data() + m_pos;
    m_pos += size;
    return p;
}

void CMarkupWriter::WriteByte(BYTE v)
{
    *Reserve(1) = v;
}

void CMarkupWriter::WriteU16(std::uint16_t v)
{
    BYTE* p = Reserve(2);
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void CMarkupWriter::WriteU32(std::uint32_t v)
{
    BYTE* p = Reserve(4);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

void CMarkupWriter::WriteI32(std::int32_t v)
{
    WriteU32(static_cast<std::uint32_t>(v));
}

void CMarkupWriter::WriteDouble(double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    WriteU32(static_cast<std::uint32_t>(bits));
    WriteU32(static_cast<std::uint32_t>(bits >> 32));
}

void CMarkupWriter::WriteTime(const SYSTEMTIME& t)
{
    // The day of the week comes before the day of the month; ReadTime relies on the same order.
    for (WORD w : {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds})
        WriteU16(w);
}

void CMarkupWriter::WriteBytes(const void* data, std::size_t size)
{
    if (size)
        std::memcpy(Reserve(size), data, size);
}

void CMarkupWriter::WriteZeros(std::size_t size)
{
    if (size)
        std::memset(Reserve(size), 0, size);
}

void CMarkupWriter::WriteFixedW(const char16_t* text, std::size_t capacity)
{
    // One unit is held back for the NUL: "abcd" in a field of 4 units is stored as "abc" and one
    // zero unit. A null text gives a field of zeros.
    const std::size_t n = text ? std::min(FieldLength(text, capacity), capacity ? capacity - 1 : 0) : 0;
    for (std::size_t i = 0; i < n; ++i)
        WriteU16(text[i]);
    WriteZeros(2 * (capacity - n));
}

void CMarkupWriter::WriteFixedA(std::span<const char> text, std::size_t capacity)
{
    std::size_t n = std::min(text.size(), capacity ? capacity - 1 : 0);
    // The search covers just the bytes that fit, and text after an embedded NUL is dropped.
    const auto nul = std::find(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), '\0');
    n = static_cast<std::size_t>(nul - text.begin());
    WriteBytes(text.data(), n);
    WriteZeros(capacity - n);
}

bool CMarkupReader::Seek(std::size_t position)
{
    // The position just past the last byte is accepted. Seeking back does not revive a failed
    // reader.
    if (m_failed || position > m_data.size()) {
        m_failed = true;
        return false;
    }
    m_pos = position;
    return true;
}

bool CMarkupReader::Skip(std::size_t size)
{
    if (!Has(size)) {
        m_failed = true;
        return false;
    }
    m_pos += size;
    return true;
}

std::span<const BYTE> CMarkupReader::Take(std::size_t size)
{
    if (!Has(size)) {
        m_failed = true;
        return {};
    }
    // The span points into the reader's data, so it must not outlive that block.
    auto s = m_data.subspan(m_pos, size);
    m_pos += size;
    return s;
}

bool CMarkupReader::ReadBytes(void* target, std::size_t size)
{
    const auto s = Take(size);
    if (s.size() != size)
        return false;
    if (size)
        std::memcpy(target, s.data(), size);
    return true;
}

std::uint16_t CMarkupReader::ReadU16()
{
    // A field that is not there reads as 0, as the taken span is then empty.
    return ByteReader(Take(2)).U16(0);
}

std::uint32_t CMarkupReader::ReadU32()
{
    return ByteReader(Take(4)).U32(0);
}

std::int32_t CMarkupReader::ReadI32()
{
    return static_cast<std::int32_t>(ReadU32());
}

double CMarkupReader::ReadDouble()
{
    // Both halves are checked together, so a value cut short is not half consumed. The low half
    // comes first, as WriteDouble stores it.
    if (!Has(8)) {
        m_failed = true;
        return 0.0;
    }
    const std::uint64_t lo = ReadU32();
    const std::uint64_t hi = ReadU32();
    return std::bit_cast<double>(lo | (hi << 32));
}

SYSTEMTIME CMarkupReader::ReadTime()
{
    SYSTEMTIME t;
    if (!Has(16)) {
        m_failed = true;
        return t;
    }
    t.wYear = ReadU16();
    t.wMonth = ReadU16();
    t.wDayOfWeek = ReadU16();
    t.wDay = ReadU16();
    t.wHour = ReadU16();
    t.wMinute = ReadU16();
    t.wSecond = ReadU16();
    t.wMilliseconds = ReadU16();
    return t;
}

bool CMarkupReader::ReadFixedW(char16_t* field, std::size_t capacity, std::size_t units)
{
    // All stored units are consumed even if the text is shorter or the target smaller: 64 units
    // read into a field of 32 move the cursor 128 bytes and keep at most 31 characters.
    const auto s = Take(2 * units);
    if (s.size() != 2 * units)
        return false;
    const ByteReader text(s);
    std::size_t n = 0;
    const std::size_t limit = capacity ? std::min(units, capacity - 1) : 0;
    while (n < limit) {
        const char16_t c = static_cast<char16_t>(text.U16(2 * n));
        if (c == 0)
            break;
        field[n++] = c;
    }
    std::fill(field + n, field + capacity, char16_t{0});
    return true;
}

} // namespace qx::markup
