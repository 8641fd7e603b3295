// Fixed-width fields of a block of bytes, read by offset (little-endian, and big-endian for the
// formats that store them so), with every read checked against the block's end. A field that does not lie
// wholly inside the block reads as 0 and marks the reader overrun, so that a reader of a damaged file can
// report it rather than read on into memory it does not own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace qx {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    // True when `count` bytes from `at` on lie inside the block.
    bool Has(std::uint64_t at, std::uint64_t count) const
    {
        return at <= m_bytes.size() && count <= m_bytes.size() - at;
    }
    // A read fell outside the block (or MarkOverrun was called).
    bool Overrun() const { return m_overrun; }
    void MarkOverrun() const { m_overrun = true; }

    // By offset, little-endian.
    std::uint8_t U8(std::uint64_t at) const { return Check(at, 1) ? m_bytes[at] : 0; }
    std::uint16_t U16(std::uint64_t at) const
    {
        return Check(at, 2) ? static_cast<std::uint16_t>(m_bytes[at] | m_bytes[at + 1] << 8) : 0;
    }
    std::int16_t S16(std::uint64_t at) const { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(std::uint64_t at) const
    {
        if (!Check(at, 4))
            return 0;
        return std::uint32_t(m_bytes[at]) | std::uint32_t(m_bytes[at + 1]) << 8 |
               std::uint32_t(m_bytes[at + 2]) << 16 | std::uint32_t(m_bytes[at + 3]) << 24;
    }
    std::int32_t S32(std::uint64_t at) const { return static_cast<std::int32_t>(U32(at)); }
    // The IEEE single of the four bytes, whatever its value (infinities and NaN included).
    float F32(std::uint64_t at) const
    {
        const std::uint32_t bits = U32(at);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    // By offset, big-endian.
    std::uint16_t U16BE(std::uint64_t at) const
    {
        return Check(at, 2) ? static_cast<std::uint16_t>(m_bytes[at] << 8 | m_bytes[at + 1]) : 0;
    }
    std::uint32_t U32BE(std::uint64_t at) const
    {
        if (!Check(at, 4))
            return 0;
        return std::uint32_t(m_bytes[at]) << 24 | std::uint32_t(m_bytes[at + 1]) << 16 |
               std::uint32_t(m_bytes[at + 2]) << 8 | std::uint32_t(m_bytes[at + 3]);
    }

    // The bytes from `at` on; only valid where Has(at, n) holds for the n bytes used.
    const std::uint8_t* At(std::uint64_t at) const { return m_bytes.data() + at; }
    // `count` bytes from `at` on, or an empty span when they do not lie inside the block.
    std::span<const std::uint8_t> Sub(std::uint64_t at, std::uint64_t count) const
    {
        return Has(at, count) ? m_bytes.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(count))
                              : std::span<const std::uint8_t>();
    }
    // The bytes from `at` to the end, or an empty span past it.
    std::span<const std::uint8_t> From(std::uint64_t at) const
    {
        return at <= m_bytes.size() ? m_bytes.subspan(static_cast<std::size_t>(at))
                                    : std::span<const std::uint8_t>();
    }

private:
    bool Check(std::uint64_t at, std::uint64_t count) const
    {
        if (Has(at, count))
            return true;
        m_overrun = true;
        return false;
    }

    std::span<const std::uint8_t> m_bytes;
    mutable bool m_overrun = false;
};

} // namespace qx
