// The byte streams of every markup file and record: a little-endian writer into a growing
// buffer, and a bounded reader that knows how many bytes are left and fails softly.
#pragma once

#include "markup/MarkupTypes.h"
#include "platform/Types.h"

#include <array>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qx::markup {

// Writes little-endian values at a cursor into a byte buffer; the buffer grows as needed, so a
// write cannot fail short of memory. A whole file is built in memory and then written at once,
// which lets the file code replace the old file only when everything was written.
class CMarkupWriter {
public:
    explicit CMarkupWriter(std::vector<BYTE>& buffer) : m_buffer(buffer), m_pos(buffer.size()) {}
    CMarkupWriter(std::vector<BYTE>& buffer, std::size_t position) : m_buffer(buffer), m_pos(position) {}

    std::size_t Position() const { return m_pos; }
    void Seek(std::size_t position) { m_pos = position; }

    void WriteByte(BYTE v);
    void WriteU16(std::uint16_t v);
    void WriteI32(std::int32_t v);
    void WriteU32(std::uint32_t v);
    void WriteDouble(double v);
    void WriteTime(const SYSTEMTIME& t);
    void WriteBytes(const void* data, std::size_t size);
    void WriteZeros(std::size_t size);
    // A fixed UTF-16 field of capacity units: the text up to its NUL, then zeros.
    void WriteFixedW(const char16_t* text, std::size_t capacity);
    // A fixed field of capacity bytes: at most capacity - 1 bytes of text, then zeros.
    void WriteFixedA(std::span<const char> text, std::size_t capacity);

private:
    BYTE* Reserve(std::size_t size);

    std::vector<BYTE>& m_buffer;
    std::size_t m_pos;
};

// Reads little-endian values from a block of bytes. A read that would pass the end reads
// nothing, returns zero and marks the reader failed; every later read fails too.
class CMarkupReader {
public:
    explicit CMarkupReader(std::span<const BYTE> data) : m_data(data) {}

    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }
    std::size_t Position() const { return m_pos; }
    std::size_t Left() const { return m_failed ? 0 : m_data.size() - m_pos; }
    // false (and failed) when the position lies past the end.
    bool Seek(std::size_t position);
    bool Skip(std::size_t size);
    // true when size more bytes can be read; does not fail the reader.
    bool Has(std::size_t size) const { return !m_failed && size <= m_data.size() - m_pos; }

    std::uint16_t ReadU16();
    std::int32_t ReadI32();
    std::uint32_t ReadU32();
    double ReadDouble();
    SYSTEMTIME ReadTime();
    // Copies size bytes; on failure the target is left untouched.
    bool ReadBytes(void* target, std::size_t size);
    // The next size bytes in place, or an empty span (and failed) when they are not there.
    std::span<const BYTE> Take(std::size_t size);
    // A fixed UTF-16 field of units units into a field of capacity units: the text up to its
    // NUL, at most capacity - 1 characters, always terminated.
    bool ReadFixedW(char16_t* field, std::size_t capacity, std::size_t units);
    template <std::size_t N> bool ReadFixedW(FixedText<N>& field, std::size_t units)
    {
        std::array<char16_t, N> buffer{};
        if (!ReadFixedW(buffer.data(), N, units))
            return false;
        field.Set(buffer.data());
        return true;
    }

private:
    std::span<const BYTE> m_data;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

} // namespace qx::markup
