// Bit-level helpers shared by the Group 4 coder and decoder: rows are packed most significant
// bit first, a set bit is black.
#pragma once

#include "platform/Types.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qx::g4 {

inline std::uint64_t LoadBigEndian64(const BYTE* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

// Reverses the bit order of every byte (least significant bit first <-> most significant first).
void ReverseBits(BYTE* data, std::size_t count);
BYTE ReverseBits(BYTE value);

// Sets pixels [from, to) of a row.
inline void SetBitRun(BYTE* row, int from, int to)
{
    if (from >= to)
        return;
    const int first = from >> 3;
    const int last = to >> 3;
    const BYTE head = static_cast<BYTE>(0xFFu >> (from & 7));
    const BYTE tail = static_cast<BYTE>(~(0xFFu >> (to & 7)));
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    if (last - first > 1)
        std::memset(row + first + 1, 0xFF, static_cast<std::size_t>(last - first - 1));
    if (to & 7)
        row[last] |= tail;
}

// Finds the changing elements of a row of `width` pixels: the positions whose pixel differs
// from the one before it (the pixel before the row counts as white), in ascending order. Only
// the row's own pixels count, never the bits after the last one. `row` must be readable for
// WordPaddedBytes(width) bytes; `changes` must hold width + 1 entries. Answers the count.
int FindChanges(const BYTE* row, int width, int* changes);

// Bytes of a row rounded up to whole 64-bit words, which FindChanges reads.
constexpr std::size_t WordPaddedBytes(int width)
{
    return (static_cast<std::size_t>(width) + 63) / 64 * 8;
}

} // namespace qx::g4
